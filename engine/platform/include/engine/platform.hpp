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
};

// Parses the launcher's command line (--headless, --size WxH,
// --writable-dir DIR, --script FILE, --resources DIR) into the command-line
// fields of `out`; its game identity stays. argv[0] is the program's name,
// as in main(). False with `error` set on a bad argument; `out` is then left
// as it was.
bool parseRunOptions(int argc, const char* const* argv, RunOptions& out, std::string* error);

// Runs the application until it ends (window closed, script done, or the
// game ended the engine). Returns the process exit status: 0 when a script
// ran to its end or the window was closed, non-zero on failure.
int runApplication(Application& app, const RunOptions& options);

} // namespace eng
