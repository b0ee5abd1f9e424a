// The desktop saves a photo in the tap itself: encoding is quick there, and
// a scripted run's frames, screenshots and host calls stay where they were.
#include "engine/capture.hpp"

namespace eng {

std::unique_ptr<PngSaver> makePlatformPngSaver() {
    return makeImmediatePngSaver();
}

} // namespace eng
