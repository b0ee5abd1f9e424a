// The desktop platform layer: makes the SDL window (or the headless surface),
// the engine and its view, launches the application and runs the frame loop,
// in real time or driven by a script in simulated time.
#pragma once

#include <string>

namespace eng {

class Application;

struct RunOptions {
    bool headless = false;
    int width = 0;           // frame size in pixels; 0 picks the default
    int height = 0;          // (headless 768 x 1024; windowed a 9:16 frame that fits)
    std::string resourceDir; // where pictures, descriptions and sounds are
    std::string writableDir; // empty: the per-user data folder
    std::string scriptFile;  // empty: play interactively
};

// Parses the launcher's command line (--headless, --size WxH,
// --writable-dir DIR, --script FILE, --resources DIR). argv[0] is the
// program's name, as in main(). False with `error` set on a bad argument;
// `out` is then left as it was.
bool parseRunOptions(int argc, const char* const* argv, RunOptions& out, std::string* error);

// Runs the application until it ends (window closed, script done, or the
// game ended the engine). Returns the process exit status: 0 when a script
// ran to its end or the window was closed, non-zero on failure.
int runApplication(Application& app, const RunOptions& options);

} // namespace eng
