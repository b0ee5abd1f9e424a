// What the benchmarks share: a headless studio, the recorder of the SDL draw
// calls the engine makes (so a floor can replay exactly the same drawing with
// bare SDL calls), timing of "ours" against "the floor" in one loop, and the
// process's resident memory.
#pragma once

#include "support/headless.hpp"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DressUpScene;

namespace bench {

// Dummy audio and video drivers: no device, no display.
void useHeadlessDrivers();

// --- the studio, headless ----------------------------------------------------

// An engine with the studio running (the default look: the first character,
// nothing tapped), the log and the audio record silenced so that long runs
// do not grow them.
class Studio {
public:
    Studio(int width, int height);
    ~Studio();

    testkit::HeadlessEngine& headless() { return *headless_; }
    eng::Engine& engine() { return headless_->engine(); }
    // The studio layer of the running scene (null while a fade runs).
    DressUpScene* layer() const;

    // Touch down and up on a node's centre, one frame after each.
    void tap(const eng::Node& node);
    // The view pixel showing a node's centre.
    eng::Vec2 viewPointOf(const eng::Node& node) const;

private:
    std::unique_ptr<testkit::HeadlessEngine> headless_;
};

// Silences what HeadlessEngine records (log lines, audio events).
void silenceRecords(testkit::HeadlessEngine& engine);

// The studio layer of a scene, or null.
DressUpScene* studioOf(eng::Scene* scene);

// Particle systems alive in a tree and their particles.
struct ParticleTally {
    int systems = 0;
    std::size_t particles = 0;
};
ParticleTally countParticles(const eng::Node& root);

// The picture files that the sprites of a tree show, in drawing order, each once.
std::vector<std::string> pictureFiles(const eng::Node& root);
// Decoded bytes of the distinct textures a tree's sprites hold.
std::size_t texturesInUseBytes(const eng::Node& root);

// --- recorded drawing ----------------------------------------------------------

struct DrawCall {
    bool geometry = false;
    SDL_Texture* texture = nullptr;
    SDL_FRect dst{};   // copies
    Uint8 alpha = 255; // the texture's alpha mod at the call
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    std::vector<SDL_Vertex> vertices; // geometry
    std::vector<int> indices;
};

struct DrawList {
    std::vector<DrawCall> calls;
    int copies() const;
    int geometryCalls() const;
    std::size_t quads() const; // geometry vertices / 4
};

// Records every SDL_RenderCopyF and SDL_RenderGeometry call made while fn runs.
DrawList record(const std::function<void()>& fn);

// Replays a list with bare SDL calls. prepare() sets each texture's alpha
// and blend mode once, as a hand-written renderer would; replay() then only
// clears and issues the calls (calls whose texture needs another alpha
// than the one prepared set it themselves).
class Replay {
public:
    explicit Replay(DrawList list);
    void prepare() const;
    void run(SDL_Renderer* renderer) const;
    const DrawList& list() const { return list_; }

private:
    DrawList list_;
    std::vector<bool> setsOwnState_;
};

// --- ours against the floor ------------------------------------------------------

// Runs `ours` and `floor` once per iteration, alternating which goes first,
// times each, reports ours as the iteration time and sets the counters
// ours_ms, floor_ms and ratio (ours / floor) for the repetition. The before
// and after steps run untimed around their side (set-up, tear-down).
struct Paired {
    std::function<void()> ours;
    std::function<void()> floor;
    std::function<void()> beforeOurs = {};
    std::function<void()> afterOurs = {};
    std::function<void()> beforeFloor = {};
    std::function<void()> afterFloor = {};
};
void runPaired(benchmark::State& state, const Paired& p);

// --- memory --------------------------------------------------------------------------

// A "VmXXX:" line of /proc/self/status in bytes (0 when absent).
std::size_t procStatusBytes(const char* key);
inline std::size_t residentBytes() {
    return procStatusBytes("VmRSS:");
}
inline std::size_t peakResidentBytes() {
    return procStatusBytes("VmHWM:");
}

double toMiB(std::size_t bytes);

} // namespace bench
