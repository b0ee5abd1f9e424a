// The browser's side of the platform layer.
#pragma once

#include <functional>

namespace eng {

// Hands the frame loop to the browser: `tick` runs once per animation frame
// until it returns false. Does not return; the caller's locals stay alive,
// as the page keeps the program running after main.
[[noreturn]] void runInPage(std::function<bool()> tick);

} // namespace eng
