/*
 * Supplies the game's fixed identity and reacts to the engine's reports of launch, leaving the
 * screen and coming back. Launch makes sure there is a view, sets up the display and music on it,
 * then runs the title scene. Background and foreground mirror each other: frames stop and start
 * whatever the sound setting, while audio is touched only when MUSIC is exactly 1.
 */
#include "app/GameApp.hpp"

#include "app/globals.hpp"
#include "engine/engine.hpp"
#include "scenes/title/HelloWorld.hpp"

// Static because JNI_OnLoad reads it before any GameApp exists.
eng::GameIdentity GameApp::identity() {
    eng::GameIdentity id;
    id.title = "Twirl & Twinkle";
    id.command = "twirl-and-twinkle";
    id.version = DRESSUP_VERSION;
    // The data folder is .../twirl-and-twinkle (earlier versions used
    // twirltwinkle/TwirlAndTwinkle; the desktop host moves that one once).
    id.organisation = "";
    id.application = "twirl-and-twinkle";
    id.frameWidth = 768; // the design size, one pixel a point
    id.frameHeight = 1024;
    id.windowAspectWidth = 3; // the frame the game is drawn for
    id.windowAspectHeight = 4;
    // At 3:4 this height gives a window 768 wide, matching the frame width above.
    id.windowHeight = 1024;
    id.threadName = "dressup-game";
    id.firstPictures = HelloWorld::pictures();
    return id;
}

GameApp::GameApp() = default;
GameApp::~GameApp() = default;

void GameApp::initGLContextAttrs() {
    eng::View::setSurfaceAttributes({8, 8, 8, 8, 24, 8});
}

bool GameApp::applicationDidFinishLaunching() {
    eng::Engine* engine = eng::Engine::get();
    // A view that is already set is kept. One must exist past this point, since the calls below
    // use it unchecked.
    if (engine->view() == nullptr) {
        engine->setView(eng::View::create("My Game", eng::Size(576, 1024), eng::Size(768, 1024)));
    }
    engine->setDisplayStats(false);
    engine->setAnimationInterval(1.0f / 60.0f);
    engine->view()->setDesignResolution(768, 1024, eng::FitPolicy::FixedHeight);
    engine->view()->setIcon(engine->files().resourcePath("twirl-and-twinkle.png"));
    if (MUSIC == 1) {
        engine->audio().playBackgroundMusic("BG.mp3", true);
    }
    engine->runWithScene(HelloWorld::createScene());
    return true;
}

void GameApp::applicationDidEnterBackground() {
    eng::Engine* engine = eng::Engine::get();
    engine->stopAnimation();
    if (MUSIC == 1) {
        engine->audio().pauseBackgroundMusic();
        engine->audio().pauseAllEffects();
    }
}

void GameApp::applicationWillEnterForeground() {
    eng::Engine* engine = eng::Engine::get();
    engine->startAnimation();
    if (MUSIC == 1) {
        engine->audio().resumeBackgroundMusic();
        engine->audio().resumeAllEffects();
    }
}
