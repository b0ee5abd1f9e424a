// Running the game on the desktop, for every launcher: the shipped one with
// its native host, the Java host's launcher that makes the JVM beside the
// game, and GameHost.main loading the library (JNI_OnLoad and runGame).
#pragma once

#include <optional>
#include <string>

namespace desktop {

// Reads the command line (argv[0] is the program) with the game's one
// parser. Nothing when the game is to run; else the process's exit status:
// 0 after --help or --version (printed on standard output), 2 after a bad
// argument (logged with the usage line), 1 when a window is asked for and
// there is no display (one line).
std::optional<int> readCommandLine(int argc, const char* const* argv);

// Runs the game on the calling thread with the command line read, until it
// ends; the process exit status.
int runGame();

// What the command line said, for a host in the game's process: no
// display, and the folder the game writes its picture into (the running
// game's, else the one it would use; without --writable-dir it is the
// per-user data folder).
bool runsHeadless();
std::string writableDir();
bool writableDirGiven();

} // namespace desktop
