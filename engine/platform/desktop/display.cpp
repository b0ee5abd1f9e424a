// Whether the desktop has a display for the window.
#include "core/platform_seam.hpp"
#include "engine/log.hpp"
#include "engine/platform.hpp"

#include <cstdlib>

namespace eng {
namespace {

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

} // namespace

// A window needs a display server to show on. SDL would otherwise pick a
// driver that draws where nobody sees it and play on silently; a driver the
// caller chose (SDL_VIDEODRIVER) is the caller's business.
bool reportMissingDisplay(const RunOptions& options) {
    if (options.headless || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("SDL_VIDEODRIVER")) {
        return false;
    }
    log("%s: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
        "--headless plays without one",
        options.game.command.c_str());
    return true;
}

namespace platform {

bool windowShowsIcon() {
    return true;
}

// The renderer picks its own driver (a software one without a GPU).
bool windowOpensWithOpenGL() {
    return false;
}

// SDL's own read is as quick here (and the software renderer has no GPU).
bool readTargetRows(SDL_Renderer* /*renderer*/, SDL_Texture* /*texture*/, int /*firstRow*/, int /*rows*/,
                    int /*width*/, unsigned char* /*rgba*/) {
    return false;
}

void forgetTarget(SDL_Texture* /*texture*/) {}

} // namespace platform
} // namespace eng
