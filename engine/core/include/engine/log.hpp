// Debug log. One printf-style line per call; the sink is swappable so tests
// can read what the game wrote.
#pragma once

#include <functional>
#include <string>

namespace eng {

// Writes one line (a trailing newline is added) to the current sink.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The default sink writes "D/<tag>: <text>" to standard error.
using LogSink = std::function<void(const std::string& line)>;

// Replaces the sink; an empty function restores the default. Returns the old one.
LogSink setLogSink(LogSink sink);

// Writes a line to the platform log under a tag with a priority
// (3 is debug, as on Android). Each platform defines it; on the desktop and
// in a browser it goes to standard error.
void platformLog(int priority, const char* tag, const char* text);

} // namespace eng
