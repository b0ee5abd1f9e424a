// What each platform's folder (platform/desktop/, platform/web/) fills in for
// the set-up and loops every platform shares; the build compiles exactly one
// of them. Each also defines reportMissingDisplay (engine/platform.hpp).
#pragma once

namespace eng {

class RealTimeLoop;

namespace platform {

// Runs the real-time loop until the game is over and gives the exit status.
// Where the platform drives the frames itself (a browser's animation frames)
// it need not return: the caller's locals stay alive as long as the program.
int runRealTime(RealTimeLoop& loop);

} // namespace platform
} // namespace eng
