// Building the studio (and the title) with an empty texture cache, serially
// (no preload: each sprite decodes its own picture) against IMG_Load of the
// same files one after another, and with the preload's worker threads against
// the same files decoded by as many bare threads; a restart with the cache
// warm against the serial IMG_Load; and the per-tap cost of cycling a
// wardrobe category against IMG_Load of one of its pictures.
#include "bench_support.hpp"

#include "app/globals.hpp"
#include "engine/engine.hpp"
#include "scenes/dressup/DressUpScene.hpp"
#include "scenes/title/HelloWorld.hpp"

#include <SDL_image.h>

#include <algorithm>

#include <atomic>
#include <memory>
#include <thread>

namespace {

using SceneFactory = std::unique_ptr<eng::Scene> (*)();

struct Headless {
    Headless() : engine(768, 1024) {
        resetGameGlobals();
        bench::silenceRecords(engine);
    }
    testkit::HeadlessEngine engine;
};

// The pictures a scene's build shows, found by building it once.
std::vector<std::string> picturesOf(SceneFactory factory) {
    auto scene = factory();
    return bench::pictureFiles(*scene);
}

// The floor: IMG_Load each file in turn and make its texture.
struct BareDecode {
    BareDecode(eng::Engine& engine, const std::vector<std::string>& files) : renderer(engine.view()->renderer()) {
        for (const auto& f : files) {
            paths.push_back(engine.files().resourcePath(f));
        }
    }
    void run() {
        for (const auto& path : paths) {
            SDL_Surface* s = IMG_Load(path.c_str());
            if (s != nullptr) {
                textures.push_back(SDL_CreateTextureFromSurface(renderer, s));
                SDL_FreeSurface(s);
            }
        }
    }
    // The same files decoded by `threads` bare threads, the textures made here.
    void runParallel(std::size_t threads) {
        std::vector<SDL_Surface*> surfaces(paths.size(), nullptr);
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> pool;
        for (std::size_t t = 0; t < threads; ++t) {
            pool.emplace_back([&] {
                for (std::size_t i = next++; i < paths.size(); i = next++) {
                    surfaces[i] = IMG_Load(paths[i].c_str());
                }
            });
        }
        for (auto& t : pool) {
            t.join();
        }
        for (SDL_Surface* s : surfaces) {
            if (s != nullptr) {
                textures.push_back(SDL_CreateTextureFromSurface(renderer, s));
                SDL_FreeSurface(s);
            }
        }
    }
    void release() {
        for (SDL_Texture* t : textures) {
            SDL_DestroyTexture(t);
        }
        textures.clear();
    }
    SDL_Renderer* renderer;
    std::vector<std::string> paths;
    std::vector<SDL_Texture*> textures;
};

// Serial: the build with the preload switched off (each sprite decodes its
// picture as it is made), against serial IMG_Load. Parallel: the real build,
// whose preload decodes on worker threads, against as many bare threads.
void coldBuild(benchmark::State& state, SceneFactory factory, bool parallel) {
    Headless h;
    eng::Engine& engine = h.engine.engine();
    const auto files = picturesOf(factory);
    BareDecode floor(engine, files);
    engine.textures().clear();
    // Serial: a decoder without threads, which leaves each picture to its
    // sprite. Parallel: the platform's pool, its threads made before the runs.
    if (!parallel) {
        engine.setPictureDecoder(eng::makeWorkerPictureDecoder(engine.pictureBudget(), 0));
    }
    engine.pictureDecoder().canWait();
    const std::size_t threads = eng::defaultPictureThreads();
    std::unique_ptr<eng::Scene> scene;
    bench::runPaired(state, {.ours = [&] { scene = factory(); },
                             .floor =
                                 [&] {
                                     if (parallel) {
                                         floor.runParallel(threads);
                                     } else {
                                         floor.run();
                                     }
                                 },
                             .afterOurs =
                                 [&] {
                                     scene.reset();
                                     engine.textures().clear();
                                 },
                             .afterFloor = [&] { floor.release(); }});
    engine.setPictureDecoder(eng::makePlatformPictureDecoder(engine.pictureBudget()));
    state.counters["pictures"] = static_cast<double>(files.size());
    state.counters["threads"] = static_cast<double>(parallel ? threads : 1);
}

void BM_StudioBuildCold(benchmark::State& state) {
    coldBuild(state, &DressUpScene::createScene, false);
}

void BM_StudioBuildColdPreload(benchmark::State& state) {
    coldBuild(state, &DressUpScene::createScene, true);
}

void BM_TitleBuildCold(benchmark::State& state) {
    coldBuild(state, &HelloWorld::createScene, true);
}

// A restart: the running studio holds every picture the new one needs. The
// floor is IMG_Load of the same pictures, one after another.
void BM_StudioBuildWarm(benchmark::State& state) {
    bench::Studio studio(768, 1024);
    eng::Engine& engine = studio.engine();
    BareDecode floor(engine, bench::pictureFiles(*engine.runningScene()));
    std::unique_ptr<eng::Scene> scene;
    bench::runPaired(state, {.ours = [&] { scene = DressUpScene::createScene(); },
                             .floor = [&] { floor.run(); },
                             .afterOurs = [&] { scene.reset(); },
                             .afterFloor = [&] { floor.release(); }});
}

// Ten taps on the dress button show all ten dresses and come back to the
// first; after one such round every tap finds its picture kept. Ours: a tap
// (touch, one frame of game time); the floor: IMG_Load and a texture of one of
// the dresses, what each tap would cost if the cache kept nothing.
void BM_CategoryCycle(benchmark::State& state) {
    bench::Studio studio(768, 1024);
    eng::Engine& engine = studio.engine();
    const eng::Vec2 button = studio.viewPointOf(*studio.layer()->dressButton);
    std::vector<std::string> dresses;
    auto cycle = [&] {
        for (int i = 0; i < 10; ++i) {
            engine.touchBegan(0, button);
            engine.touchEnded(0, button);
            engine.frame(1.f / 60.f, {.draw = false});
            const std::string shown = studio.layer()->dressLayer->fileName();
            if (dresses.size() < 10 && std::find(dresses.begin(), dresses.end(), shown) == dresses.end()) {
                dresses.push_back(shown);
            }
        }
    };
    cycle(); // the first round decodes each dress once
    studio.headless().seconds(2.0);
    BareDecode floor(engine, dresses);
    std::size_t next = 0;
    BareDecode one(engine, {});
    bench::runPaired(state, {.ours = [&] { cycle(); },
                             .floor =
                                 [&] {
                                     // ten decodes, one dress each, as ten taps would need
                                     for (int i = 0; i < 10; ++i) {
                                         one.paths = {floor.paths[next++ % floor.paths.size()]};
                                         one.run();
                                     }
                                 },
                             .afterOurs =
                                 [&] {
                                     // a second of game time for the sparkles to end, undrawn
                                     for (int i = 0; i < 60; ++i) {
                                         engine.frame(1.f / 60.f, {.draw = false});
                                     }
                                 },
                             .afterFloor = [&] { one.release(); }});
    state.counters["ours_ms"] = state.counters["ours_ms"] / 10.0;
    state.counters["floor_ms"] = state.counters["floor_ms"] / 10.0;
    state.counters["pictures"] = static_cast<double>(dresses.size());
}

} // namespace

// Fixed iteration counts: the floor's time is not in the library's estimate.
BENCHMARK(BM_StudioBuildCold)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StudioBuildColdPreload)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StudioBuildWarm)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CategoryCycle)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleBuildCold)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
