/*
 * Gives the benchmarks their common tools: a running studio, a recorder and replayer of draw
 * calls, a paired timer and readings of memory. Draw calls reach the __wrap_ functions, which copy
 * them into the active DrawList while record() runs and then pass them on to SDL. A Replay built
 * from that list issues the same calls through the __real_ functions, so it does not record
 * itself. runPaired times such a floor against our side within one loop. The recorder is a plain
 * global pointer without locking, so recording and drawing belong on one thread.
 */
#include "bench_support.hpp"

#include "app/globals.hpp"
#include "engine/log.hpp"
#include "engine/particles.hpp"
#include "engine/sprite.hpp"
#include "scenes/dressup/DressUpScene.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <utility>

// The real SDL entry points behind the linker's --wrap of the two draw calls.
extern "C" int __real_SDL_RenderCopyF(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* src,
                                      const SDL_FRect* dst);
extern "C" int __real_SDL_RenderGeometry(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Vertex* vertices,
                                         int numVertices, const int* indices, int numIndices);

namespace {
// Null except while record() runs, when it points to the list local to that function.
bench::DrawList* g_recording = nullptr;
}

// Calls without a destination rectangle are drawn but not recorded, since DrawCall stores the
// rectangle by value.
extern "C" int __wrap_SDL_RenderCopyF(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* src,
                                      const SDL_FRect* dst) {
    if (g_recording != nullptr && dst != nullptr) {
        bench::DrawCall call;
        call.texture = texture;
        call.dst = *dst;
        // Alpha and blend mode belong to the texture, not to the call, and may change before its
        // next use, so they are read at this moment.
        SDL_GetTextureAlphaMod(texture, &call.alpha);
        SDL_GetTextureBlendMode(texture, &call.blend);
        g_recording->calls.push_back(std::move(call));
    }
    return __real_SDL_RenderCopyF(renderer, texture, src, dst);
}

extern "C" int __wrap_SDL_RenderGeometry(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Vertex* vertices,
                                         int numVertices, const int* indices, int numIndices) {
    if (g_recording != nullptr && vertices != nullptr) {
        bench::DrawCall call;
        call.geometry = true;
        call.texture = texture;
        // Untextured geometry has no such state to read, and the defaults of DrawCall stay in
        // place.
        if (texture != nullptr) {
            SDL_GetTextureAlphaMod(texture, &call.alpha);
            SDL_GetTextureBlendMode(texture, &call.blend);
        }
        // The vertices and indices are copied because SDL's caller owns the arrays and may reuse
        // them once the call returns.
        call.vertices.assign(vertices, vertices + numVertices);
        if (indices != nullptr) {
            call.indices.assign(indices, indices + numIndices);
        }
        g_recording->calls.push_back(std::move(call));
    }
    return __real_SDL_RenderGeometry(renderer, texture, vertices, numVertices, indices, numIndices);
}

namespace bench {

// The final 1 replaces values already set in the environment. SDL reads these variables when its
// subsystems start, so call this first.
void useHeadlessDrivers() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
}

// --- the studio ----------------------------------------------------------------------

void silenceRecords(testkit::HeadlessEngine& engine) {
    engine.clearRecords();
    eng::setLogSink([](const std::string&) {});
    engine->audio().setObserver({});
}

// The order matters: the globals are reset before the scene is built from them, and the records
// are silenced before the build can add to them. One frame is then run, so callers get a studio
// that has already started.
Studio::Studio(int width, int height) {
    resetGameGlobals();
    headless_ = std::make_unique<testkit::HeadlessEngine>(width, height);
    silenceRecords(*headless_);
    engine().runWithScene(DressUpScene::createScene());
    headless_->frames(1);
}

Studio::~Studio() = default;

DressUpScene* studioOf(eng::Scene* scene) {
    if (scene == nullptr) {
        return nullptr;
    }
    // Looks only at the scene's direct children, not deeper, and returns the first match.
    for (const auto& child : scene->children()) {
        if (auto* layer = dynamic_cast<DressUpScene*>(child.get())) {
            return layer;
        }
    }
    return nullptr;
}

DressUpScene* Studio::layer() const {
    return studioOf(headless_->engine().runningScene());
}

// The centre is taken in the node's own coordinates, (50, 30) for a node of 100 by 60, then
// converted to world and finally to view coordinates.
eng::Vec2 Studio::viewPointOf(const eng::Node& node) const {
    const eng::Size s = node.contentSize();
    const eng::Vec2 world = node.convertToWorldSpace({s.width / 2.f, s.height / 2.f});
    return headless_->engine().view()->convertToView(world);
}

void Studio::tap(const eng::Node& node) {
    headless_->tap(viewPointOf(node));
}

namespace {
// Visits a node before its children, and the children in sortedChildren order. pictureFiles
// depends on this for the order of its list.
template <class Fn>
void walk(const eng::Node& node, Fn&& fn) {
    fn(node);
    for (const eng::Node* child : node.sortedChildren()) {
        walk(*child, fn);
    }
}
} // namespace

ParticleTally countParticles(const eng::Node& root) {
    ParticleTally t;
    walk(root, [&t](const eng::Node& n) {
        if (const auto* ps = dynamic_cast<const eng::ParticleSystem*>(&n)) {
            ++t.systems;
            t.particles += ps->particleCount();
        }
    });
    return t;
}

std::vector<std::string> pictureFiles(const eng::Node& root) {
    std::vector<std::string> files;
    std::set<std::string> seen;
    walk(root, [&](const eng::Node& n) {
        if (const auto* s = dynamic_cast<const eng::Sprite*>(&n); s != nullptr && s->texture()) {
            // The set only answers whether a name is new, while the vector keeps the order of
            // first sight: sprites showing A, B, A give A, B.
            if (seen.insert(s->fileName()).second) {
                files.push_back(s->fileName());
            }
        }
    });
    return files;
}

// Collects texture pointers in a set, so ten sprites sharing one texture count its bytes once.
// Textures held by particle systems are included.
std::size_t texturesInUseBytes(const eng::Node& root) {
    std::set<const eng::Texture*> textures;
    walk(root, [&](const eng::Node& n) {
        if (const auto* s = dynamic_cast<const eng::Sprite*>(&n); s != nullptr && s->texture()) {
            textures.insert(s->texture().get());
        } else if (const auto* ps = dynamic_cast<const eng::ParticleSystem*>(&n); ps != nullptr && ps->texture()) {
            textures.insert(ps->texture().get());
        }
    });
    std::size_t bytes = 0;
    for (const eng::Texture* t : textures) {
        bytes += t->bytes();
    }
    return bytes;
}

// --- recorded drawing ------------------------------------------------------------------

int DrawList::copies() const {
    int n = 0;
    for (const auto& c : calls) {
        n += c.geometry ? 0 : 1;
    }
    return n;
}

int DrawList::geometryCalls() const {
    return static_cast<int>(calls.size()) - copies();
}

// Copies hold no vertices and add nothing. The division is done for each call, so 40 vertices
// count as 10 quads.
std::size_t DrawList::quads() const {
    std::size_t n = 0;
    for (const auto& c : calls) {
        n += c.vertices.size() / 4;
    }
    return n;
}

// Recordings do not nest: an inner call would set the pointer to null on its way out and end the
// outer recording. The list keeps bare texture pointers, so the textures must outlive any replay
// of it.
DrawList record(const std::function<void()>& fn) {
    DrawList list;
    g_recording = &list;
    fn();
    g_recording = nullptr;
    return list;
}

// list_ is declared before setsOwnState_ and so is initialised first; the size must be read from
// list_, because the parameter has been moved from by then.
Replay::Replay(DrawList list) : list_(std::move(list)), setsOwnState_(list_.calls.size(), false) {
    // A texture drawn with more than one alpha or blend mode sets it per call.
    std::map<SDL_Texture*, std::set<std::pair<int, int>>> states;
    for (const auto& c : list_.calls) {
        if (c.texture != nullptr) {
            states[c.texture].insert({c.alpha, static_cast<int>(c.blend)});
        }
    }
    for (std::size_t i = 0; i < list_.calls.size(); ++i) {
        const auto& c = list_.calls[i];
        // A texture drawn at alpha 255 and again at 128 has two states here, so each of its calls
        // sets its own. A texture with a single state is left to prepare().
        setsOwnState_[i] = c.texture != nullptr && states[c.texture].size() > 1;
    }
}

// Call this before run() whenever something else may have changed the textures' alpha or blend
// mode, since run() does not set the state of textures that have only one.
void Replay::prepare() const {
    for (std::size_t i = 0; i < list_.calls.size(); ++i) {
        const auto& c = list_.calls[i];
        if (c.texture != nullptr && !setsOwnState_[i]) {
            SDL_SetTextureAlphaMod(c.texture, c.alpha);
            SDL_SetTextureBlendMode(c.texture, c.blend);
        }
    }
}

void Replay::run(SDL_Renderer* renderer) const {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    for (std::size_t i = 0; i < list_.calls.size(); ++i) {
        const DrawCall& c = list_.calls[i];
        if (setsOwnState_[i]) {
            SDL_SetTextureAlphaMod(c.texture, c.alpha);
            SDL_SetTextureBlendMode(c.texture, c.blend);
        }
        if (c.geometry) {
            // SDL takes a null index pointer to mean that the vertices are used in the order
            // given.
            __real_SDL_RenderGeometry(renderer, c.texture, c.vertices.data(), static_cast<int>(c.vertices.size()),
                                      c.indices.empty() ? nullptr : c.indices.data(),
                                      static_cast<int>(c.indices.size()));
        } else {
            __real_SDL_RenderCopyF(renderer, c.texture, nullptr, &c.dst);
        }
    }
}

// --- ours against the floor -------------------------------------------------------------

void runPaired(benchmark::State& state, const Paired& p) {
    using Clock = std::chrono::steady_clock;
    double oursTotal = 0.0, floorTotal = 0.0;
    std::int64_t n = 0;
    auto timed = [](const std::function<void()>& fn) {
        const auto t0 = Clock::now();
        fn();
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    // The optional steps default to empty functions, and calling an empty std::function throws.
    auto untimed = [](const std::function<void()>& fn) {
        if (fn) {
            fn();
        }
    };
    for (auto _ : state) {
        double ours = 0.0, floor = 0.0;
        // Alternate the order so neither side always finds the caches warm.
        auto runOurs = [&] {
            untimed(p.beforeOurs);
            ours = timed(p.ours);
            untimed(p.afterOurs);
        };
        auto runFloor = [&] {
            untimed(p.beforeFloor);
            floor = timed(p.floor);
            untimed(p.afterFloor);
        };
        // Even iterations start with ours and odd ones with the floor.
        if (n % 2 == 0) {
            runOurs();
            runFloor();
        } else {
            runFloor();
            runOurs();
        }
        oursTotal += ours;
        floorTotal += floor;
        ++n;
        // Only our time is reported, which takes effect when the benchmark is registered with
        // UseManualTime.
        state.SetIterationTime(ours);
    }
    if (n > 0) {
        state.counters["ours_ms"] = oursTotal / static_cast<double>(n) * 1e3;
        state.counters["floor_ms"] = floorTotal / static_cast<double>(n) * 1e3;
        // The ratio divides totals instead of averaging ratios, so short iterations weigh less.
        // With ours 2 and 9 ms against floors of 1 and 9 ms it is 11 / 10 = 1.1, where the mean of
        // the two ratios would be 1.5.
        state.counters["ratio"] = floorTotal > 0.0 ? oursTotal / floorTotal : 0.0;
    }
}

// --- memory -------------------------------------------------------------------------------

std::size_t procStatusBytes(const char* key) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) {
        return 0;
    }
    char line[256];
    std::size_t kb = 0;
    const std::size_t keyLength = std::strlen(key);
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strncmp(line, key, keyLength) == 0) {
            // The kernel gives these values in kB. From "VmRSS:  1234 kB" the conversion skips the
            // blanks and stops at the unit, and the function returns 1234 * 1024 = 1263616. The
            // key has to include the colon, or the conversion would stop there and give 0.
            kb = std::strtoull(line + keyLength, nullptr, 10);
            break;
        }
    }
    std::fclose(f);
    return kb * 1024;
}

double toMiB(std::size_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

} // namespace bench
