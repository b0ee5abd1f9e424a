// The studio reached the way a player reaches it: from the title through a
// pick in the carousel, and left again through Back to a new pick.
#include "studio_test.hpp"

#include "scenes/selection/SelectCharacter.hpp"
#include "scenes/title/HelloWorld.hpp"

#include <filesystem>

namespace studiotest {
namespace {

using JourneyTest = StudioTest;

TEST_F(JourneyTest, PickOpensTheStudioAndBackLeadsToTheNextPick) {
    game->runWithScene(HelloWorld::createScene());
    game.frames(1);
    auto* title = runningLayer<HelloWorld>(game.engine());
    ASSERT_NE(title, nullptr);
    tapNode(title->playButton);
    game.seconds(1);

    auto* carousel = runningLayer<SelectCharacter>(game.engine());
    ASSERT_NE(carousel, nullptr);
    tapNode(carousel->nextButton);
    game.seconds(1.2);
    tapNode(carousel->character2Sprite);
    game.seconds(1);

    studio = runningLayer<DressUpScene>(game.engine());
    ASSERT_NE(studio, nullptr);
    EXPECT_EQ(studio->bodySprite->fileName(), "dressup_black.png");
    tapNode(studio->hairButton);
    EXPECT_EQ(studio->hairLayer->fileName(), "dressup_hair_02.png");
    finish();
    tapNode(studio->cameraButton);
    EXPECT_TRUE(std::filesystem::exists(game.writableDir() + "/Image_Save.png"));

    game.clearRecords();
    game.back();
    game.seconds(1);
    EXPECT_FALSE(anyStartingWith(game.audioEvents, "playEffect ")) << "Back plays nothing";
    carousel = runningLayer<SelectCharacter>(game.engine());
    ASSERT_NE(carousel, nullptr);
    for (int i = 0; i < 2; ++i) {
        tapNode(carousel->nextButton);
        game.seconds(1.2);
    }
    tapNode(carousel->character3Sprite);
    game.seconds(1);
    studio = runningLayer<DressUpScene>(game.engine());
    ASSERT_NE(studio, nullptr);
    EXPECT_EQ(studio->bodySprite->fileName(), "dressup_white.png");
    // A new studio: nothing of the last look came along.
    EXPECT_EQ(studio->hairLayer->fileName(), "dressup_hair_01.png");
    EXPECT_EQ(studio->hairIndex, 1);
    EXPECT_EQ(studio->cameraButton->position(), eng::Vec2(50000, 50000));
    EXPECT_EQ(jvmtest::calls(),
              (Lines{"showInterstitial", "showInterstitial", "SaveImageAndroidJNI true", "showInterstitial"}));
}

// Photo after photo: each call looks the host up afresh and leaves the JVM
// nothing to complain about.
TEST_F(JourneyTest, ManyPhotosLeaveNoJniWarnings) {
    openStudio();
    finish();
    std::string output;
    {
        jvmtest::OutputCapture capture;
        for (int i = 0; i < 8; ++i) {
            tapNode(i % 2 == 0 ? studio->cameraButton : studio->shareButton);
        }
        output = capture.finish();
    }
    EXPECT_FALSE(jvmtest::hasJniWarning(output)) << output;
    Lines expected{"showInterstitial"}; // the finish's
    for (int i = 0; i < 4; ++i) {
        expected.insert(expected.end(), {"SaveImageAndroidJNI true", "shareGame true"});
    }
    EXPECT_EQ(jvmtest::calls(), expected);
    EXPECT_EQ(jvmtest::lastSavedFileSize(),
              static_cast<long long>(std::filesystem::file_size(game.writableDir() + "/Image_Save.png")));
}

} // namespace
} // namespace studiotest
