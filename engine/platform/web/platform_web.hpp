// The browser's side of the platform layer.
#pragma once

#include <functional>

namespace eng {

// What the page's loop drives: one pass of the game, the tab hidden or
// shown (called from the page's visibility handler, outside any animation
// frame), the frame interval to pace to, and the game time the last frame
// advanced (seconds).
struct PageLoop {
    std::function<bool()> tick;
    std::function<void(bool hidden)> setHidden;
    std::function<double()> interval;
    std::function<double()> lastStep;
};

// Hands the frame loop to the browser: `tick` runs on animation frames, at
// most once per frame interval, until it returns false. Does not return;
// the caller's locals stay alive, as the page keeps the program running
// after main.
[[noreturn]] void runInPage(PageLoop loop);

} // namespace eng
