// A browser always has its display: the page.
#include "engine/platform.hpp"

namespace eng {

bool reportMissingDisplay(const RunOptions& /*options*/) {
    return false;
}

} // namespace eng
