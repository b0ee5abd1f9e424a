// The real-time loop's work, the same on every platform: SDL's events turned
// into the engine's input (mouse, fingers, Back, full screen, leaving and
// coming back) and one frame per pass. Who calls tick(), and how the passes
// are paced, is the platform's (platform_side.hpp).
#pragma once

#include "engine/engine.hpp"
#include "engine/geometry.hpp"

#include <SDL.h>

#include <map>
#include <set>

namespace eng {

class RealTimeLoop {
public:
    explicit RealTimeLoop(Engine& engine) : engine_(engine) {}

    // One pass: the events so far, then a frame unless in the background.
    // False once the game is over.
    bool tick();

    // One event, for a platform that waits for them itself.
    void handle(const SDL_Event& ev);

    // Sent away (minimised, or a hidden page): no frames run.
    bool inBackground() const { return background_; }

    // The page's tab hidden or shown, heard outside any frame: the game goes
    // to the background (or comes back) now, and its clock starts again
    // from now rather than counting the time away as one long frame.
    void setHidden(bool hidden);

    // Seconds a frame should take at the engine's frame rate.
    double frameInterval() const;
    // Seconds of game time the last frame advanced.
    double lastStep() const { return lastStep_; }

private:
    using Kind = InputEvent::Kind;

    void post(Kind kind, int id, Vec2 viewPoint);
    void pollAll();
    Vec2 windowPoint(int x, int y) const;
    Vec2 fingerPoint(float nx, float ny) const;
    int fingerId(SDL_FingerID finger, bool allocate);
    void toBackground();
    void toForeground();
    void handleWindow(const SDL_WindowEvent& ev);
    void postText(const char* text);

    Engine& engine_;
    Uint64 last_ = SDL_GetPerformanceCounter();
    double lastStep_ = 0.0;
    bool quit_ = false;
    bool background_ = false;
    bool mouseDown_ = false;
    std::set<int> keysDown_; // game key codes pressed and not yet released
    std::map<SDL_FingerID, int> fingers_;
};

} // namespace eng
