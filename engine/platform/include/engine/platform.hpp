// The desktop platform layer: makes the SDL window (or the headless surface),
// the engine and its view, launches the application and runs the frame loop,
// in real time or driven by a script in simulated time.
#pragma once

#include <string>
#include <vector>

namespace eng {

class Application;

// What names the game and its defaults. The game fills these in; the
// engine names nothing of its own.
struct GameIdentity {
    std::string title;        // the window's title
    std::string command;      // the installed command, as usage and messages name it
    std::string version;      // what --version prints after the command
    std::string organisation; // the per-user data folder is named by these
    std::string application;  // two (SDL_GetPrefPath); empty: "."
    int frameWidth = 0;       // the headless frame without --size, in pixels
    int frameHeight = 0;
    int windowAspectWidth = 0;  // the window without --size: this shape,
    int windowAspectHeight = 0; // as tall as fits the display
    int windowHeight = 0;       // its height when the display's size is unknown
    std::string threadName;     // the game thread, as the host's VM lists it
    // The first scene's pictures, decoded while the window and its renderer
    // are being made.
    std::vector<std::string> firstPictures;
};

struct RunOptions {
    GameIdentity game;
    // From the command line:
    bool headless = false;
    int width = 0; // frame size in pixels; 0 picks the game's default
    int height = 0;
    std::string resourceDir; // where pictures, descriptions and sounds are
    std::string writableDir; // empty: the per-user data folder
    std::string scriptFile;  // empty: play interactively
    bool showHelp = false;    // --help: print helpText and end, nothing run
    bool showVersion = false; // --version: print versionLine and end
};

// Parses the launcher's command line (--headless, --size WxH,
// --writable-dir DIR, --script FILE, --resources DIR, --help, --version)
// into the command-line fields of `out`; its game identity stays. argv[0] is
// the program's name, as in main(). --help and --version end the parse (what
// follows them is not read). False with `error` set on a bad argument; `out`
// is then left as it was.
bool parseRunOptions(int argc, const char* const* argv, RunOptions& out, std::string* error);

// What a player is told about the command line, naming the game's command:
// the one-line usage logged after a bad argument (no newline), and the
// --help text and --version line as printed (ending with a newline). The
// option the launcher's own script passes (--resources) is left out.
std::string usageLine(const GameIdentity& game);
std::string helpText(const GameIdentity& game);
std::string versionLine(const GameIdentity& game);

// True, after one log line saying so, when the options ask for a window and
// there is no display to show it on (neither DISPLAY nor WAYLAND_DISPLAY
// set, and no SDL_VIDEODRIVER chosen). runApplication then gives 1 at once.
bool reportMissingDisplay(const RunOptions& options);

// Runs the application until it ends (window closed, script done, or the
// game ended the engine). Returns the process exit status: 0 when a script
// ran to its end or the window was closed, non-zero on failure (1 with no
// display for its window: reportMissingDisplay).
int runApplication(Application& app, const RunOptions& options);

} // namespace eng
