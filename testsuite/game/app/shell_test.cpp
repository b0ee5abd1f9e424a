// The application shell: the entry hook, the launch step, leaving and coming
// back, and the shared scene change.
#include "app/GameApp.hpp"
#include "app/app_init.hpp"
#include "app/globals.hpp"
#include "app/scene_kit.hpp"
#include "engine/engine.hpp"
#include "engine/platform.hpp"
#include "engine/view.hpp"
#include "scenes/title/HelloWorld.hpp"
#include "support/headless.hpp"

#include <SDL.h>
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

// The drawing surface the game asks for: 8 bits each of red, green, blue and
// alpha, a 24-bit depth buffer and an 8-bit stencil.
TEST_F(ShellTest, SurfaceAttributesAreRgba8888WithDepth24AndStencil8) {
    eng::View::setSurfaceAttributes({0, 0, 0, 0, 0, 0}); // not what the game asks for
    GameApp app;
    app.initGLContextAttrs();
    const eng::SurfaceAttributes a = eng::View::surfaceAttributes();
    EXPECT_EQ((std::vector<int>{a.red, a.green, a.blue, a.alpha, a.depth, a.stencil}),
              (std::vector<int>{8, 8, 8, 8, 24, 8}));
}

// The game run by the real-time loop in a window (SDL's dummy video): the
// window is minimised and restored through SDL's own events, as a desktop
// does it, and the game's lifecycle steps pause and resume the audio.
class WindowedGame : public GameApp {
public:
    Events heard;
    int backgrounds = 0, foregrounds = 0;

    bool applicationDidFinishLaunching() override {
        const bool ok = GameApp::applicationDidFinishLaunching();
        eng::Engine::get()->audio().setObserver([this](const std::string& e) { heard.push_back(e); });
        pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
        pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
        return ok;
    }
    void applicationDidEnterBackground() override {
        ++backgrounds;
        GameApp::applicationDidEnterBackground();
    }
    void applicationWillEnterForeground() override {
        ++foregrounds;
        GameApp::applicationWillEnterForeground();
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }

private:
    static void pushWindowEvent(Uint8 what) {
        SDL_Event ev{};
        ev.type = SDL_WINDOWEVENT;
        ev.window.event = what;
        SDL_PushEvent(&ev);
    }
};

TEST_F(ShellTest, MinimisingTheWindowPausesTheAudioAndRestoringItResumes) {
    testkit::TempDir dir;
    eng::RunOptions options;
    options.game = GameApp::identity();
    options.width = 384;
    options.height = 512;
    options.resourceDir = DRESSUP_RESOURCES;
    options.writableDir = dir.path();
    WindowedGame app;
    // Should the loop never hear the window, the game still ends.
    const SDL_TimerID guard = SDL_AddTimer(
        20000,
        [](Uint32, void*) -> Uint32 {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            return 0;
        },
        nullptr);
    EXPECT_EQ(eng::runApplication(app, options), 0);
    SDL_RemoveTimer(guard);
    EXPECT_EQ(app.backgrounds, 1);
    EXPECT_EQ(app.foregrounds, 1);
    EXPECT_EQ(app.heard, (Events{"pauseMusic", "pauseEffects", "resumeMusic", "resumeEffects"}));
}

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
