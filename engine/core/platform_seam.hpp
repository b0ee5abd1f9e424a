// What the core asks of the platform it runs on. Each platform's folder
// defines these (platform/desktop/, platform/web/); the core has no platform
// tests of its own. platformLog (engine/log.hpp) is the other one.
#pragma once

#include <cstddef>

namespace eng::platform {

// Fills `out` with `size` unpredictable bytes from the system's source;
// false when it has none to give right now (the caller then draws its own).
bool randomBytes(unsigned char* out, std::size_t size);

// Whether the game's window shows an icon of its own (a page's tab shows the
// page's): where it does not, the icon's picture is not even decoded.
bool windowShowsIcon();

} // namespace eng::platform
