// The application object the game derives from. Constructing one registers it
// with the engine; exactly one exists.
#pragma once

namespace eng {

class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Launch: the engine has a view (maybe) and no frame has run yet.
    virtual bool applicationDidFinishLaunching() = 0;
    // The app left the screen.
    virtual void applicationDidEnterBackground() = 0;
    // The app came back.
    virtual void applicationWillEnterForeground() = 0;
    // Frame interval in seconds.
    virtual void setAnimationInterval(float interval);
    // Asked before the drawing surface is made.
    virtual void initGLContextAttrs();

    static Application* instance();
};

} // namespace eng
