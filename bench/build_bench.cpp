// Building the studio (and the title) with an empty texture cache, with its
// pictures decoded on worker threads first, and with the cache warm, against
// decoding the same PNG files one after another.
#include "bench_support.hpp"

#include "app/globals.hpp"
#include "engine/engine.hpp"
#include "scenes/dressup/DressUpScene.hpp"
#include "scenes/title/HelloWorld.hpp"

#include <SDL_image.h>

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
    BareDecode(eng::Engine& engine, std::vector<std::string> files) : renderer(engine.view()->renderer()) {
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

void coldBuild(benchmark::State& state, SceneFactory factory, bool preloadFirst) {
    Headless h;
    eng::Engine& engine = h.engine.engine();
    const auto files = picturesOf(factory);
    BareDecode floor(engine, files);
    engine.textures().clear();
    std::unique_ptr<eng::Scene> scene;
    bench::runPaired(state, {.ours =
                                 [&] {
                                     if (preloadFirst) {
                                         engine.textures().preload(files);
                                     }
                                     scene = factory();
                                 },
                             .floor = [&] { floor.run(); },
                             .afterOurs =
                                 [&] {
                                     scene.reset();
                                     engine.textures().clear();
                                 },
                             .afterFloor = [&] { floor.release(); }});
    state.counters["pictures"] = static_cast<double>(files.size());
    state.counters["cores"] = std::thread::hardware_concurrency();
}

void BM_StudioBuildCold(benchmark::State& state) {
    coldBuild(state, &DressUpScene::createScene, false);
}

void BM_StudioBuildColdPreload(benchmark::State& state) {
    coldBuild(state, &DressUpScene::createScene, true);
}

void BM_TitleBuildCold(benchmark::State& state) {
    coldBuild(state, &HelloWorld::createScene, false);
}

// A restart: the running studio holds every picture the new one needs.
// The floor here is the cold build of the same studio. It empties the cache
// first, and the studio it builds is kept until the next floor, holding its
// freshly decoded pictures as the running studio would.
void BM_StudioBuildWarm(benchmark::State& state) {
    bench::Studio studio(768, 1024);
    eng::Engine& engine = studio.engine();
    std::unique_ptr<eng::Scene> scene, coldOne;
    bench::runPaired(state, {.ours = [&] { scene = DressUpScene::createScene(); },
                             .floor = [&] { coldOne = DressUpScene::createScene(); },
                             .afterOurs = [&] { scene.reset(); },
                             .beforeFloor =
                                 [&] {
                                     engine.textures().clear();
                                     coldOne.reset();
                                 }});
}

} // namespace

// Fixed iteration counts: the floor's time is not in the library's estimate.
BENCHMARK(BM_StudioBuildCold)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StudioBuildColdPreload)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StudioBuildWarm)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleBuildCold)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
