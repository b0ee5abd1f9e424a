// A browser always has its display: the page, whose tab shows the page's
// own icon, not the window's.
#include "core/platform_seam.hpp"
#include "engine/platform.hpp"

namespace eng {

bool reportMissingDisplay(const RunOptions& /*options*/) {
    return false;
}

namespace platform {

bool windowShowsIcon() {
    return false;
}

} // namespace platform
} // namespace eng
