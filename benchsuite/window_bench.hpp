// Figures of the game in a real window, run in a process of their own under
// Xvfb (see window_bench.cpp).
#pragma once

namespace bench {

struct WindowSettings {
    int width = 918; // a 9:16 window as tall as a 1920-pixel screen fits
    int height = 1632;
    int reps = 9;    // frame figures: repetitions (medians) ...
    int frames = 40; // ... of this many frames each
    int idleRounds = 3;
    double idleSeconds = 3.0;
    int playRounds = 3;
    int launchRounds = 7;
};

// Prints "key value" lines on standard output; returns the exit status.
int runWindowFigures(const WindowSettings& settings);

} // namespace bench
