// Unpredictable bytes in a browser: the page's crypto source.
#include "core/platform_seam.hpp"

#include <unistd.h>

namespace eng::platform {

bool randomBytes(unsigned char* out, std::size_t size) {
    constexpr std::size_t kMaxAsk = 256; // the most one call hands out
    for (std::size_t done = 0; done < size;) {
        const std::size_t n = size - done < kMaxAsk ? size - done : kMaxAsk;
        if (getentropy(out + done, n) != 0) {
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace eng::platform
