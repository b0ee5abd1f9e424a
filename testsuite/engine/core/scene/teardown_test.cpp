// The scene a change leaves behind: held unseen once the fade ends, taken
// apart a few nodes a frame in the frames after it, never advanced, drawn or
// offered input meanwhile; changes and quitting in the middle of it.
#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/sprite.hpp"
#include "engine/texture.hpp"
#include "support/headless.hpp"
#include "support/pictures.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Counts what the engine does to it after it left the screen.
struct Watched : eng::Node {
    Watched(int& advanced, int& drawn) : advanced_(advanced), drawn_(drawn) {}
    void update(float) override { ++advanced_; }
    void draw(eng::Renderer&, const eng::Transform&, std::uint8_t) override { ++drawn_; }

private:
    int& advanced_;
    int& drawn_;
};

// A layer that counts how often the engine lists its tap needs (the start of
// the work ahead of its taps).
struct NeedyLayer : eng::Layer {
    explicit NeedyLayer(int& listed) : listed_(listed) {}
    eng::TapNeeds tapNeeds() const override {
        ++listed_;
        return {.sounds = {"Button.mp3"}, .effects = {}, .photo = false};
    }

private:
    int& listed_;
};

// Adds a listener recording its touches as "<who>.began" / "<who>.ended".
void listen(eng::Node& node, std::vector<std::string>& heard, const std::string& who) {
    auto listener = std::make_unique<eng::TouchListener>();
    listener->onTouchBegan = [&heard, who](eng::Touch&) {
        heard.push_back(who + ".began");
        return true;
    };
    listener->onTouchEnded = [&heard, who](eng::Touch&) { heard.push_back(who + ".ended"); };
    node.addTouchListener(std::move(listener));
}

class TeardownTest : public ::testing::Test {
protected:
    testkit::TestPictures pictures;
    testkit::HeadlessEngine h{768, 1024, true, pictures.dir()};
    std::size_t baseline = 0; // nodes alive with no scene running
    int advanced = 0;
    int drawn = 0;
    std::vector<std::string> heard;
    static constexpr int kPerFrame = eng::Engine::kTeardownNodesPerFrame;

    void SetUp() override {
        testkit::writeSolidPng(pictures.dir(), "white.png", 768, 1024, {255, 255, 255, 255});
        testkit::writeSolidPng(pictures.dir(), "sky.png", 768, 1024, {0, 0, 255, 255});
        h->runWithScene(nullptr);
        baseline = eng::Node::liveCount();
        h->textures().setUnusedBudget(0); // a picture nothing shows goes at once
    }

    // A scene of 1 + 1 + 3 * 20 nodes: the white picture and a tree of
    // watched nodes three deep, listening on every level.
    std::unique_ptr<eng::Scene> oldScene() {
        auto scene = eng::Scene::create();
        scene->add(eng::Sprite::create(h->context(), "white.png"))->setPosition(384, 512);
        listen(*scene, heard, "old");
        for (int i = 0; i < 20; ++i) {
            auto* a = scene->add(std::make_unique<Watched>(advanced, drawn));
            auto* b = a->add(std::make_unique<Watched>(advanced, drawn));
            b->add(std::make_unique<Watched>(advanced, drawn));
            listen(*b, heard, "old");
        }
        return scene;
    }
    static constexpr std::size_t kOldNodes = 62;

    // A scene of two nodes showing blue everywhere, listening.
    std::unique_ptr<eng::Scene> newScene(const std::string& who = "new") {
        auto scene = eng::Scene::create();
        scene->add(eng::Sprite::create(h->context(), "sky.png"))->setPosition(384, 512);
        listen(*scene, heard, who);
        return scene;
    }

    // Fades to `scene` and runs frames up to the one in which the fade ends.
    void fadeTo(std::unique_ptr<eng::Scene> scene) {
        h->replaceScene(eng::FadeTransition::create(0.5f, std::move(scene)));
        h.frames(1);
        for (int i = 0; i < 120 && h->isInTransition(); ++i) {
            h.frames(1);
        }
        ASSERT_FALSE(h->isInTransition());
    }
    // Frames until the teardown is over; how many it took.
    int framesOfTeardown(int limit) {
        int frames = 0;
        while (h->isTearingDown() && frames < limit) {
            h.frames(1);
            ++frames;
        }
        return frames;
    }
    bool blue() const {
        const eng::Color4B c = h.pixel(384, 512);
        return c.r == 0 && c.g == 0 && c.b == 255;
    }
};

TEST_F(TeardownTest, TheOldSceneGoesAFewNodesAFrameAfterTheFadeUnseenAndUntouched) {
    h->runWithScene(oldScene());
    h.frames(1);
    ASSERT_EQ(eng::Node::liveCount(), baseline + kOldNodes);
    ASSERT_GT(advanced, 0);
    ASSERT_GT(drawn, 0);
    const std::size_t texturesWithOld = eng::Texture::liveCount();

    fadeTo(newScene());
    // The frame the fade ended shows the new scene alone and destroys nothing.
    EXPECT_TRUE(blue());
    EXPECT_EQ(eng::Node::liveCount(), baseline + kOldNodes + 2);
    EXPECT_TRUE(h->isTearingDown());
    EXPECT_TRUE(h->textures().contains("white.png")) << "its sprite still holds it";
    advanced = 0;
    drawn = 0;

    int frames = 0;
    for (std::size_t before = eng::Node::liveCount(); h->isTearingDown() && frames <= 100; ++frames) {
        h.frames(1);
        const std::size_t now = eng::Node::liveCount();
        ASSERT_LT(now, before) << "frame " << frames << " of the teardown destroyed nothing";
        EXPECT_LE(before - now, static_cast<std::size_t>(kPerFrame)) << "frame " << frames;
        before = now;
        EXPECT_TRUE(blue()) << "frame " << frames;
    }
    EXPECT_FALSE(h->isTearingDown());
    EXPECT_GE(frames, static_cast<int>((kOldNodes + kPerFrame - 1) / kPerFrame));
    EXPECT_EQ(eng::Node::liveCount(), baseline + 2) << "the old scene is gone whole";
    EXPECT_EQ(advanced, 0) << "an old node was advanced after the fade";
    EXPECT_EQ(drawn, 0) << "an old node was drawn after the fade";
    EXPECT_FALSE(h->textures().contains("white.png")) << "the old scene's picture stayed";
    EXPECT_EQ(eng::Texture::liveCount(), texturesWithOld) << "the new scene's picture came, the old one's went";
}

TEST_F(TeardownTest, TouchesDuringTheTeardownReachTheNewSceneOnceAndTheirFramesDestroyNothing) {
    h->runWithScene(oldScene());
    h.frames(1);
    fadeTo(newScene());
    h.frames(1);
    ASSERT_TRUE(h->isTearingDown());
    const std::size_t before = eng::Node::liveCount();
    ASSERT_GT(before, baseline + 2 + kPerFrame) << "the old scene went too soon to test";
    h.down({5, 5}); // and its frame
    EXPECT_EQ(eng::Node::liveCount(), before) << "the touch's own frame took nodes apart";
    h.up({5, 5});
    EXPECT_LT(eng::Node::liveCount(), before) << "the frame after the touch's took nothing apart";
    EXPECT_TRUE(h->isTearingDown());
    EXPECT_EQ(heard, (std::vector<std::string>{"new.began", "new.ended"}));
    framesOfTeardown(100);
    EXPECT_FALSE(h->isTearingDown());
    h.tap({5, 5});
    EXPECT_EQ(heard, (std::vector<std::string>{"new.began", "new.ended", "new.began", "new.ended"}));
}

TEST_F(TeardownTest, ChangesDuringTheTeardownLandAndEveryOldSceneGoes) {
    h->runWithScene(oldScene());
    h.frames(1);
    fadeTo(oldScene());
    ASSERT_TRUE(h->isTearingDown());
    // A fade to a third scene at once: the first goes on being taken apart
    // while it runs, and the second follows it once the fade is over.
    const int fadeFrames = 30;
    h->replaceScene(eng::FadeTransition::create(0.5f, newScene("third")));
    int frames = 0;
    for (; frames < 120 && (frames == 0 || h->isInTransition()); ++frames) {
        h.frames(1);
    }
    EXPECT_LE(frames, fadeFrames + 1) << "the teardown held the fade up";
    EXPECT_LT(eng::Node::liveCount(), baseline + 2 * kOldNodes + 2) << "nothing was taken apart during the fade";
    EXPECT_TRUE(h->isTearingDown());
    EXPECT_LE(framesOfTeardown(2 * static_cast<int>(kOldNodes)), 2 * static_cast<int>(kOldNodes));
    EXPECT_EQ(eng::Node::liveCount(), baseline + 2);
    EXPECT_TRUE(blue());
    h.tap({5, 5});
    EXPECT_EQ(heard, (std::vector<std::string>{"third.began", "third.ended"}));

    // A change during the teardown to a scene built a step a frame, then
    // another during that build: the half-made scene goes the same way.
    h->runWithScene(oldScene());
    h.frames(1);
    fadeTo(newScene());
    ASSERT_TRUE(h->isTearingDown());
    auto inSteps = eng::Scene::create();
    auto layer = std::make_unique<eng::Layer>();
    layer->add(eng::Sprite::create(h->context(), "red.png"));
    eng::buildLayerInSteps(h->context(), *inSteps, std::move(layer));
    bool built = false;
    inSteps->addBuildStep([&built](bool) {
        built = true;
        return eng::Scene::Step::Again; // never whole in a fade
    });
    h->replaceScene(eng::FadeTransition::create(0.5f, std::move(inSteps)));
    for (int i = 0; i < 10; ++i) {
        h.frames(1);
    }
    ASSERT_TRUE(built);
    h->replaceScene(newScene("last")); // shown at once
    h.frames(1);
    framesOfTeardown(4 * static_cast<int>(kOldNodes));
    EXPECT_FALSE(h->isTearingDown());
    EXPECT_EQ(eng::Node::liveCount(), baseline + 2) << "a scene left behind";
    heard.clear();
    h.tap({5, 5});
    EXPECT_EQ(heard, (std::vector<std::string>{"last.began", "last.ended"}));

    // A scene shown at once by a reset takes everything still held with it.
    h->runWithScene(oldScene());
    h.frames(1);
    fadeTo(newScene());
    ASSERT_GT(eng::Node::liveCount(), baseline + 2);
    h->runWithScene(newScene());
    EXPECT_FALSE(h->isTearingDown());
    EXPECT_EQ(eng::Node::liveCount(), baseline + 2);
}

TEST_F(TeardownTest, TheWorkAheadOfTapsStartsOnlyOnceTheOldSceneIsGone) {
    std::filesystem::copy_file(std::filesystem::path(DRESSUP_RESOURCES) / "Button.mp3",
                               std::filesystem::path(pictures.dir()) / "Button.mp3");
    h->runWithScene(oldScene());
    h.frames(1);
    int listed = 0;
    auto scene = newScene();
    scene->add(std::make_unique<NeedyLayer>(listed));
    fadeTo(std::move(scene));
    EXPECT_EQ(listed, 0) << "listed in the frame the fade ended";
    while (h->isTearingDown()) {
        h.frames(1);
        ASSERT_EQ(listed, 0) << "listed during the teardown";
    }
    h.frames(1);
    EXPECT_EQ(listed, 1);
    for (int i = 0; i < 30; ++i) {
        h.frames(1);
    }
    EXPECT_EQ(h->audio().cachedEffectCount(), 1u) << "the tap's sound was not made ready";
}

TEST(TeardownQuit, QuittingDuringTheTeardownFreesEverything) {
    const std::size_t nodes = eng::Node::liveCount();
    const std::size_t textures = eng::Texture::liveCount();
    {
        testkit::TestPictures pictures;
        testkit::writeSolidPng(pictures.dir(), "white.png", 768, 1024, {255, 255, 255, 255});
        testkit::HeadlessEngine h{768, 1024, true, pictures.dir()};
        auto old = eng::Scene::create();
        for (int i = 0; i < 40; ++i) {
            old->add(eng::Sprite::create(h->context(), i % 2 ? "white.png" : "red.png"));
        }
        h->runWithScene(std::move(old));
        h.frames(1);
        h->replaceScene(eng::FadeTransition::create(0.5f, eng::Scene::create()));
        h.frames(1);
        for (int i = 0; i < 120 && h->isInTransition(); ++i) {
            h.frames(1);
        }
        h.frames(1);
        ASSERT_TRUE(h->isTearingDown());
        ASSERT_GT(eng::Node::liveCount(), nodes + 2) << "the old scene went too soon to test";
    }
    EXPECT_EQ(eng::Node::liveCount(), nodes);
    EXPECT_EQ(eng::Texture::liveCount(), textures);
}

} // namespace
