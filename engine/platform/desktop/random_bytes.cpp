// Unpredictable bytes on the desktop: the kernel's source, without waiting
// for it (early in a boot it may not be ready).
#include "core/platform_seam.hpp"

#include <sys/random.h>
#include <sys/types.h>

namespace eng::platform {

bool randomBytes(unsigned char* out, std::size_t size) {
    return getrandom(out, size, GRND_NONBLOCK) == static_cast<ssize_t>(size);
}

} // namespace eng::platform
