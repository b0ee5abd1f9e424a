// Memory figures, run one per process (see memory_bench.cpp).
#pragma once

#include <string>

namespace bench {

// Runs one figure ("studio" or "soak") and prints "key value" lines on
// standard output; returns the process exit status.
int runMemoryFigure(const std::string& which);

} // namespace bench
