// The title screen driven through the engine's input in fixed 1/60 s frames:
// its pictures, pulses and press animations, sounds, host calls and the way
// out to the carousel.
#include "app/globals.hpp"
#include "bridge/AdCall_Jni.hpp"
#include "engine/engine.hpp"
#include "scenes/selection/SelectCharacter.hpp"
#include "scenes/title/HelloWorld.hpp"
#include "support/game_session.hpp"
#include "support/headless.hpp"
#include "support/jvm_support.hpp"

#include "support/scene_probe.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

using scene_probe::effects;

using scene_probe::runningLayer;

class TitleTest : public gametest::GameSession {
protected:
    explicit TitleTest(int width = 768, int height = 1024) : game(width, height) {}

    void SetUp() override {
        GameSession::SetUp();
        // The base's own ASSERTs cannot stop this function, so a failure there is checked before a
        // scene is built on it.
        ASSERT_FALSE(HasFatalFailure());
        game->runWithScene(HelloWorld::createScene());
        title = runningLayer<HelloWorld>(game.engine());
        ASSERT_NE(title, nullptr);
    }

    // Game time without drawing: these checks read the scene graph, not pixels.
    void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            game->frame(1.f / 60.f, {.draw = false});
        }
    }
    void press(const eng::Node* node) { game.down(game.toView(node->position())); }

    testkit::HeadlessEngine game;
    // Borrowed from the running scene, and valid only until a fade to the carousel has finished.
    HelloWorld* title = nullptr;
};

// A 9:16 phone: scaleX 0.75, so a factor applied to 1 instead of to the
// layer's scale shows.
class TitleTallTest : public TitleTest {
protected:
    TitleTallTest() : TitleTest(1080, 1920) {}
};

// Listed in the order the layer builds them, with x in design units: the play button at 527 stands
// at 395.25 on the phone. The number of rows is also the expected number of children.
const scene_probe::Placed<HelloWorld> kPictures[] = {
    {"mainscreen_bg.png", &HelloWorld::backgroundSprite, {384, 512}, 0},
    {"mainscreen_charector.png", &HelloWorld::characterSprite, {219.270157f, 347.270599f}, 3},
    {"mainscreen_title.png", &HelloWorld::titleSprite, {384, 808}, 4},
    {"mainscreen_play_btn.png", &HelloWorld::playButton, {527, 227}, 5},
    {"more.png", &HelloWorld::moreButton, {70, 70}, 5},
    {"star.png", &HelloWorld::rateButton, {700, 70}, 5},
};

struct Frame {
    int width, height;
    float scaleX;
};
void PrintTo(const Frame& f, std::ostream* os) {
    *os << f.width << "x" << f.height;
}

// Built on GoogleTest's class and not on TitleTest, so each parameter can create its own engine in
// the test body.
class TitleLayout : public testing::TestWithParam<Frame> {};

TEST_P(TitleLayout, PicturesSitAtTheirDesignPlacesInBuildOrder) {
    const Frame frame = GetParam();
    // No GameSession SetUp runs for this fixture, so the globals are reset by hand. It comes
    // before the engine and the scene, which must not start from what an earlier test in the
    // process left behind.
    resetGameGlobals();
    testkit::HeadlessEngine game(frame.width, frame.height);
    game->runWithScene(HelloWorld::createScene());
    HelloWorld* title = runningLayer<HelloWorld>(game.engine());
    ASSERT_NE(title, nullptr);

    EXPECT_FLOAT_EQ(title->scaleX, frame.scaleX);
    EXPECT_FLOAT_EQ(title->scaleY, 1.f);
    // The visible area is 768 * 0.75 = 576 wide on the phone; the products are exact in float, so
    // plain equality holds.
    EXPECT_EQ(title->visibleSize, eng::Size(768.f * frame.scaleX, 1024.f));

    ASSERT_EQ(title->children().size(), std::size(kPictures));
    scene_probe::expectLayout<HelloWorld>(*title, kPictures, frame.scaleX, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Frames, TitleLayout, testing::Values(Frame{768, 1024, 1.f}, Frame{1080, 1920, 0.75f}),
                         [](const testing::TestParamInfo<Frame>& param) {
                             return std::to_string(param.param.width) + "x" + std::to_string(param.param.height);
                         });

// Title: 2 s up to 1.1 and 2 s back; play: 1 s each way; both for ever.
TEST_F(TitleTallTest, TitleAndPlayPulseForEver) {
    struct Sample {
        int frame;
        double title, play; // factor on the layer's scale
    };
    // The scales change linearly. At frame 210 the title is 90 frames into its 120-frame way back,
    // 1.1 - 0.075 = 1.025, and play is 30 frames into its second return, 1.05. Frame 480 closes
    // two cycles of the title and four of play, which shows that both start over.
    const Sample samples[] = {
        {30, 1.025, 1.05},  {60, 1.05, 1.1}, {90, 1.075, 1.05},  {120, 1.1, 1.0},
        {210, 1.025, 1.05}, {240, 1.0, 1.0}, {270, 1.025, 1.05}, {480, 1.0, 1.0},
    };
    int now = 0;
    for (const Sample& s : samples) {
        // The samples hold frames since the start, so only the difference is run; their numbers
        // have to rise.
        run(s.frame - now);
        now = s.frame;
        SCOPED_TRACE("frame " + std::to_string(s.frame));
        EXPECT_NEAR(title->titleSprite->scaleX(), 0.75 * s.title, 1e-3);
        EXPECT_NEAR(title->titleSprite->scaleY(), s.title, 1e-3);
        EXPECT_NEAR(title->playButton->scaleX(), 0.75 * s.play, 1e-3);
        EXPECT_NEAR(title->playButton->scaleY(), s.play, 1e-3);
    }
    // Nothing else on the title moves.
    EXPECT_FLOAT_EQ(title->moreButton->scaleX(), 0.75f);
    EXPECT_FLOAT_EQ(title->characterSprite->scaleY(), 1.f);
}

// Six 0.1 s steps, played over the pulse and on into the fade.
TEST_F(TitleTallTest, PlaySquashesOverThePulseAndFadesToTheCarousel) {
    // Lets the pulse bring the button to about 1.017 of its scale first. A squash that started
    // from this scale and not from the layer's would reach about 0.534 across, outside the
    // tolerance around 0.525.
    run(10);
    press(title->playButton); // one frame
    EXPECT_TRUE(game->isInTransition());
    EXPECT_EQ(effects(game), Calls{"playEffect Button.mp3"});

    struct Step {
        int frame;
        // Final scales, unlike the factors in the pulse test: 0.525 is 0.7 * 0.75, and y is
        // squashed to 0.7 while x is back at 0.75.
        float x, y;
    };
    const Step steps[] = {{6, 0.525f, 1.f}, {12, 0.75f, 0.7f}, {18, 0.525f, 1.f}, {24, 0.75f, 0.7f}, {27, 0.75f, 0.7f}};
    // The press was frame 1 of the animation, so the first run is 5 frames long and ends at 0.1 s.
    int now = 1;
    for (const Step& s : steps) {
        run(s.frame - now);
        now = s.frame;
        SCOPED_TRACE("frame " + std::to_string(s.frame));
        ASSERT_TRUE(game->isInTransition()); // the old title is still alive
        EXPECT_NEAR(title->playButton->scaleX(), s.x, 1e-3);
        EXPECT_NEAR(title->playButton->scaleY(), s.y, 1e-3);
    }
    // Frame 37 after the press, past the end of the fade; the title pointer is not used from here
    // on.
    run(10);
    ASSERT_NE(runningLayer<SelectCharacter>(game.engine()), nullptr);
    EXPECT_TRUE(jvmtest::calls().empty()) << "play asks the host for nothing";
}

// The corner buttons: their click, a shrink to 0.8 and back in 0.4 s, one
// host call, and no scene change.
TEST_F(TitleTallTest, CornerButtonsShrinkAndCallTheHost) {
    struct Case {
        eng::Sprite* HelloWorld::*button;
        const char* hostMethod;
    };
    for (const Case c :
         {Case{&HelloWorld::moreButton, "OpenMoreGame"}, Case{&HelloWorld::rateButton, "openRateGame"}}) {
        SCOPED_TRACE(c.hostMethod);
        // Both cases share one engine and one host, so the records of the first must go before the
        // second compares whole lists.
        jvmtest::reset();
        game.clearRecords();
        eng::Sprite* button = title->*c.button;

        press(button);
        EXPECT_EQ(jvmtest::calls(), Calls{c.hostMethod});
        EXPECT_EQ(effects(game), Calls{"playEffect Click_1.mp3"});
        run(11); // 0.2 s
        // 0.8 of the layer's scale, 0.8 * 0.75 = 0.6 across. Press and run make 12 frames; the
        // release and the next run add 12 more, for 0.4 s.
        EXPECT_NEAR(button->scaleX(), 0.6, 1e-3);
        EXPECT_NEAR(button->scaleY(), 0.8, 1e-3);
        game.up(game.toView(button->position()));
        run(11); // 0.4 s
        EXPECT_NEAR(button->scaleX(), 0.75, 1e-3);
        EXPECT_NEAR(button->scaleY(), 1.0, 1e-3);
        EXPECT_EQ(button->runningActionCount(), 0u);

        EXPECT_FALSE(game->isInTransition());
        // Compared with the pointer from SetUp, so a freshly built title would fail here too.
        EXPECT_EQ(runningLayer<HelloWorld>(game.engine()), title);
    }
}

// Every button is tested for every touch, play first, so piled-up buttons
// all act, even after play has started the scene change.
TEST_F(TitleTest, OneTouchSetsOffEveryButtonUnderIt) {
    // The order of the expected lists is the order of the tests in the layer: play, more, rate.
    title->moreButton->setPosition(title->playButton->position());
    title->rateButton->setPosition(title->playButton->position());
    press(title->playButton);
    EXPECT_EQ(effects(game), (Calls{"playEffect Button.mp3", "playEffect Click_1.mp3", "playEffect Click_1.mp3"}));
    EXPECT_EQ(jvmtest::calls(), (Calls{"OpenMoreGame", "openRateGame"}));
    EXPECT_TRUE(game->isInTransition());
}

TEST_F(TitleTest, TouchOnNoButtonOnlyLogsWhereItEnded) {
    const eng::Vec2 spot{384, 1000};
    for (const eng::Sprite* b : {title->playButton, title->moreButton, title->rateButton}) {
        ASSERT_FALSE(b->boundingBox().containsPoint(spot)) << "pick a free spot for this art";
    }
    game.down(game.toView({384, 990}));
    game.up(game.toView(spot)); // the line tells where the finger left
    // A search and not an equality: SetUp does not clear the records here, so lines from the build
    // may come before this one.
    EXPECT_TRUE(game.logged("x==>384.000000,y==>1000.000000"));
    EXPECT_TRUE(effects(game).empty());
    EXPECT_TRUE(jvmtest::calls().empty());
    EXPECT_FALSE(game->isInTransition());
}

TEST_F(TitleTest, BackAsksTheHostAndStaysOnTheTitle) {
    game->keyReleased(eng::KeyCode::Back - 1);
    game->keyReleased(eng::KeyCode::Back + 1);
    run(1);
    EXPECT_TRUE(jvmtest::calls().empty()) << "only Back means anything";

    {
        // Captures output around the Back press alone, so a JNI warning found in it belongs to
        // this call.
        jvmtest::OutputCapture out;
        game.back();
        EXPECT_FALSE(jvmtest::hasJniWarning(out.finish()));
    }
    EXPECT_EQ(jvmtest::calls(), Calls{"BackButtonClicked"});
    run(60);
    // A second later the game still runs: Back only tells the host, and ending is left to it.
    EXPECT_FALSE(game->hasEnded());
    EXPECT_EQ(runningLayer<HelloWorld>(game.engine()), title);
    EXPECT_TRUE(effects(game).empty());
}

TEST_F(TitleTest, HostWithoutTheMethodsLeavesButtonsWorking) {
    jvmtest::useHost(jvmtest::kBareHost);
    game.back();
    press(title->moreButton);
    run(30);
    press(title->rateButton);
    EXPECT_TRUE(jvmtest::calls().empty());
    EXPECT_EQ(game.countAudio("playEffect Click_1.mp3"), 2);
    EXPECT_EQ(runningLayer<HelloWorld>(game.engine()), title);
    // One frame after the press the 24-frame shrink is still under way, so a missing host method
    // did not stop the animation.
    EXPECT_NE(title->rateButton->runningActionCount(), 0u);
}

TEST_F(TitleTest, SoundOffPlaysNothingButButtonsStillWork) {
    MUSIC = 0;
    press(title->moreButton);
    press(title->rateButton);
    // Play has to come last, since its fade would swallow the presses on the other two.
    press(title->playButton);
    EXPECT_TRUE(effects(game).empty());
    EXPECT_EQ(jvmtest::calls(), (Calls{"OpenMoreGame", "openRateGame"}));
    EXPECT_TRUE(game->isInTransition());
}

// While the fade runs neither the title nor the carousel hears anything.
TEST_F(TitleTest, FadeToTheCarouselSwallowsInput) {
    // Both points are worked out before the fade starts, so the loop needs nothing from the title.
    // The first tap and five rounds of five frames make 27, still inside the fade.
    const eng::Vec2 play = game.toView(title->playButton->position());
    const eng::Vec2 more = game.toView(title->moreButton->position());
    game.tap(play);
    for (int i = 0; i < 5; ++i) {
        game.tap(play);
        game.tap(more);
        game.back();
    }
    ASSERT_TRUE(game->isInTransition());
    EXPECT_EQ(effects(game), Calls{"playEffect Button.mp3"});
    EXPECT_TRUE(jvmtest::calls().empty());

    run(30);
    auto* carousel = runningLayer<SelectCharacter>(game.engine());
    ASSERT_NE(carousel, nullptr);
    EXPECT_EQ(carousel->carouselIndex, 0);
    // Still one sound after the carousel has come up: the swallowed taps were dropped, not kept
    // for the new scene.
    EXPECT_EQ(effects(game), Calls{"playEffect Button.mp3"});
}

} // namespace
