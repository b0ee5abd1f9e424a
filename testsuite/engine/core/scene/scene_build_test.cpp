// A scene built over frames on a change: a step a frame while the old scene
// fades out, its pictures waited for in the frames where they are decoded
// elsewhere, input and leaving during the build, and the scene it ends as.
#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/sprite.hpp"
#include "engine/texture.hpp"
#include "support/headless.hpp"
#include "support/later_decoder.hpp"
#include "support/pictures.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A layer built in one part per picture, each part adding its sprite at the
// centre; it records the parts it ran and the touches it heard.
struct PartsLayer : eng::Layer {
    // The vectors behind `ran` and `heard` are held by reference, so a test can still read what
    // was recorded after the layer itself is gone. The file list is the layer's own copy.
    PartsLayer(const eng::Context& context, std::vector<std::string> files, std::vector<int>& ran,
               std::vector<std::string>& heard)
        : ctx_(context), files_(std::move(files)), ran_(ran), heard_(heard) {}

    // The build waits for the pictures named here before it runs part 0, so the list has to hold
    // the same names that initPart draws.
    eng::PictureNeeds pictureNeeds() const override { return {.shown = files_, .next = {}, .aheadOfTap = {}}; }
    // One part per file makes the part number an index into files_: three files give parts 0, 1
    // and 2.
    int buildParts() const override { return static_cast<int>(files_.size()); }
    bool initPart(int part) override {
        // Recorded before the failure check, so a part that fails counts as run: with failAt 1 the
        // record ends as 0, 1.
        ran_.push_back(part);
        // The base init belongs to part 0 alone and runs before anything is added. When failAt is
        // 0, the first test is already true and init is skipped.
        if (part == failAt || (part == 0 && !Layer::init())) {
            return false;
        }
        // Added in one part only, so a touch is recorded once however many parts the layer has.
        if (part == 0) {
            auto listener = std::make_unique<eng::TouchListener>();
            listener->onTouchBegan = [this](eng::Touch&) {
                heard_.push_back("new.began");
                return true;
            };
            listener->onTouchEnded = [this](eng::Touch&) { heard_.push_back("new.ended"); };
            addTouchListener(std::move(listener));
        }
        // The part number doubles as the z-order. All the sprites share one centre, so the last
        // file covers the others there.
        add(eng::Sprite::create(ctx_, files_[static_cast<std::size_t>(part)]), part)->setPosition(384, 512);
        return true;
    }

    // -1 matches no part, so by default none fails. A test sets it before the change begins, while
    // no part has run yet.
    int failAt = -1;

private:
    const eng::Context& ctx_;
    std::vector<std::string> files_;
    std::vector<int>& ran_;
    std::vector<std::string>& heard_;
};

// What a sprite tree shows, child by child: picture, place, z-order.
std::vector<std::string> describe(const eng::Node& node) {
    std::vector<std::string> out;
    // Looks one level down only. A child that is not a sprite is written as "node"; a sprite of
    // part 0 ends in "at 384.000000,512.000000 z 0".
    for (const eng::Node* child : node.sortedChildren()) {
        const auto* sprite = dynamic_cast<const eng::Sprite*>(child);
        out.push_back((sprite != nullptr ? sprite->fileName() : std::string("node")) + " at " +
                      std::to_string(child->position().x) + "," + std::to_string(child->position().y) + " z " +
                      std::to_string(child->localZOrder()));
    }
    return out;
}

// Each test starts with a plain white scene on screen, and both scenes write into one `heard`
// list, so the prefixes "old." and "new." tell who got a touch. The centre pixel tells which scene
// shows: white has full red, the finished new scene has none.
class SceneBuildTest : public ::testing::Test {
protected:
    testkit::TestPictures pictures;
    // Declared after `pictures`, whose directory it is given: members are built in this order and
    // destroyed in reverse.
    testkit::HeadlessEngine h{768, 1024, true, pictures.dir()};
    std::vector<int> ran;
    std::vector<std::string> heard;
    // Green is last on purpose: a green centre means that the final part was added and lies on
    // top.
    const std::vector<std::string> files{"red.png", "blue.png", "green.png"};

    void SetUp() override {
        // As large as the view and set at its centre, so the old scene is white all over and a
        // pixel's red tells how far it has faded.
        testkit::writeSolidPng(pictures.dir(), "white.png", 768, 1024, {255, 255, 255, 255});
        auto old = eng::Scene::create();
        old->add(eng::Sprite::create(h->context(), "white.png"))->setPosition(384, 512);
        auto listener = std::make_unique<eng::TouchListener>();
        listener->onTouchBegan = [this](eng::Touch&) {
            heard.push_back("old.began");
            return true;
        };
        listener->onTouchEnded = [this](eng::Touch&) { heard.push_back("old.ended"); };
        old->addTouchListener(std::move(listener));
        h->runWithScene(std::move(old));
        h.frames(1);
    }

    std::unique_ptr<PartsLayer> makeLayer() {
        auto layer = std::make_unique<PartsLayer>(h->context(), files, ran, heard);
        layer->setContentSize({768, 1024});
        return layer;
    }
    // A scene whose layer is built in steps; `layer` set to it.
    std::unique_ptr<eng::Scene> sceneInSteps(PartsLayer** layer = nullptr) {
        auto scene = eng::Scene::create();
        auto l = makeLayer();
        // Taken before the move below empties `l`. The pointer owns nothing and holds good only
        // while the built scene keeps the layer.
        if (layer != nullptr) {
            *layer = l.get();
        }
        eng::buildLayerInSteps(h->context(), *scene, std::move(l));
        return scene;
    }
    // Null once the change is over, since the running scene is then the new scene itself. Tests
    // check it before they use it.
    eng::FadeTransition* fade() { return dynamic_cast<eng::FadeTransition*>(h->runningScene()); }
    int centreRed() const { return h.pixel(384, 512).r; }
    bool centreGreen() const {
        const eng::Color4B c = h.pixel(384, 512);
        return c.r == 0 && c.g == 255 && c.b == 0;
    }
};

TEST_F(SceneBuildTest, ANewSceneIsBuiltAPartAFrameWhileTheOldOneFadesOutAndEndsAsIfBuiltAtOnce) {
    PartsLayer* layer = nullptr;
    h->replaceScene(eng::FadeTransition::create(0.5f, sceneInSteps(&layer)));
    EXPECT_TRUE(ran.empty()) << "nothing of the build runs where the change is asked for";
    // The pictures asked for, waited for, then a part a frame: never two in one frame.
    std::vector<std::size_t> partsByFrame;
    do {
        h.frames(1);
        partsByFrame.push_back(ran.size());
        EXPECT_GT(centreRed(), 0) << "the old scene shows while the new one is built";
        ASSERT_LT(partsByFrame.size(), 15u) << "the build outlasts the fade's first half";
        // Stops the test here if the fade is gone, because the loop's condition below goes through
        // the same pointer.
        ASSERT_NE(fade(), nullptr);
    } while (!fade()->inWhole());
    ASSERT_GE(partsByFrame.size(), 3u);
    // The counts only grow, so the unsigned subtraction cannot wrap. A run such as 0, 1, 2, 3
    // passes; a jump from 1 to 3 fails.
    for (std::size_t i = 1; i < partsByFrame.size(); ++i) {
        EXPECT_LE(partsByFrame[i] - partsByFrame[i - 1], 1u) << "frame " << i;
    }
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    h.seconds(0.5);
    ASSERT_FALSE(h->isInTransition());
    ASSERT_EQ(h->runningScene(), layer->parent());

    // The same layer built at once shows the same tree.
    std::vector<int> ranAtOnce;
    std::vector<std::string> heardAtOnce;
    PartsLayer atOnce(h->context(), files, ranAtOnce, heardAtOnce);
    ASSERT_TRUE(eng::buildLayer(h->context(), atOnce));
    EXPECT_EQ(describe(*layer), describe(atOnce));
    EXPECT_EQ(describe(*layer).size(), 3u);
    EXPECT_TRUE(centreGreen()) << "green, the last part, on top";
}

TEST_F(SceneBuildTest, TouchesDuringTheBuildReachNeitherSceneAndNeitherDoubleNorLoseAPart) {
    PartsLayer* layer = nullptr;
    h->replaceScene(eng::FadeTransition::create(0.5f, sceneInSteps(&layer)));
    h.frames(1);
    ASSERT_NE(fade(), nullptr);
    for (int i = 0; i < 4; ++i) {
        const std::size_t before = ran.size();
        h.tap({5, 5}); // down, frame, up, frame: the frames that hear a touch run no step
        EXPECT_LE(ran.size() - before, 1u);
    }
    h.seconds(0.6);
    ASSERT_FALSE(h->isInTransition());
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(heard.empty()) << "heard during the fade: " << heard.front();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2})) << "each part once";
    EXPECT_EQ(h->runningScene(), layer->parent());
    // Shows that the new layer's listener works after the change and was added once: a second one
    // would have doubled the entries.
    h.tap({5, 5});
    EXPECT_EQ(heard, (std::vector<std::string>{"new.began", "new.ended"}));
}

TEST_F(SceneBuildTest, LeavingDuringTheBuildDropsTheHalfBuiltSceneUnseen) {
    // Counted before the new scene is made, so it covers only what was alive with the old scene on
    // screen.
    const std::size_t nodesBefore = eng::Node::liveCount();
    h->replaceScene(eng::FadeTransition::create(0.5f, sceneInSteps()));
    // Stops at the first frame in which a part ran, which leaves the build with part 0 done and
    // two to go.
    while (ran.empty()) {
        h.frames(1);
    }
    ASSERT_NE(fade(), nullptr);
    ASSERT_FALSE(fade()->inWhole());
    // Another change comes first: the new fade starts from the old scene, still on screen.
    auto third = eng::Scene::create();
    auto* thirdSprite = third->add(eng::Sprite::create(h->context(), "blue.png"));
    thirdSprite->setPosition(384, 512);
    h->replaceScene(eng::FadeTransition::create(0.5f, std::move(third)));
    h.frames(1);
    ASSERT_NE(fade(), nullptr);
    // The third scene has no build in steps, so it counts as whole from the fade's first frame.
    EXPECT_TRUE(fade()->inWhole());
    // The half-built scene went; the new fade, the third scene and its sprite came.
    EXPECT_EQ(eng::Node::liveCount(), nodesBefore + 3);
    EXPECT_GT(centreRed(), 200) << "the old scene fades out again";
    h.seconds(0.6);
    EXPECT_EQ(h->runningScene(), thirdSprite->parent());
    EXPECT_EQ(ran, (std::vector<int>{0})) << "nothing more of the dropped build ran";

    // A scene shown at once in the middle of a build: built whole first.
    ran.clear();
    h->replaceScene(eng::FadeTransition::create(0.5f, sceneInSteps()));
    h.frames(3);
    PartsLayer* now = nullptr;
    // No frame is run between this call and the checks, so all three parts must have been built
    // inside it.
    h->runWithScene(sceneInSteps(&now));
    EXPECT_EQ(now->children().size(), 3u);
    EXPECT_EQ(h->runningScene(), now->parent());
}

TEST_F(SceneBuildTest, PicturesDecodedElsewhereAreWaitedForInTheFramesWhileTheFadeHoldsAtBlack) {
    auto later = std::make_unique<testkit::LaterDecoder>(h->pictureBudget(), 30);
    testkit::LaterDecoder* decoder = later.get();
    h->setPictureDecoder(std::move(later));
    // The texture count includes the decoder's pictures, so the difference is what was decoded
    // without it. If it is still the same at the end, all three pictures came through the decoder.
    const std::size_t ownBefore = h->textures().decodeCount() - decoder->decodeCount();
    PartsLayer* layer = nullptr;
    h->replaceScene(eng::FadeTransition::create(0.5f, sceneInSteps(&layer)));
    h.frames(25); // past half-way, the pictures not here yet
    ASSERT_NE(fade(), nullptr);
    EXPECT_TRUE(ran.empty()) << "a part ran before its pictures came";
    EXPECT_EQ(centreRed(), 0) << "black, the old scene gone, the new one not yet whole";
    // Bounded at 60 frames, and the null test comes first so that a fade which ended early fails
    // the assertion below instead of being dereferenced.
    for (int i = 0; i < 60 && fade() != nullptr && !fade()->inWhole(); ++i) {
        h.frames(1);
    }
    ASSERT_NE(fade(), nullptr) << "the new scene did not fade in: the fade did not wait half-way";
    h.frames(1);
    ASSERT_NE(fade(), nullptr);
    // Still dark just after the new scene became whole: the fade-in starts from black then, and
    // the time spent waiting is not skipped over.
    EXPECT_LT(h.pixel(384, 512).g, 60);
    h.seconds(1);
    ASSERT_FALSE(h->isInTransition());
    EXPECT_EQ(h->runningScene(), layer->parent());
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(decoder->decodeCount(), 3u);
    EXPECT_EQ(h->textures().decodeCount() - decoder->decodeCount(), ownBefore) << "the game thread decoded one";
    EXPECT_TRUE(centreGreen());
}

// Under the black of the fade's middle the old scene is covered whole: it is
// not drawn there, where the build's steps take their frames.
TEST_F(SceneBuildTest, WhileTheFadeHoldsAtBlackTheOldSceneIsNotDrawn) {
    auto later = std::make_unique<testkit::LaterDecoder>(h->pictureBudget(), 40);
    h->setPictureDecoder(std::move(later));
    h->replaceScene(eng::FadeTransition::create(0.5f, sceneInSteps()));
    h.frames(3);
    ASSERT_NE(fade(), nullptr);
    EXPECT_GT(centreRed(), 0);
    EXPECT_EQ(h->renderer().drawCalls(), 2) << "the old scene fading: its sprite, the black over it";
    h.frames(25); // past half-way, the new scene's pictures not here yet
    ASSERT_NE(fade(), nullptr);
    ASSERT_FALSE(fade()->inWhole());
    EXPECT_EQ(h->renderer().drawCalls(), 1) << "only the black";
    const eng::Color4B c = h.pixel(384, 512);
    EXPECT_EQ(c.r + c.g + c.b, 0);
    EXPECT_EQ(c.a, 255);
    h.seconds(2);
    EXPECT_FALSE(h->isInTransition());
    EXPECT_TRUE(centreGreen());
}

TEST_F(SceneBuildTest, ADecoderThatNeverAnswersHoldsTheChangeForAboutTwoSecondsAndOneLine) {
    // A delay too large to run out within the test, so the build can go on only by giving up the
    // wait.
    h->setPictureDecoder(std::make_unique<testkit::LaterDecoder>(h->pictureBudget(), 1 << 30));
    PartsLayer* layer = nullptr;
    h->replaceScene(eng::FadeTransition::create(0.5f, sceneInSteps(&layer)));
    h.seconds(1.5);
    EXPECT_TRUE(ran.empty());
    // Three seconds in all by now: the wait has to end somewhere after the first 1.5 and leave
    // time for the parts and the fade-in.
    h.seconds(1.5);
    ASSERT_FALSE(h->isInTransition());
    EXPECT_EQ(h->runningScene(), layer->parent());
    EXPECT_EQ(layer->children().size(), 3u) << "the build decoded them itself";
    int lines = 0;
    for (const std::string& l : h.logs) {
        lines += l.find("still not decoded") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(lines, 1);
}

TEST_F(SceneBuildTest, APartThatFailsLeavesTheSceneWithoutItsLayerAndTheChangeGoesOn) {
    PartsLayer* layer = nullptr;
    auto scene = sceneInSteps(&layer);
    // Set through the raw pointer before the scene is handed over. The layer is dropped when part
    // 1 fails, so the checks below go through `raw` and leave `layer` alone.
    layer->failAt = 1;
    eng::Scene* raw = scene.get();
    h->replaceScene(eng::FadeTransition::create(0.5f, std::move(scene)));
    h.seconds(0.6);
    ASSERT_FALSE(h->isInTransition());
    EXPECT_EQ(h->runningScene(), raw);
    EXPECT_TRUE(raw->children().empty());
    EXPECT_EQ(ran, (std::vector<int>{0, 1}));
}

TEST_F(SceneBuildTest, AChangeWithoutAFadeOrWithANilFadeShowsTheSceneOnlyWhole) {
    PartsLayer* layer = nullptr;
    // With no fade to spread the parts over, a single frame has to bring the scene up with all
    // three.
    h->replaceScene(sceneInSteps(&layer));
    h.frames(1);
    EXPECT_EQ(h->runningScene(), layer->parent());
    EXPECT_EQ(layer->children().size(), 3u);

    // Points `layer` at the new scene's layer before the change starts, so the later checks are
    // about this one and not the layer already on screen.
    h->replaceScene(eng::FadeTransition::create(0.f, sceneInSteps(&layer)));
    h.frames(1);
    ASSERT_NE(fade(), nullptr) << "a fade of no time still waits for its scene";
    EXPECT_EQ(centreRed(), 0);
    h.frames(10);
    EXPECT_EQ(h->runningScene(), layer->parent());
    EXPECT_EQ(layer->children().size(), 3u);
}

} // namespace
