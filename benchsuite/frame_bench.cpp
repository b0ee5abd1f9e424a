// A frame of the studio, and a frame with ten sparkles live, against the same
// drawing done with bare SDL calls.
#include "bench_support.hpp"

#include "engine/sprite.hpp"
#include "scenes/dressup/DressUpScene.hpp"

#include <cstring>
#include <vector>

namespace {

// Time barely moves in the measured frames (a microsecond each), so the
// sparkles stay as they are while every particle is still simulated.
constexpr float kFrozenDt = 1e-6f;

std::vector<unsigned char> framePixels(eng::Engine& engine) {
    SDL_Renderer* r = engine.view()->renderer();
    SDL_RenderFlush(r);
    const SDL_Surface* s = engine.view()->surface();
    const auto* p = static_cast<const unsigned char*>(s->pixels);
    return {p, p + static_cast<std::size_t>(s->pitch) * static_cast<std::size_t>(s->h)};
}

// Times our update + draw of the running scene against a replay of the
// drawing it does; the replay must paint the very same pixels.
void frameAgainstReplay(benchmark::State& state, bench::Studio& studio, float dt) {
    eng::Engine& engine = studio.engine();
    SDL_Renderer* r = engine.view()->renderer();
    bench::Replay floor(bench::record([&] { engine.draw(); }));
    const auto ours = framePixels(engine);
    floor.prepare();
    floor.run(r);
    if (framePixels(engine) != ours) {
        state.SkipWithError("the floor's replay paints a different frame");
        return;
    }
    bench::runPaired(state, {.ours =
                                 [&] {
                                     engine.frame(dt);
                                     SDL_RenderFlush(r);
                                 },
                             .floor =
                                 [&] {
                                     floor.run(r);
                                     SDL_RenderFlush(r);
                                 }});
    state.counters["copies"] = floor.list().copies();
    state.counters["geometry_calls"] = floor.list().geometryCalls();
    state.counters["quads"] = static_cast<double>(floor.list().quads());
}

void BM_StudioFrame(benchmark::State& state) {
    bench::Studio studio(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    frameAgainstReplay(state, studio, 1.f / 60.f);
}

void BM_SparkleFrame(benchmark::State& state) {
    bench::Studio studio(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // Ten quick taps on the hair button: ten hair sparkles, all live.
    for (int i = 0; i < 10; ++i) {
        studio.tap(*studio.layer()->hairButton);
    }
    const bench::ParticleTally live = bench::countParticles(*studio.engine().runningScene());
    if (live.systems != 10) {
        state.SkipWithError("expected ten live sparkles after ten hair taps");
        return;
    }
    frameAgainstReplay(state, studio, kFrozenDt);
    state.counters["systems"] = live.systems;
    state.counters["particles"] = static_cast<double>(live.particles);
}

} // namespace

// Fixed iteration counts: each iteration also runs the floor, which the
// library's manual-time estimate does not see.
BENCHMARK(BM_StudioFrame)
    ->Args({768, 1024})
    ->Args({1080, 1920})
    ->Iterations(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SparkleFrame)
    ->Args({768, 1024})
    ->Args({1080, 1920})
    ->Iterations(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
