// The category panel's two pages, the touch-began tests and the finish.
#include "studio_test.hpp"

#include <iterator>

namespace studiotest {
namespace {

constexpr float kRows[5] = {746, 626, 507, 383, 260};

eng::Sprite* page1(const DressUpScene* s, int row) {
    eng::Sprite* b[] = {s->hairButton, s->dressButton, s->coatButton, s->topBottomButton, s->capButton};
    return b[row];
}
eng::Sprite* page2(const DressUpScene* s, int row) {
    eng::Sprite* b[] = {s->necklaceButton, s->earringButton, s->bagButton, s->bottomButton, s->shoesButton};
    return b[row];
}

struct PanelState {
    float page1X, page2X;
    int upOpacity, downOpacity;
};

void expectPanel(const DressUpScene* s, PanelState want) {
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        EXPECT_NEAR(page1(s, row)->position().x, want.page1X * s->scaleX, 1e-3);
        EXPECT_NEAR(page1(s, row)->position().y, kRows[row] * s->scaleY, 1e-3);
        EXPECT_NEAR(page2(s, row)->position().x, want.page2X * s->scaleX, 1e-3);
        EXPECT_NEAR(page2(s, row)->position().y, kRows[row] * s->scaleY, 1e-3);
    }
    EXPECT_EQ(s->upButton->opacity(), want.upOpacity);
    EXPECT_EQ(s->downButton->opacity(), want.downOpacity);
    // The page buttons themselves never move.
    EXPECT_NEAR(s->downButton->position().x, 689 * s->scaleX, 1e-3);
    EXPECT_NEAR(s->downButton->position().y, 167, 1e-3);
    EXPECT_NEAR(s->upButton->position().x, 689 * s->scaleX, 1e-3);
    EXPECT_NEAR(s->upButton->position().y, 842, 1e-3);
}

class PagingTest : public StudioTest, public testing::WithParamInterface<Frame> {
protected:
    PagingTest() : StudioTest(GetParam().width, GetParam().height) {}
};

// Every touch on a page button pops it and logs the page it counted to;
// only a real turn moves buttons and plays the tool sound.
TEST_P(PagingTest, TurnsBothWaysAndTheNoOpTouches) {
    openStudio();
    expectPanel(studio, {690, -690, 51, 255});

    struct Step {
        const char* touch; // "down" or "up"
        const char* log;
        bool turns;
        int page;
        PanelState after;
    };
    const Step steps[] = {
        {"up", "Next : 0", false, 1, {690, -690, 51, 255}},    {"down", "Next : 2", true, 2, {-690, 690, 255, 100}},
        {"down", "Next : 3", false, 2, {-690, 690, 255, 100}}, {"up", "Next : 1", true, 1, {690, 1500, 100, 255}},
        {"up", "Next : 0", false, 1, {690, 1500, 100, 255}},   {"down", "Next : 2", true, 2, {-690, 690, 255, 100}},
        {"up", "Next : 1", true, 1, {690, 1500, 100, 255}},
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "step " << ++n << " " << s.touch);
        game.clearRecords();
        eng::Sprite* button = std::string(s.touch) == "down" ? studio->downButton : studio->upButton;
        pressNode(button);
        EXPECT_EQ(studio->panelPage, s.page);
        ASSERT_FALSE(game.logs.empty());
        EXPECT_EQ(game.logs.front(), s.log);
        EXPECT_EQ(game.audioEvents, s.turns ? Lines{"playEffect Tap_Sound.mp3"} : Lines{});
        EXPECT_NE(button->runningActionCount(), 0u) << "pops also when the page stays";
        expectPanel(studio, s.after);
        game.up(viewOf(button));
    }
    game.seconds(0.45);
    EXPECT_NEAR(studio->downButton->scaleX(), studio->scaleX, 1e-5);
    EXPECT_NEAR(studio->upButton->scaleY(), studio->scaleY, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Frames, PagingTest, testing::Values(Frame{768, 1024, 1.f}, Frame{1080, 1920, 0.75f}),
                         [](const auto& p) { return frameName(p.param); });

using PanelTest = StudioTest;

// Page 2 reached the way a player does, then its buttons work where page 1
// stood; the page 1 buttons, gone left, are out of reach.
TEST_F(PanelTest, PageTwoButtonsTakeThePanelRows) {
    openStudio();
    const eng::Vec2 hairSpot = viewOf(studio->hairButton);
    toPage2();
    game.tap(hairSpot);
    EXPECT_EQ(studio->necklaceIndex, 2);
    EXPECT_TRUE(studio->necklaceLayer->isVisible());
    EXPECT_EQ(studio->hairIndex, 1);
}

TEST_F(PanelTest, SoundOffPagesSilentlyButStillPopsAndLogs) {
    MUSIC = 0;
    openStudio();
    toPage2();
    tapNode(studio->upButton);
    EXPECT_TRUE(game.audioEvents.empty());
    EXPECT_TRUE(game.logged("Next : 2"));
    EXPECT_TRUE(game.logged("Next : 1"));
    expectPanel(studio, {690, 1500, 100, 255});
}

// The touch-began tests run in order and none stops the next.
TEST_F(PanelTest, OverlappingPageButtonsBothAct) {
    openStudio();
    const eng::Vec2 upAt = studio->upButton->position();
    studio->upButton->setPosition(studio->downButton->position());
    pressNode(studio->downButton);
    studio->upButton->setPosition(upAt);
    // Down turned to page 2, then up turned straight back.
    EXPECT_EQ(studio->panelPage, 1);
    EXPECT_EQ(game.logs, (Lines{"Next : 2", "Next : 1"}));
    EXPECT_EQ(game.countAudio("playEffect Tap_Sound.mp3"), 2);
    expectPanel(studio, {690, 1500, 100, 255});
}

// Every touch is claimed, so its end reaches the category tests.
TEST_F(PanelTest, TouchesOnNothingAreClaimed) {
    openStudio();
    eng::Touch t(0, game.toView({300, 300}));
    EXPECT_TRUE(studio->onTouchBegan(t));
    EXPECT_EQ(studio->touchLocation, eng::Vec2(300, 300));
}

// Notes where the finish button stood when the host was asked for the ad,
// by standing in for RecordingHost's interstitial hook while it lives.
class AdWatch {
public:
    explicit AdWatch(const DressUpScene* studio) {
        watched() = studio;
        seenAt() = {-1, -1};
        hook(&AdWatch::note);
    }
    ~AdWatch() {
        hook(&jvmtest::hostNoteInterstitial);
        watched() = nullptr;
    }
    static eng::Vec2& seenAt() {
        static eng::Vec2 at;
        return at;
    }

private:
    static const DressUpScene*& watched() {
        static const DressUpScene* s = nullptr;
        return s;
    }
    static void JNICALL note(JNIEnv*, jclass) {
        if (watched() != nullptr) {
            seenAt() = watched()->doneButton->position();
        }
    }
    static void hook(void (*fn)(JNIEnv*, jclass)) {
        JNIEnv* env = jvmtest::ensureJvm();
        ASSERT_NE(env, nullptr);
        jclass host = env->FindClass(jvmtest::kRecordingHost);
        ASSERT_NE(host, nullptr);
        JNINativeMethod m{const_cast<char*>("noteInterstitial"), const_cast<char*>("()V"), reinterpret_cast<void*>(fn)};
        EXPECT_EQ(env->RegisterNatives(host, &m, 1), JNI_OK);
        env->DeleteLocalRef(host);
    }
};

// The finish: the ad first, then every control of the look far away and
// photo and share on screen; the character and the menu stay.
class FinishTest : public StudioTest, public testing::WithParamInterface<Frame> {
protected:
    FinishTest() : StudioTest(GetParam().width, GetParam().height) {}
};

TEST_P(FinishTest, AsksForTheAdThenClearsThePanel) {
    openStudio();
    toPage2(); // the finish takes both pages away, wherever they are
    game.clearRecords();
    const eng::Vec2 hairAt = studio->hairLayer->position();
    const eng::Vec2 doneAt = studio->doneButton->position();
    {
        AdWatch watch(studio);
        finish();
        EXPECT_EQ(AdWatch::seenAt(), doneAt) << "the host is asked before anything moves";
    }
    EXPECT_EQ(jvmtest::calls(), Lines{"showInterstitial"});
    EXPECT_EQ(game.audioEvents, Lines{"playEffect Click_2.mp3"});
    const eng::Vec2 away{50000 * studio->scaleX, 50000 * studio->scaleY};
    const eng::Sprite* gone[] = {
        studio->hairButton,     studio->dressButton,   studio->coatButton, studio->topBottomButton, studio->capButton,
        studio->necklaceButton, studio->earringButton, studio->bagButton,  studio->bottomButton,    studio->shoesButton,
        studio->panelSprite,    studio->doneButton,    studio->downButton, studio->upButton};
    for (const eng::Sprite* s : gone) {
        EXPECT_EQ(s->position(), away) << s->fileName();
    }
    EXPECT_NEAR(studio->cameraButton->position().x, 700 * studio->scaleX, 1e-3);
    EXPECT_NEAR(studio->cameraButton->position().y, 800, 1e-3);
    EXPECT_NEAR(studio->shareButton->position().x, 700 * studio->scaleX, 1e-3);
    EXPECT_NEAR(studio->shareButton->position().y, 680, 1e-3);
    EXPECT_TRUE(studio->cameraButton->isVisible());
    EXPECT_TRUE(studio->shareButton->isVisible());
    EXPECT_NE(studio->doneButton->runningActionCount(), 0u) << "the finish button pops on its way out";
    // What the finish leaves alone.
    EXPECT_EQ(studio->hairLayer->position(), hairAt);
    EXPECT_TRUE(studio->toolMenu->isVisible());
    EXPECT_EQ(studio->panelPage, 2);

    // Photo and share now work, the finish not again.
    jvmtest::reset();
    game.clearRecords();
    tapDesign({68 * studio->scaleX, 60});
    EXPECT_TRUE(jvmtest::calls().empty());
    EXPECT_TRUE(game.audioEvents.empty());
}

INSTANTIATE_TEST_SUITE_P(Frames, FinishTest, testing::Values(Frame{768, 1024, 1.f}, Frame{1080, 1920, 0.75f}),
                         [](const auto& p) { return frameName(p.param); });

TEST_F(PanelTest, FinishWithoutAnAdInTheHostGoesOn) {
    jvmtest::useHost(jvmtest::kBareHost);
    openStudio();
    finish();
    EXPECT_TRUE(jvmtest::calls().empty());
    EXPECT_NEAR(studio->cameraButton->position().x, 700, 1e-3);
    EXPECT_EQ(studio->doneButton->position(), eng::Vec2(50000, 50000));
}

} // namespace
} // namespace studiotest
