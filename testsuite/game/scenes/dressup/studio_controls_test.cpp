// The tool menu (sound switch, home, restart), Back, moving a finger, and a
// whole visit with the sound off.
#include "studio_test.hpp"

#include "scenes/selection/SelectCharacter.hpp"
#include "scenes/title/HelloWorld.hpp"

namespace studiotest {
namespace {

using ControlsTest = StudioTest;

// The item acts on MUSIC and the audio engine together. Off gives MUSIC 0, paused music and
// effects volume 0; on gives MUSIC 1, resumed music and volume 5.
TEST_F(ControlsTest, SoundItemSwitchesOffAndOnAgain) {
    // Music has to be playing first, or the paused and resumed checks below would prove nothing.
    game->audio().playBackgroundMusic("BG.mp3", true);
    openStudio();

    tapNode(studio->musicItem);
    // The list is compared whole and in order: the tap sound comes before the volume drops to 0.
    EXPECT_EQ(game.audioEvents, (Lines{"playEffect Tap_Sound.mp3", "pauseMusic", "effectsVolume 0.0"}));
    EXPECT_EQ(MUSIC, 0);
    // The two pictures swap places: the normal one shows the present state, the selected one the
    // state a press leads to.
    EXPECT_EQ(studio->musicItem->normalImage()->fileName(), "music_off.png");
    EXPECT_EQ(studio->musicItem->selectedImage()->fileName(), "music_on.png");
    EXPECT_FALSE(game->audio().isBackgroundMusicPlaying());
    EXPECT_TRUE(game.logs.empty()) << "the menu took the touch; the layer never saw it";

    game.clearRecords();
    tapNode(studio->musicItem);
    EXPECT_EQ(game.audioEvents, (Lines{"resumeMusic", "effectsVolume 5.0"})) << "no tap sound switching on";
    EXPECT_EQ(MUSIC, 1);
    EXPECT_EQ(studio->musicItem->normalImage()->fileName(), "music_on.png");
    EXPECT_TRUE(game->audio().isBackgroundMusicPlaying());
    EXPECT_EQ(game.countAudio("playMusic BG.mp3 loop"), 0) << "resumed, never restarted";
}

// Only exactly 0 counts as off; anything else switches off.
TEST_F(ControlsTest, SoundItemTreatsAnyNonZeroAsOn) {
    openStudio();
    // Set after the build, so the tap itself must read the variable. A test for exactly 1 would
    // take 7 as off and switch on instead.
    MUSIC = 7;
    tapNode(studio->musicItem);
    EXPECT_EQ(MUSIC, 0);
    EXPECT_EQ(studio->musicItem->normalImage()->fileName(), "music_off.png");
}

TEST_F(ControlsTest, HomeGoesToTheTitleWithATap) {
    openStudio();
    tapNode(studio->homeItem);
    EXPECT_EQ(game.audioEvents, Lines{"playEffect Tap_Sound.mp3"});
    EXPECT_TRUE(game->isInTransition());
    game.seconds(0.6);
    EXPECT_NE(runningLayer<HelloWorld>(game.engine()), nullptr);
    EXPECT_TRUE(jvmtest::calls().empty());
}

// Restart: same character, every counter, page and button afresh.
TEST_F(ControlsTest, RestartBuildsAFreshStudioForTheSameCharacter) {
    // Set before opening, because the build picks the body picture from it.
    SELECTED_CHAR_2 = 1;
    openStudio();
    // Kept for comparing addresses and not read through after the restart.
    DressUpScene* old = studio;
    // Each step moves something off its starting value, such as hair from 1 to 2, so the values
    // checked later must come from a new build.
    tapNode(studio->hairButton);
    tapNode(studio->coatButton);
    toPage2();
    tapNode(studio->bagButton);
    finish();
    game.seconds(0.5);
    game.clearRecords();

    tapNode(studio->restartItem);
    game.seconds(0.6);
    // The tap, then the new studio's build bringing the sound in line.
    EXPECT_EQ(game.audioEvents, (Lines{"playEffect Tap_Sound.mp3", "resumeMusic", "effectsVolume 5.0"}));
    // The member still names the replaced layer, so it has to be fetched again before any use.
    studio = runningLayer<DressUpScene>(game.engine());
    ASSERT_NE(studio, nullptr);
    EXPECT_NE(studio, old);
    EXPECT_EQ(studio->bodySprite->fileName(), "dressup_black.png");
    EXPECT_EQ(studio->hairLayer->fileName(), "dressup_hair_01.png");
    EXPECT_EQ(studio->bagLayer->fileName(), "dressup_bag_01.png");
    EXPECT_TRUE(studio->dressLayer->isVisible());
    EXPECT_FALSE(studio->coatLayer->isVisible());
    EXPECT_EQ(studio->hairIndex, 1);
    EXPECT_EQ(studio->bagIndex, 1);
    // Cap starts at 0, unlike hair and bag, because none is worn until the first tap shows
    // dressup_cap_01.png.
    EXPECT_EQ(studio->capIndex, 0);
    EXPECT_EQ(studio->panelPage, 1);
    // 51 marks a fresh panel: turning from page 2 back to page 1 leaves this button at 100.
    EXPECT_EQ(studio->upButton->opacity(), 51);
    // The finish is undone.
    EXPECT_NEAR(studio->hairButton->position().x, 690, 1e-3);
    // Likewise -690 is the built position; paging back would have left the necklace at 1500.
    EXPECT_NEAR(studio->necklaceButton->position().x, -690, 1e-3);
    EXPECT_NEAR(studio->doneButton->position().x, 68, 1e-3);
    EXPECT_NEAR(studio->panelSprite->position().x, 685.503662, 1e-3);
    // Photo and share wait far off screen until a finish brings them to x 700.
    EXPECT_EQ(studio->cameraButton->position(), eng::Vec2(50000, 50000));
    EXPECT_EQ(studio->shareButton->position(), eng::Vec2(50000, 50000));
    EXPECT_EQ(SELECTED_CHAR_2, 1);

    // A second restart shows the same character again.
    tapNode(studio->restartItem);
    game.seconds(0.6);
    studio = runningLayer<DressUpScene>(game.engine());
    ASSERT_NE(studio, nullptr);
    EXPECT_EQ(studio->bodySprite->fileName(), "dressup_black.png");
}

TEST_F(ControlsTest, RestartStartsTheFrameLoopAgain) {
    openStudio();
    game->stopAnimation();
    // Called directly, so no frame runs between stopping the loop and the checks, and the new
    // scene is still pending.
    studio->restartgame(studio->restartItem);
    EXPECT_TRUE(game->isAnimating());
    EXPECT_TRUE(game->hasPendingScene());
}

// Sound off survives leaving the studio: a restart builds it silent again.
TEST_F(ControlsTest, SoundOffCarriesIntoTheNextStudio) {
    game->audio().playBackgroundMusic("BG.mp3", true);
    openStudio();
    tapNode(studio->musicItem);
    ASSERT_EQ(MUSIC, 0);
    game.clearRecords();
    tapNode(studio->restartItem);
    game.seconds(0.6);
    studio = runningLayer<DressUpScene>(game.engine());
    ASSERT_NE(studio, nullptr);
    EXPECT_EQ(studio->musicItem->normalImage()->fileName(), "music_off.png");
    EXPECT_FALSE(game->audio().isBackgroundMusicPlaying());
    EXPECT_FLOAT_EQ(game->audio().effectsVolume(), 0.f);
    // The new build may record music and volume events, so just the effect sounds are ruled out.
    EXPECT_FALSE(anyStartingWith(game.audioEvents, "playEffect ")) << "not even the restart's tap";
}

TEST_F(ControlsTest, BackGoesToTheCarouselSilently) {
    openStudio();
    // The codes on either side of Back must do nothing; the frame after them lets a wrongly
    // started change show.
    game->keyReleased(eng::KeyCode::Back - 1);
    game->keyReleased(eng::KeyCode::Back + 1);
    game.frames(1);
    EXPECT_FALSE(game->isInTransition()) << "only Back means anything";

    game.back();
    EXPECT_TRUE(game->isInTransition());
    game.seconds(0.6);
    EXPECT_NE(runningLayer<SelectCharacter>(game.engine()), nullptr);
    EXPECT_TRUE(game.audioEvents.empty());
    EXPECT_TRUE(jvmtest::calls().empty());
}

// Moving a finger only records where it is.
TEST_F(ControlsTest, MovingAFingerChangesNothingOnScreen) {
    openStudio();
    // The finger stays down throughout. Page buttons act when a touch begins and categories when
    // it ends, so passing over either must do nothing.
    game.down(game.toView({200, 980}));
    game.move(viewOf(studio->hairButton));
    EXPECT_EQ(studio->touchLocation, Studio::centreOf(studio->hairButton));
    game.move(viewOf(studio->downButton));
    EXPECT_EQ(studio->panelPage, 1);
    EXPECT_EQ(studio->hairIndex, 1);
    EXPECT_EQ(studio->hairButton->runningActionCount(), 0u);
    EXPECT_TRUE(game.audioEvents.empty());
    EXPECT_TRUE(game.logs.empty());
}

// MUSIC 0: a whole visit, every button, no effect sound anywhere.
TEST_F(ControlsTest, SoundOffIsSilentEverywhere) {
    MUSIC = 0;
    openStudio();
    for (eng::Sprite* b :
         {studio->hairButton, studio->dressButton, studio->coatButton, studio->topBottomButton, studio->capButton}) {
        tapNode(b);
    }
    toPage2();
    // Already on page 2, so this touch turns nothing; the second up below is the same case on page
    // 1.
    tapNode(studio->downButton);
    for (eng::Sprite* b : {studio->necklaceButton, studio->earringButton, studio->bagButton, studio->bottomButton,
                           studio->shoesButton}) {
        tapNode(b);
    }
    tapNode(studio->upButton);
    tapNode(studio->upButton);
    // Must come before photo and share, which are out of reach until the finish moves them in.
    finish();
    tapNode(studio->cameraButton);
    tapNode(studio->shareButton);
    tapNode(studio->restartItem);
    game.seconds(0.6);
    studio = runningLayer<DressUpScene>(game.engine());
    ASSERT_NE(studio, nullptr);
    tapNode(studio->homeItem);
    game.seconds(0.6);
    EXPECT_FALSE(anyStartingWith(game.audioEvents, "playEffect "));
    // Nothing is cleared during the visit, so this also shows that restart and home make no host
    // call.
    EXPECT_EQ(jvmtest::calls(), (Lines{"showInterstitial", "SaveImageAndroidJNI true", "shareGame true"}));
    EXPECT_NE(runningLayer<HelloWorld>(game.engine()), nullptr);
}

} // namespace
} // namespace studiotest
