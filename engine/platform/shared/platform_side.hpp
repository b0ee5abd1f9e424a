// What each platform's folder (platform/desktop/, platform/web/) fills in for
// the loops every platform shares; the build compiles exactly one of them.
#pragma once

namespace eng {

class RealTimeLoop;

namespace platform {

// Runs the real-time loop until the game is over and gives the exit status.
// Where the platform drives the frames itself (a browser's animation frames)
// it need not return: the caller's locals stay alive as long as the program.
int runRealTime(RealTimeLoop& loop);

// Whether the window being hidden and shown again is the game being sent
// away and brought back (a browser tab), beside minimise and restore.
bool hiddenWindowIsBackground();

} // namespace platform
} // namespace eng
