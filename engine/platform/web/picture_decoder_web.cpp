// The page decodes pictures on the game thread: a build's in its own loads,
// those wanted ahead one a frame. A decoder of the browser's own, which hands
// over RGBA pixels some frames later, takes this one's place here.
#include "engine/picture_pipeline.hpp"

namespace eng {

std::unique_ptr<PictureDecoder> makePlatformPictureDecoder(std::shared_ptr<PictureBudget> budget) {
    return makeWorkerPictureDecoder(std::move(budget), 0);
}

} // namespace eng
