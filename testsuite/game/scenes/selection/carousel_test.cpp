// The character carousel driven through the engine's input in fixed 1/60 s
// frames: its layout, the slides and their pause, the step buttons' fading,
// the picks with their host call, and the ways out.
#include "app/globals.hpp"
#include "bridge/AdCall_Jni.hpp"
#include "engine/action.hpp"
#include "engine/engine.hpp"
#include "scenes/dressup/DressUpScene.hpp"
#include "scenes/selection/SelectCharacter.hpp"
#include "scenes/title/HelloWorld.hpp"
#include "support/game_session.hpp"
#include "support/headless.hpp"
#include "support/jvm_support.hpp"

#include "support/scene_probe.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

using scene_probe::effects;

using scene_probe::runningLayer;

struct Frame {
    int width, height;
    // The view is 1024 design units tall whatever its pixels, so 1080x1920 is 1024 * 1080 / 1920 =
    // 576 units wide, and 576 / 768 gives 0.75. Heights keep the scale 1, which is why the tests
    // multiply only x by this.
    float scaleX;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Frame.
// Without it a failing parametrised test prints the raw bytes of the struct.
void PrintTo(const Frame& f, std::ostream* os) {
    *os << f.width << "x" << f.height;
}
const Frame kSquare{768, 1024, 1.f};   // 3:4 tablet
const Frame kPhone{1080, 1920, 0.75f}; // 9:16 phone

// The result becomes part of the test's name, so it must hold only letters, digits and underscores
// and differ for each frame: kPhone gives 1080x1920.
std::string frameName(const testing::TestParamInfo<Frame>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

class CarouselTest : public gametest::GameSession {
protected:
    explicit CarouselTest(Frame onFrame = kSquare) : frame(onFrame), game(onFrame.width, onFrame.height) {}

    void SetUp() override {
        GameSession::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function alone, so its failure
        // has to be asked for here. A fatal failure in SetUp makes GoogleTest skip the test body,
        // which lets the tests use carousel without a null check.
        ASSERT_FALSE(HasFatalFailure());
        game->runWithScene(SelectCharacter::createScene());
        carousel = runningLayer<SelectCharacter>(game.engine());
        ASSERT_NE(carousel, nullptr);
        // Drops what the build recorded, so tests can compare the whole list of sounds or logs
        // with what their own input caused.
        game.clearRecords();
    }

    // Game time without drawing: these checks read the scene graph, not pixels.
    void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            game->frame(1.f / 60.f, {.draw = false});
        }
    }
    // Touch down with no release, at the cost of one frame. The buttons act on the touch down, so
    // most effects can be checked right after this; a test that counts frames has to count this
    // one too.
    void press(const eng::Node* node) { game.down(game.toView(node->position())); }
    void tapNode(const eng::Node* node) { game.tap(game.toView(node->position())); }
    // A step button, then the whole slide.
    void slide(const eng::Node* button) {
        // The tap takes two frames, down and up, so 62 pass in all against the slide's 60. With
        // fewer than 58 in the run below the listeners would still be paused and the next press
        // would be lost.
        tapNode(button);
        run(60);
    }
    std::vector<float> characterXs() const {
        return {carousel->character1Sprite->position().x, carousel->character2Sprite->position().x,
                carousel->character3Sprite->position().x};
    }

    Frame frame;
    testkit::HeadlessEngine game;
    // Not owned: it points into the running scene. Once a fade has ended, tests ask runningLayer
    // for the new layer and leave this pointer alone.
    SelectCharacter* carousel = nullptr;
};

// CarouselTest already brings in testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second copy of that base. GetParam is static, which is why the
// constructor below can call it for its first base.
class CarouselOnFrame : public CarouselTest, public testing::WithParamInterface<Frame> {
protected:
    CarouselOnFrame() : CarouselTest(GetParam()) {}
};

// Positions are in design units, with x still to be multiplied by the frame's scaleX. Characters 2
// and 3 both wait at 1152 = 384 + 768, one design width right of the centre, which is 864 on the
// phone. The length of the table is also the expected number of children, so a picture added to
// the layer needs a row here.
const scene_probe::Placed<SelectCharacter> kPictures[] = {
    {"select_character_bg.png", &SelectCharacter::backgroundSprite, {384, 512}, 0, 255},
    {"back.png", &SelectCharacter::backButton, {70, 835}, 0, 255},
    {"select_character_titl.png", &SelectCharacter::titleSprite, {384, 896}, 0, 255},
    {"table.png", &SelectCharacter::tableSprite, {384, 72}, 5, 255},
    {"main.png", &SelectCharacter::character1Sprite, {384, 418}, 3, 255},
    {"black.png", &SelectCharacter::character2Sprite, {1152, 418}, 2, 255},
    {"white.png", &SelectCharacter::character3Sprite, {1152, 418}, 2, 255},
    {"next_btn.png", &SelectCharacter::nextButton, {690, 295}, 2, 255},
    {"prev_btn.png", &SelectCharacter::prevButton, {80, 295}, 2, 100},
};

TEST_P(CarouselOnFrame, BuildPlacesNinePicturesWithTheFirstCharacterCentred) {
    EXPECT_EQ(carousel->carouselIndex, 0);
    EXPECT_FLOAT_EQ(carousel->scaleX, frame.scaleX);
    EXPECT_FLOAT_EQ(carousel->scaleY, 1.f);
    ASSERT_EQ(carousel->children().size(), std::size(kPictures));
    scene_probe::expectLayout<SelectCharacter>(*carousel, kPictures, frame.scaleX, 1e-3f);
    // Two seconds, twice the length of a slide: one started by the build would be over and would
    // have moved characters 2 and 3 from 1152 to 1408.
    run(120);
    EXPECT_EQ(characterXs(), (std::vector<float>{384 * frame.scaleX, 1152 * frame.scaleX, 1152 * frame.scaleX}))
        << "no slide runs at the build";
}

// Walks the row to both ends and past them. Each tap slides (with its
// sound and pause) even when the index is already at an end.
TEST_P(CarouselOnFrame, StepsKeepTheIndexInRangeAndSendCharactersToTheirPlaces) {
    enum Button { Prev, Next };
    struct Step {
        Button button;
        int index;
        int prevOpacity, nextOpacity;
        float x1, x2, x3; // design x of the three characters
    };
    // Characters before the index stand at 384 - 1024 = -640, the one at the index at 384, those
    // after it at 384 + 1024 = 1408. The first row therefore moves characters 2 and 3 although the
    // index stays 0. A button is at 150 when its end is reached and at 255 otherwise. Each row
    // starts from the state the row before it left, so their order matters.
    const Step steps[] = {
        {Prev, 0, 150, 255, 384, 1408, 1408}, // from the build: 100 -> 150
        {Next, 1, 255, 255, -640, 384, 1408}, //
        {Next, 2, 255, 150, -640, -640, 384}, //
        {Next, 2, 255, 150, -640, -640, 384}, // past the end
        {Prev, 1, 255, 255, -640, 384, 1408}, //
        {Prev, 0, 150, 255, 384, 1408, 1408}, //
        {Prev, 0, 150, 255, 384, 1408, 1408}, // past the start
        {Next, 1, 255, 255, -640, 384, 1408}, //
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("step " + std::to_string(n++));
        game.clearRecords();
        eng::Sprite* button = s.button == Next ? carousel->nextButton : carousel->prevButton;
        press(button);
        // Index, opacities, sound and pause all change within the frame of the touch down; only
        // the positions take time.
        EXPECT_EQ(carousel->carouselIndex, s.index);
        EXPECT_EQ(carousel->prevButton->opacity(), s.prevOpacity);
        EXPECT_EQ(carousel->nextButton->opacity(), s.nextOpacity);
        EXPECT_EQ(effects(game), Calls{"playEffect Button.mp3"});
        EXPECT_TRUE(carousel->listenersPaused());
        run(11); // the pop's peak at 0.2 s
        // The pop multiplies the layer's scale: on the phone the peak is 1.1 * 0.75 = 0.825 across
        // and 1.1 upright.
        EXPECT_NEAR(button->scaleX(), 1.1 * frame.scaleX, 1e-3);
        EXPECT_NEAR(button->scaleY(), 1.1, 1e-3);

        // The release falls into the pause. Press, 11 frames, release and the 50 below make 63
        // frames, three past the slide's 60, so the next row's press is heard.
        game.up(game.toView(button->position()));
        run(50); // 1.0 s: slide over, listeners back
        EXPECT_FALSE(carousel->listenersPaused());
        const std::vector<float> want{s.x1 * frame.scaleX, s.x2 * frame.scaleX, s.x3 * frame.scaleX};
        const std::vector<float> got = characterXs();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(got[i], want[i], 1e-3) << "character " << i + 1;
        }
        for (const eng::Sprite* c :
             {carousel->character1Sprite, carousel->character2Sprite, carousel->character3Sprite}) {
            EXPECT_NEAR(c->position().y, 418.f, 1e-3);
        }
        EXPECT_FLOAT_EQ(button->scaleX(), frame.scaleX);
        EXPECT_TRUE(jvmtest::calls().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, CarouselOnFrame, testing::Values(kSquare, kPhone), frameName);

class CarouselPhoneTest : public CarouselTest {
protected:
    CarouselPhoneTest() : CarouselTest(kPhone) {}
};

// The slide eases out with an overshoot over exactly one second.
TEST_F(CarouselPhoneTest, SlideOvershootsAndSettlesInOneSecond) {
    // On the phone character 2 travels from 864 to 288, a distance of -576. Going more than 10
    // below the target needs the curve to rise above 1 + 10 / 576, about 1.017.
    const float from = 1152 * 0.75f, to = 384 * 0.75f;
    press(carousel->nextButton);
    float lowest = from;
    // The press has already played frame 1, so each pass checks frame k before running the next.
    // The last pass checks frame 59 and then plays frame 60, where the final position must be
    // exact and the action gone.
    for (int k = 1; k < 60; ++k) {
        const float want = from + (to - from) * eng::EaseBackOut::curve(static_cast<float>(k) / 60.f);
        EXPECT_NEAR(carousel->character2Sprite->position().x, want, 0.05) << "frame " << k;
        lowest = std::min(lowest, carousel->character2Sprite->position().x);
        run(1);
    }
    EXPECT_LT(lowest, to - 10.f) << "an ease-back-out overshoots";
    EXPECT_FLOAT_EQ(carousel->character2Sprite->position().x, to);
    EXPECT_EQ(carousel->character2Sprite->runningActionCount(), 0u);
}

// The listeners sleep for exactly the slide's second: taps and Back are lost.
TEST_F(CarouselTest, InputDuringASlideIsLost) {
    // Frames are counted from this press: the release is 2, the run ends at 20, three taps of two
    // frames and one Back bring it to 27. The run to frame 59 below subtracts that 27, so any
    // input added here must be added there as well.
    press(carousel->nextButton); // frame 1
    game.up(game.toView(carousel->nextButton->position()));
    run(18);
    game.clearRecords();
    tapNode(carousel->nextButton);
    tapNode(carousel->prevButton);
    game.back();
    // Aimed at where the sprite is at this moment of its slide, so the tap is lost to the pause
    // and not for missing its target.
    tapNode(carousel->character2Sprite);
    EXPECT_EQ(carousel->carouselIndex, 1);
    EXPECT_TRUE(effects(game).empty());
    EXPECT_TRUE(game.logs.empty()) << "a lost tap logs nothing either";
    EXPECT_TRUE(jvmtest::calls().empty());
    EXPECT_FALSE(game->isInTransition());
    EXPECT_FALSE(game->hasPendingScene());

    run(59 - 27); // frame 59
    EXPECT_TRUE(carousel->listenersPaused());
    run(1); // frame 60: one second
    EXPECT_FALSE(carousel->listenersPaused());
    press(carousel->nextButton);
    EXPECT_EQ(carousel->carouselIndex, 2);
}

// Two buttons under one finger: next is tested before previous.
TEST_F(CarouselTest, OneTouchSetsOffEveryButtonUnderItInOrder) {
    // From index 0 the order shows in the result: next then previous goes 0, 1, 0, while previous
    // then next would stay at 0 and end at 1. The pause set by the first button does not keep the
    // same touch from the second.
    carousel->prevButton->setPosition(carousel->nextButton->position());
    press(carousel->nextButton);
    EXPECT_EQ(carousel->carouselIndex, 0) << "next to 1, then previous back to 0";
    EXPECT_EQ(game.countAudio("playEffect Button.mp3"), 2);
    EXPECT_EQ(carousel->prevButton->opacity(), 150);
    EXPECT_EQ(carousel->nextButton->opacity(), 255);
    // Two slides were started for character 1, first towards -640 and then back to 384; the later
    // one has the last word.
    run(66);
    EXPECT_FLOAT_EQ(carousel->character1Sprite->position().x, 384);
}

TEST_F(CarouselTest, TouchOnNoButtonOnlyLogsWhereItEnded) {
    const eng::Vec2 spot{600, 1000};
    for (const eng::Sprite* b : {carousel->backButton, carousel->nextButton, carousel->prevButton,
                                 carousel->character1Sprite, carousel->character2Sprite, carousel->character3Sprite}) {
        // Guards the test itself: if a picture grows over the spot, this fails with a hint before
        // the touch gives misleading results.
        ASSERT_FALSE(b->boundingBox().containsPoint(spot)) << "pick a free spot for this art";
    }
    game.tap(game.toView(spot));
    // Compares the whole log, so it also shows that the touch down writes no line.
    EXPECT_EQ(game.logs, Calls{"x==>600.000000,y==>1000.000000"});
    EXPECT_TRUE(effects(game).empty());
    EXPECT_TRUE(jvmtest::calls().empty());
    EXPECT_FALSE(carousel->listenersPaused());
    EXPECT_FALSE(game->isInTransition());
}

TEST_F(CarouselTest, BackButtonClicksPopsAndFadesToTheTitle) {
    press(carousel->backButton);
    EXPECT_EQ(effects(game), Calls{"playEffect Button.mp3"});
    EXPECT_TRUE(game->isInTransition());
    run(11);
    EXPECT_NEAR(carousel->backButton->scaleX(), 1.1, 1e-3); // the pop plays on in the fade
    run(20);
    EXPECT_NE(runningLayer<HelloWorld>(game.engine()), nullptr);
    EXPECT_TRUE(jvmtest::calls().empty());
}

TEST_F(CarouselTest, BackKeyFadesToTheTitleSilently) {
    // A neighbouring key code must do nothing; the frame after it gives a wrongly started
    // transition the chance to show.
    game->keyReleased(eng::KeyCode::Back + 1);
    run(1);
    EXPECT_FALSE(game->isInTransition()) << "only Back leaves";

    game.back();
    EXPECT_TRUE(game->isInTransition());
    run(30);
    EXPECT_NE(runningLayer<HelloWorld>(game.engine()), nullptr);
    EXPECT_TRUE(effects(game).empty());
    EXPECT_TRUE(jvmtest::calls().empty());
}

// A pick: the ad first, then the sound, the pop, all three flags, the studio.
class CarouselPick : public CarouselTest, public testing::WithParamInterface<int> {};

// The earlier slides bring the wanted character to the centre, so the press lands at 384 for each
// index.
TEST_P(CarouselPick, CentredCharacterIsPickedAfterTheAd) {
    const int index = GetParam();
    for (int i = 0; i < index; ++i) {
        slide(carousel->nextButton);
    }
    // Leftovers of an earlier pick (or of anything): the pick must write all three.
    SELECTED_CHAR_1 = SELECTED_CHAR_2 = SELECTED_CHAR_3 = 7;
    jvmtest::reset();
    game.clearRecords();

    eng::Sprite* const characters[3] = {carousel->character1Sprite, carousel->character2Sprite,
                                        carousel->character3Sprite};
    eng::Sprite* chosen = characters[index];
    press(chosen);

    EXPECT_EQ(jvmtest::calls(), Calls{"showInterstitial"});
    EXPECT_EQ(jvmtest::flagsAtInterstitial(), (std::vector<int>{7, 7, 7})) << "the ad comes before the pick counts";
    EXPECT_EQ(SELECTED_CHAR_1, index == 0 ? 1 : 0);
    EXPECT_EQ(SELECTED_CHAR_2, index == 1 ? 1 : 0);
    EXPECT_EQ(SELECTED_CHAR_3, index == 2 ? 1 : 0);
    EXPECT_EQ(effects(game), Calls{"playEffect Button.mp3"});
    ASSERT_TRUE(game->isInTransition());
    run(11);
    // Twelve frames after the press, the peak of the pop. It has to be read before the run below,
    // which takes the count to 32 and ends the fade along with this scene.
    EXPECT_NEAR(chosen->scaleX(), 1.1, 1e-3);

    // Only the centred character was in reach.
    for (eng::Sprite* c : characters) {
        if (c != chosen) {
            EXPECT_FLOAT_EQ(c->scaleX(), 1.f);
        }
    }
    run(20);
    EXPECT_NE(runningLayer<DressUpScene>(game.engine()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(EachCharacter, CarouselPick, testing::Values(0, 1, 2),
                         [](const testing::TestParamInfo<int>& param) {
                             return "character" + std::to_string(param.param + 1);
                         });

TEST_F(CarouselTest, PickWithoutAnAdStillOpensTheStudio) {
    // This host lacks the methods the game calls, so no call is recorded, yet the flags and the
    // scene change must come out as usual.
    jvmtest::useHost(jvmtest::kBareHost);
    slide(carousel->nextButton);
    press(carousel->character2Sprite);
    EXPECT_TRUE(jvmtest::calls().empty());
    EXPECT_EQ((std::vector<int>{SELECTED_CHAR_1, SELECTED_CHAR_2, SELECTED_CHAR_3}), (std::vector<int>{0, 1, 0}));
    run(30);
    EXPECT_NE(runningLayer<DressUpScene>(game.engine()), nullptr);
}

TEST_F(CarouselTest, SoundOffSlidesAndPicksSilently) {
    // MUSIC also silences the button effects. The slide there and back returns character 1 to the
    // centre for the pick, and the ad is still asked for.
    MUSIC = 0;
    slide(carousel->nextButton);
    slide(carousel->prevButton);
    EXPECT_EQ(carousel->prevButton->opacity(), 150);
    press(carousel->character1Sprite);
    EXPECT_EQ(jvmtest::calls(), Calls{"showInterstitial"});
    EXPECT_EQ(SELECTED_CHAR_1, 1);
    EXPECT_TRUE(effects(game).empty());
}

// Once a pick has started the fade, nothing reaches either scene.
TEST_F(CarouselTest, FadeToTheStudioSwallowsInput) {
    press(carousel->character1Sprite);
    game.up(game.toView(carousel->character1Sprite->position()));
    // Press and release are two frames and each round is five, so the last input lands on frame 27
    // with the fade still running. The 5 frames after the loop reach 32, when the studio is in
    // place.
    for (int i = 0; i < 5; ++i) {
        tapNode(carousel->character1Sprite);
        tapNode(carousel->backButton);
        game.back();
    }
    EXPECT_EQ(jvmtest::calls(), Calls{"showInterstitial"});
    EXPECT_EQ(game.countAudio("playEffect Button.mp3"), 1);
    run(5);
    EXPECT_NE(runningLayer<DressUpScene>(game.engine()), nullptr);
}

} // namespace
