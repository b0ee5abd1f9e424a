// Play scripts: one step a line, run in simulated time at 60 frames a second.
//
//   wait S          advance S seconds of game time
//   tap X Y         touch down and up at window pixel (X, Y), one frame apart
//   down X Y | move X Y | up X Y
//   key back        press and release the Back key
//   background | foreground
//   shot FILE       save the current frame as PNG
//   # comment
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

struct ScriptStep {
    enum class Kind { Wait, Tap, Down, Move, Up, KeyBack, Background, Foreground, Shot };
    Kind kind = Kind::Wait;
    double seconds = 0.0;   // Wait
    float x = 0.f, y = 0.f; // Tap, Down, Move, Up (window pixels, origin top left)
    std::string file;       // Shot
    int line = 0;           // 1-based source line
};

// Parses a whole script before anything runs. nullopt with `error` naming
// the line ("line 3: ...") on an unknown or malformed line.
std::optional<std::vector<ScriptStep>> parseScript(std::string_view text, std::string* error);

} // namespace eng
