// Running the game on the desktop, for either host: the Java one that loads
// the library (GameHost.main, through JNI_OnLoad and runGame) and the native
// launcher that links it and makes the JVM beside the game.
#pragma once

#include <jni.h>

#include <optional>
#include <string>

namespace desktop {

// What the library's load hook does for the game, the VM aside: makes the
// one GameApp and names the game thread for the VM.
void makeGame();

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

// Binds the host class's native methods to this library, for a VM that did
// not load it (the native launcher). False with the exception cleared when
// the class lacks them.
bool bindHostNatives(JNIEnv* env, jclass host);

} // namespace desktop
