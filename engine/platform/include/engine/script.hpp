// Play scripts: one step a line, run in simulated time at 60 frames a second.
//
//   wait S          advance S seconds of game time
//   tap X Y         touch down and up at window pixel (X, Y), one frame apart
//   down X Y | move X Y | up X Y
//   key NAME        press and release a key: back, enter, backspace, tab,
//                   space, left, right, up, down
//   type TEXT       type the characters of TEXT (one word, printable ASCII)
//   background | foreground
//   shot FILE       save the current frame as PNG
//   # comment
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

struct ScriptStep {
    enum class Kind { Wait, Tap, Down, Move, Up, Key, Type, Background, Foreground, Shot };
    Kind kind = Kind::Wait;
    double seconds = 0.0;   // Wait
    float x = 0.f, y = 0.f; // Tap, Down, Move, Up (window pixels, origin top left)
    std::string file;       // Shot
    int key = 0;            // Key: the engine's key code
    std::string text;       // Type
    int line = 0;           // 1-based source line
};

// The most a script may hold: far more than any playthrough (the long
// monkey's 20,000 steps are about 300 KB), and a bound on what is read.
inline constexpr std::size_t kMaxScriptBytes = std::size_t{4} << 20;

// Parses a whole script before anything runs. nullopt with `error` naming
// the line ("line 3: ...") on an unknown or malformed line.
std::optional<std::vector<ScriptStep>> parseScript(std::string_view text, std::string* error);

} // namespace eng
