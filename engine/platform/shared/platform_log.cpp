// The platform log of the desktop and the browser: standard error (a
// browser's console).
#include "engine/log.hpp"

#include <cstdio>

namespace eng {

void platformLog(int priority, const char* tag, const char* text) {
    // Same shape as a logcat line, so desktop and phone logs read alike.
    static const char kLetters[] = "??VDIWEF";
    const char letter = (priority >= 0 && priority < 8) ? kLetters[priority] : '?';
    std::fprintf(stderr, "%c/%s: %s\n", letter, tag, text);
}

} // namespace eng
