// The game's application object: the engine reports launch, leaving the
// screen and coming back through it.
#pragma once

#include "engine/application.hpp"
#include "engine/platform.hpp"

class GameApp : public eng::Application {
public:
    GameApp();
    ~GameApp() override;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void initGLContextAttrs() override;

    // The game's name, folders and frame defaults, for the platform to run it with.
    static eng::GameIdentity identity();
};
