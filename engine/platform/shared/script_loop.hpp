// The scripted loop, the same on every platform: a checked play script run
// in simulated 1/60 s frames, its shots read from the frame just drawn.
#pragma once

#include "engine/script.hpp"

#include <vector>

namespace eng {

class Engine;

// Plays every step (the rest still plays after one fails). 0 when all of
// them worked, 1 otherwise. Without `drawEveryFrame` (headless) a wait
// draws only its last frame.
int runScript(Engine& engine, const std::vector<ScriptStep>& steps, bool drawEveryFrame);

} // namespace eng
