// The desktop decodes pictures on the engine's pool of worker threads.
#include "engine/picture_pipeline.hpp"

namespace eng {

std::unique_ptr<PictureDecoder> makePlatformPictureDecoder(std::shared_ptr<PictureBudget> budget) {
    return makeWorkerPictureDecoder(std::move(budget), defaultPictureThreads());
}

} // namespace eng
