// The application shell: the entry hook, the launch step, leaving and coming
// back, and the shared scene change.
#include "app/GameApp.hpp"
#include "app/app_init.hpp"
#include "app/globals.hpp"
#include "app/scene_kit.hpp"
#include "engine/engine.hpp"
#include "scenes/title/HelloWorld.hpp"
#include "support/headless.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

using Events = std::vector<std::string>;

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override { resetGameGlobals(); }
    void TearDown() override { resetGameGlobals(); }
};

// Runs fn with standard error going to a file; returns what was written.
template <class F>
std::string captureStderr(F fn) {
    testkit::TempDir dir;
    const std::string path = dir.path() + "/stderr.txt";
    std::fflush(stderr);
    const int saved = dup(2);
    std::FILE* f = std::fopen(path.c_str(), "w");
    dup2(fileno(f), 2);
    fn();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(f);
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

TEST_F(ShellTest, EntryHookWritesOneMainLineAndCreatesTheApplication) {
    ASSERT_EQ(eng::Application::instance(), nullptr);
    const std::string err = captureStderr([] { dressup_app_init(nullptr); });
    EXPECT_EQ(err, "D/main: dressup_app_init\n");
    eng::Application* app = eng::Application::instance();
    ASSERT_NE(dynamic_cast<GameApp*>(app), nullptr);
    delete app;
}

TEST_F(ShellTest, LaunchKeepsTheViewAndSetsUpTheDesignSpaceMusicAndTitle) {
    testkit::HeadlessEngine h(1080, 1920, /*fixedHeight=*/false);
    eng::View* view = h->view();
    h->setDisplayStats(true);
    h->setAnimationInterval(0.5f);
    GameApp app;
    EXPECT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ(h->view(), view) << "an existing view is kept";
    EXPECT_EQ(view->fitPolicy(), eng::FitPolicy::FixedHeight);
    EXPECT_EQ(h->visibleSize(), eng::Size(576, 1024));
    EXPECT_FALSE(h->isDisplayStats());
    EXPECT_FLOAT_EQ(h->animationInterval(), 1.f / 60.f);
    EXPECT_EQ(h.audioEvents, (Events{"playMusic BG.mp3 loop"}));
    // The title comes without a fade.
    ASSERT_NE(h->runningScene(), nullptr);
    EXPECT_FALSE(h->isInTransition());
    ASSERT_EQ(h->runningScene()->children().size(), 1u);
    EXPECT_NE(dynamic_cast<HelloWorld*>(h->runningScene()->children()[0].get()), nullptr);
}

TEST_F(ShellTest, LaunchWithSoundOffStartsNoMusic) {
    testkit::HeadlessEngine h;
    MUSIC = 0;
    GameApp app;
    app.applicationDidFinishLaunching();
    EXPECT_TRUE(h.audioEvents.empty());
}

TEST_F(ShellTest, LaunchWithoutAViewMakesOne) {
    eng::Engine engine;
    engine.files().setResourceDir(DRESSUP_RESOURCES);
    GameApp app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    ASSERT_NE(engine.view(), nullptr);
    EXPECT_EQ(engine.view()->title(), "My Game");
    EXPECT_EQ(engine.visibleSize().height, 1024.f);
}

struct LifecycleCase {
    int music;
    Events background;
    Events foreground;
};

class Lifecycle : public ShellTest, public ::testing::WithParamInterface<LifecycleCase> {};

TEST_P(Lifecycle, BackgroundStopsFramesAndPausesAudioOnlyWithSoundOn) {
    const LifecycleCase c = GetParam();
    testkit::HeadlessEngine h;
    GameApp app;
    app.applicationDidFinishLaunching();
    MUSIC = c.music;
    h.clearRecords();

    h->enterBackground();
    EXPECT_FALSE(h->isAnimating());
    EXPECT_EQ(h.audioEvents, c.background);
    const auto frames = h->frameCount();
    h.frames(10);
    EXPECT_EQ(h->frameCount(), frames) << "no frames while in the background";

    h.clearRecords();
    h->enterForeground();
    EXPECT_TRUE(h->isAnimating());
    EXPECT_EQ(h.audioEvents, c.foreground);
    h.frames(1);
    EXPECT_EQ(h->frameCount(), frames + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Sound, Lifecycle,
    ::testing::Values(LifecycleCase{1, {"pauseMusic", "pauseEffects"}, {"resumeMusic", "resumeEffects"}},
                      LifecycleCase{0, {}, {}}));

TEST_F(ShellTest, SceneChangeFadesForHalfASecond) {
    testkit::HeadlessEngine h;
    GameApp app;
    app.applicationDidFinishLaunching();
    h.frames(1);
    scene_kit::changeScene(eng::Scene::create());
    int inFade = 0;
    for (int i = 0; i < 60 && (i == 0 || h->isInTransition()); ++i) {
        h.frames(1);
        inFade += h->isInTransition() ? 1 : 0;
    }
    // 0.5 s at 60 frames a second, give or take the frame the switch lands in.
    EXPECT_GE(inFade, 29);
    EXPECT_LE(inFade, 30);
}

} // namespace
