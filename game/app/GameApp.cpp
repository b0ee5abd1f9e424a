#include "app/GameApp.hpp"

#include "app/globals.hpp"
#include "engine/engine.hpp"
#include "scenes/title/HelloWorld.hpp"

GameApp::GameApp() = default;
GameApp::~GameApp() = default;

void GameApp::initGLContextAttrs() {
    eng::View::setSurfaceAttributes({8, 8, 8, 8, 24, 8});
}

bool GameApp::applicationDidFinishLaunching() {
    eng::Engine* engine = eng::Engine::get();
    if (engine->view() == nullptr) {
        engine->setView(eng::View::create("My Game"));
    }
    engine->setDisplayStats(false);
    engine->setAnimationInterval(1.0f / 60.0f);
    engine->view()->setDesignResolution(768, 1024, eng::FitPolicy::FixedHeight);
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
