// Memory figures, each run in a process of its own so its peak is clean.
//   studio: peak resident memory of a studio session against the decoded
//           bytes of the pictures it has in use
//   soak:   resident memory after the first studio build, after 1,000 scene
//           changes and after 10,000 wardrobe taps
#include "memory_bench.hpp"

#include "bench_support.hpp"

#include "app/globals.hpp"
#include "engine/engine.hpp"
#include "engine/particles.hpp"
#include "engine/sprite.hpp"
#include "engine/texture.hpp"
#include "scenes/dressup/DressUpScene.hpp"
#include "scenes/selection/SelectCharacter.hpp"
#include "scenes/title/HelloWorld.hpp"

#include <cstdio>

namespace bench {
namespace {

void put(const char* key, double value) {
    std::printf("%s %.6f\n", key, value);
}

// The ten category buttons in panel order: page 1, then page 2.
std::vector<eng::Sprite*> categoryButtons(DressUpScene& s) {
    return {s.hairButton,     s.dressButton,   s.coatButton, s.topBottomButton, s.capButton,
            s.necklaceButton, s.earringButton, s.bagButton,  s.bottomButton,    s.shoesButton};
}

// One quick tap: two frames of game time, drawn only when asked.
void quickTap(eng::Engine& engine, eng::Vec2 viewPoint, bool draw) {
    engine.touchBegan(0, viewPoint);
    engine.frame(1.f / 60.f, {.draw = false});
    engine.touchEnded(0, viewPoint);
    engine.frame(1.f / 60.f, {.draw = false});
    if (draw) {
        engine.draw();
    }
}

// Taps `count` category buttons in turn, turning the page after each five.
void wardrobeTaps(Studio& studio, int count) {
    eng::Engine& engine = studio.engine();
    for (int done = 0; done < count;) {
        DressUpScene* s = studio.layer();
        const auto buttons = categoryButtons(*s);
        for (std::size_t i = 0; i < buttons.size() && done < count; ++i, ++done) {
            if (i == 5) {
                quickTap(engine, studio.viewPointOf(*s->downButton), false);
            }
            quickTap(engine, studio.viewPointOf(*buttons[i]), done % 10 == 0);
        }
        quickTap(engine, studio.viewPointOf(*s->upButton), false);
    }
}

void putLive(const char* prefix, eng::Engine& engine) {
    const std::string p = prefix;
    put((p + "_nodes").c_str(), static_cast<double>(eng::Node::liveCount()));
    put((p + "_textures").c_str(), static_cast<double>(eng::Texture::liveCount()));
    put((p + "_particle_systems").c_str(), static_cast<double>(eng::ParticleSystem::liveCount()));
    put((p + "_cache_mib").c_str(), toMiB(engine.textures().bytes()));
    put((p + "_rss_mib").c_str(), toMiB(residentBytes()));
}

int studioSession() {
    // The engine stands up first, without a scene: that is the fixed overhead.
    std::size_t overhead = 0;
    {
        testkit::HeadlessEngine engineOnly(768, 1024);
        silenceRecords(engineOnly);
        engineOnly.frames(1);
        overhead = residentBytes();
    }
    // Then the studio session in a fresh engine: build, a second of play, a
    // tap on each category, two more seconds for the sparkles to finish.
    Studio studio(768, 1024);
    put("after_build_mib", toMiB(residentBytes()));
    studio.headless().seconds(1.0);
    wardrobeTaps(studio, 10);
    studio.headless().seconds(2.0);
    const std::size_t peak = peakResidentBytes();
    const std::size_t inUse = texturesInUseBytes(*studio.engine().runningScene());
    put("overhead_mib", toMiB(overhead));
    put("peak_mib", toMiB(peak));
    put("rss_mib", toMiB(residentBytes()));
    put("in_use_mib", toMiB(inUse));
    // Against what the cache holds on purpose (the pictures on screen, those
    // a player just cycled past, each category's next picture): what is over
    // it is the cost of decoding and keeping them (buffers, the allocator).
    const std::size_t held = studio.engine().textures().bytes();
    put("cache_mib", toMiB(held));
    put("ratio",
        held > 0 ? (static_cast<double>(peak) - static_cast<double>(overhead)) / static_cast<double>(held) : 0.0);
    return 0;
}

int soak() {
    Studio studio(768, 1024);
    eng::Engine& engine = studio.engine();
    studio.headless().seconds(1.0);
    putLive("first", engine);

    // 1,000 scene changes through fades, round the game's loop: studio,
    // title, carousel, studio (each fade in four frames of 0.15 s). The
    // figures after 102 and after 1,000 (both in the studio) show whether
    // memory still grows.
    using Factory = std::unique_ptr<eng::Scene> (*)();
    const Factory loop[] = {&HelloWorld::createScene, &SelectCharacter::createScene, &DressUpScene::createScene};
    auto change = [&](Factory factory) {
        engine.replaceScene(eng::FadeTransition::create(0.5f, factory()));
        for (int f = 0; f < 4; ++f) {
            engine.frame(0.15f);
        }
    };
    for (int i = 0; i < 1000; ++i) {
        change(loop[i % 3]);
        if (i + 1 == 102) { // the studio again, as at the start
            studio.headless().seconds(1.0);
            put("changes100_rss_mib", toMiB(residentBytes()));
        }
    }
    // 1,000 is not a multiple of three: finish on the studio.
    while (studio.layer() == nullptr) {
        change(&DressUpScene::createScene);
    }
    studio.headless().seconds(1.0);
    putLive("changes", engine);

    wardrobeTaps(studio, 1000);
    studio.headless().seconds(2.0);
    put("taps1000_rss_mib", toMiB(residentBytes()));
    wardrobeTaps(studio, 9000);
    studio.headless().seconds(2.0);
    putLive("taps", engine);
    return 0;
}

} // namespace

int runMemoryFigure(const std::string& which) {
    useHeadlessDrivers();
    if (which == "studio") {
        return studioSession();
    }
    if (which == "soak") {
        return soak();
    }
    std::fprintf(stderr, "unknown memory figure '%s' (studio or soak)\n", which.c_str());
    return 2;
}

} // namespace bench
