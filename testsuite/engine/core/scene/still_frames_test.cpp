// Frames that rest while nothing moves (what the real-time loop asks for):
// game time runs every frame, but drawing and presenting happen only while
// something moves, and once more after it stops, so the screen always ends
// up showing where things came to rest.
#include "engine/action.hpp"
#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/particles.hpp"
#include "engine/sprite.hpp"
#include "support/headless.hpp"
#include "support/pictures.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>

namespace {

// One frame at 60 a second: an action of 0.5 s takes 30 frames, one of 0.25 s takes 15.
constexpr float kDt = 1.f / 60.f;

class StillFrames : public ::testing::Test {
public: // the cases below reach in
    testkit::TestPictures pictures;
    testkit::HeadlessEngine h{768, 1024, true, pictures.dir()};
    eng::Layer* layer = nullptr;
    eng::Sprite* red = nullptr;

    // The scene goes to the engine, so `layer` and `red` only borrow their nodes and are good
    // while that scene lives. A case that replaces the scene must not use them afterwards.
    void SetUp() override {
        auto scene = eng::Scene::create();
        auto l = std::make_unique<eng::Layer>();
        l->init();
        layer = scene->add(std::move(l));
        red = layer->add(eng::Sprite::create(h->context(), "red.png")); // 40 x 20
        red->setPosition(100, 100);
        h->runWithScene(std::move(scene));
    }
    // Runs resting frames; returns how many of them were drawn.
    unsigned long long run(int frames) {
        // The engine's count runs on from its start, so only the difference belongs to these
        // frames.
        const auto before = h->drawnFrameCount();
        for (int i = 0; i < frames; ++i) {
            h->frame(kDt, {.onlyWhenMoving = true});
        }
        return h->drawnFrameCount() - before;
    }
    // Takes a point with y upward and flips it, as pixel rows count from the top: (300, 300) is
    // read at row 1024 - 300 = 724. The view has the design's size, so no scaling is needed.
    eng::Color4B at(float x, float y) { return h.pixel(static_cast<int>(x), static_cast<int>(1024 - y)); }
};

TEST_F(StillFrames, AStillSceneIsDrawnOnceThenRestsWhileTimeRuns) {
    const auto framesBefore = h->frameCount();
    EXPECT_EQ(run(1), 1u) << "a new scene is shown";
    EXPECT_EQ(run(1), 1u) << "the frame after the last change";
    EXPECT_EQ(run(120), 0u);
    EXPECT_EQ(h->frameCount() - framesBefore, 122u) << "game time still runs every frame";
}

// One way to set a resting scene moving. `start` is called once on the fixture at rest, and `name`
// serves both the failure messages and the test's name.
struct Mover {
    const char* name;
    std::function<void(StillFrames&)> start;
    int movingFrames; // frames that must all be drawn
};

// GoogleTest finds this by argument lookup and prints the name instead of the struct's raw bytes.
void PrintTo(const Mover& m, std::ostream* os) {
    *os << m.name;
}

class WhatMoves : public StillFrames, public ::testing::WithParamInterface<Mover> {};

TEST_P(WhatMoves, EveryFrameIsDrawnWhileItLastsAndOneMoreAfterward) {
    // Uses up the frames a new scene draws, so that those counted after `start` are owed to it
    // alone.
    run(5); // at rest
    ASSERT_EQ(run(5), 0u);
    GetParam().start(*this);
    const int n = GetParam().movingFrames;
    EXPECT_EQ(run(n), static_cast<unsigned long long>(n)) << GetParam().name;
    // It ends within a second; then one more frame and rest.
    const auto drawn = run(60);
    // At least one, or the closing frame that shows the final state was lost; all 60 would mean
    // that it never stopped.
    EXPECT_GE(drawn, 1u);
    EXPECT_LT(drawn, 60u) << GetParam().name << " never came to rest";
    EXPECT_EQ(run(30), 0u) << GetParam().name;
}

// Emits for 0.2 s and each particle lives 0.3 s, so the last is gone about 0.5 s (30 frames) after
// the start, well inside the frames the test runs.
eng::ParticleConfig shortSparkle() {
    eng::ParticleConfig c;
    c.maxParticles = 20;
    c.duration = 0.2f;
    c.lifespan = 0.3f;
    c.speed = 50.f;
    c.startSize = 8.f;
    return c;
}

// The counts stay below the real length, so rounding in the last steps cannot fail a case: 0.5 s
// is 30 frames and 25 are demanded. For the particles 12 frames are the 0.2 s of emission. Input
// and a redraw request last a single frame.
INSTANTIATE_TEST_SUITE_P(
    Frames, WhatMoves,
    ::testing::Values(
        Mover{"action",
              [](StillFrames& f) {
                  f.red->runAction(eng::MoveTo::create(0.5f, eng::Vec2{300, 300}));
              },
              25},
        Mover{"scheduled call", [](StillFrames& f) { f.layer->scheduleOnce([](float) {}, 0.5f); }, 25},
        Mover{"particles",
              [](StillFrames& f) {
                  auto ps = eng::ParticleSystem::createWithConfig(shortSparkle(), nullptr);
                  ps->setAutoRemoveOnFinish(true);
                  ps->setPosition(400, 400);
                  f.layer->add(std::move(ps));
              },
              12},
        Mover{"fade to another scene",
              [](StillFrames& f) { f.h->replaceScene(eng::FadeTransition::create(0.5f, eng::Scene::create())); }, 25},
        Mover{"input", [](StillFrames& f) { f.h->post(eng::InputEvent::key(eng::InputEvent::Kind::KeyReleased, 4)); },
              1},
        Mover{"asked-for redraw (window exposed)", [](StillFrames& f) { f.h->requestRedraw(); }, 1}),
    [](const ::testing::TestParamInfo<Mover>& p) {
        std::string name = p.param.name;
        for (char& c : name) {
            // GoogleTest accepts only letters, digits and underscores in these names, so
            // "scheduled call" becomes "scheduled_call". The cast is needed because isalnum is
            // undefined for negative char values.
            c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
        }
        return name;
    });

TEST_F(StillFrames, TheScreenShowsWhereAMoveCameToRest) {
    run(2);
    red->runAction(eng::MoveTo::create(0.25f, eng::Vec2{300, 300}));
    // The move takes 15 frames; the rest leave time for the closing frame and for coming to rest.
    run(60);
    ASSERT_EQ(run(10), 0u) << "at rest";
    // The two points are 200 apart on each axis and the sprite is 40 x 20, so it cannot cover both
    // at once.
    const eng::Color4B there = at(300, 300);
    const eng::Color4B before = at(100, 100);
    EXPECT_GT(there.r, 200) << "the last drawn frame shows the sprite where it stopped";
    EXPECT_LT(before.r, 50) << "and not where it started";
}

TEST_F(StillFrames, FramesThatDrawEveryTimeAreUnchanged) {
    const auto before = h->drawnFrameCount();
    for (int i = 0; i < 30; ++i) {
        // Without the option a frame is drawn whether or not anything moves: nothing is started
        // here, yet all 30 count.
        h->frame(kDt);
    }
    EXPECT_EQ(h->drawnFrameCount() - before, 30u);
}

} // namespace
