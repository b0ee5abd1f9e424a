// A photo's later steps (its pixels read a band at a time, its file written,
// the host told) are each a slow phone's frame of work: the engine gives
// them only frames with nothing else of weight in them.
#include "engine/action.hpp"
#include "engine/capture.hpp"
#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/sprite.hpp"
#include "support/headless.hpp"
#include "support/pictures.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace {

// Counts the frames that offered it a step; says it did one while `busy`.
struct CountingSaver : eng::PngSaver {
    CountingSaver(int& pumps, bool& busy) : pumps_(pumps), busy_(busy) {}
    void save(eng::Image, std::string, Done done) override {
        if (done) {
            done(false);
        }
    }
    bool pump() override {
        ++pumps_;
        return busy_;
    }
    bool takeQuietFrame() override { return std::exchange(quiet, false); }
    bool quiet = false;
    std::size_t pending() const override { return 0; }

private:
    int& pumps_;
    bool& busy_;
};

class PhotoStepsTest : public ::testing::Test {
protected:
    testkit::TestPictures pictures;
    testkit::HeadlessEngine h{768, 1024, true, pictures.dir()};
    int pumps = 0;
    bool photoBusy = false;

    void SetUp() override {
        testkit::writeSolidPng(pictures.dir(), "white.png", 768, 1024, {255, 255, 255, 255});
        testkit::writeSolidPng(pictures.dir(), "red.png", 64, 64, {255, 0, 0, 255});
        auto saver = std::make_unique<CountingSaver>(pumps, photoBusy);
        saver_ = saver.get();
        h->setPngSaver(std::move(saver));
    }
    CountingSaver* saver_ = nullptr;

    std::unique_ptr<eng::Scene> scene(int sprites) {
        auto s = eng::Scene::create();
        for (int i = 0; i < sprites; ++i) {
            s->add(eng::Sprite::create(h->context(), "white.png"))->setPosition(384, 512);
        }
        auto listener = std::make_unique<eng::TouchListener>();
        listener->onTouchBegan = [](eng::Touch&) { return true; };
        s->addTouchListener(std::move(listener));
        return s;
    }
    // Pumps in the next `frames` frames.
    int pumpsIn(int frames) {
        const int before = pumps;
        h.frames(frames);
        return pumps - before;
    }
};

TEST_F(PhotoStepsTest, AStillSceneOffersAStepEveryFrame) {
    h->runWithScene(scene(1));
    h.frames(2);
    EXPECT_EQ(pumpsIn(10), 10);
}

TEST_F(PhotoStepsTest, TheFrameThatHearsATouchOffersNone) {
    h->runWithScene(scene(1));
    h.frames(2);
    int before = pumps;
    h.down({384, 512}); // posted, then the frame that hears it
    EXPECT_EQ(pumps, before) << "the touch's frame";
    EXPECT_EQ(pumpsIn(1), 1) << "the frame after it";
    before = pumps;
    h.up({384, 512});
    EXPECT_EQ(pumps, before) << "the release's frame";
    EXPECT_EQ(pumpsIn(1), 1);
}

TEST_F(PhotoStepsTest, NoneDuringAFadeNorWhileTheOldSceneIsTakenApart) {
    h->runWithScene(scene(40)); // more nodes than one frame's teardown
    h.frames(2);
    h->replaceScene(eng::FadeTransition::create(0.5f, scene(1)));
    int frames = 0;
    for (h.frames(1); h->isInTransition() && frames < 120; ++frames) {
        EXPECT_EQ(pumpsIn(1), 0) << "frame " << frames << " of the fade";
    }
    ASSERT_FALSE(h->isInTransition());
    ASSERT_TRUE(h->isTearingDown());
    for (frames = 0; h->isTearingDown() && frames < 120; ++frames) {
        EXPECT_EQ(pumpsIn(1), 0) << "frame " << frames << " of the teardown";
    }
    ASSERT_FALSE(h->isTearingDown());
    EXPECT_EQ(pumpsIn(5), 5) << "once the change is over";
}

// A frame in which the photo did a step leaves the pictures asked for ahead
// (and the rest of the background work) to a frame without one: after home,
// the title's pictures arrive while the photo is still being read.
TEST_F(PhotoStepsTest, AFrameWithAPhotoStepMakesNoPictureAhead) {
    h->runWithScene(scene(1));
    h.frames(2);
    photoBusy = true;
    h->textures().prefetch({"red.png"});
    for (int i = 0; i < 60; ++i) {
        h.frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2)); // the decoder's time to finish it
    }
    EXPECT_EQ(pumps, 62);
    EXPECT_EQ(h->textures().prefetchPending(), 1u) << "a picture made beside the photo's steps";
    photoBusy = false;
    for (int i = 0; i < 500 && h->textures().prefetchPending() > 0; ++i) {
        h.frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(h->textures().prefetchPending(), 0u) << "once the photo rests";
}

// A frame the photo asks to be quiet (its next band waits for the GPU to
// finish the frame before) draws nothing, though the scene moves; the next
// one draws again.
TEST_F(PhotoStepsTest, AQuietFrameDrawsNothing) {
    auto s = scene(1);
    s->sortedChildren().front()->runAction(eng::MoveTo::create(10.f, {100.f, 0.f}));
    h->runWithScene(std::move(s));
    h.frames(2);
    const unsigned long long drawn = h->drawnFrameCount();
    h.frames(1);
    ASSERT_EQ(h->drawnFrameCount(), drawn + 1) << "a moving scene draws every frame";
    saver_->quiet = true;
    h.frames(1);
    EXPECT_EQ(h->drawnFrameCount(), drawn + 1) << "drawn in the quiet frame";
    h.frames(1);
    EXPECT_EQ(h->drawnFrameCount(), drawn + 2) << "the frame after it";
}

} // namespace
