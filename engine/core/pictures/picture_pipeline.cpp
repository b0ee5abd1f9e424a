/*
 * Takes a picture file to a decoded surface while counting its memory against a shared budget. The
 * file is read, its header gives the size, that size is reserved, and only then are the pixels
 * decoded, so a picture without room costs no decoding. A decode that fails gives its reservation
 * back; with a surface, the reservation passes to the taker, who must release it.
 */
#include "engine/picture_pipeline.hpp"

#include "engine/picture_limits.hpp"
#include "picture_decode.hpp"

#include <SDL.h>

#include <algorithm>
#include <utility>

namespace eng {

bool PictureBudget::reserve(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    // Subtracting from the limit, rather than adding to used_, cannot overflow. With a limit of
    // 100 and 70 used, 30 more fits and 31 does not.
    if (bytes > limit_ || used_ > limit_ - bytes) {
        return false;
    }
    used_ += bytes;
    peak_ = std::max(peak_, used_);
    return true;
}

void PictureBudget::release(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    used_ -= std::min(bytes, used_);
}

std::size_t PictureBudget::limit() const {
    std::lock_guard lock(mutex_);
    return limit_;
}

void PictureBudget::setLimit(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    // Lowering the limit below what is used frees nothing; reserve refuses until enough has been
    // released.
    limit_ = bytes;
}

std::size_t PictureBudget::used() const {
    std::lock_guard lock(mutex_);
    return used_;
}

std::size_t PictureBudget::peak() const {
    std::lock_guard lock(mutex_);
    return peak_;
}

void PictureBudget::resetPeak() {
    std::lock_guard lock(mutex_);
    peak_ = used_;
}

std::size_t pictureBytes(int width, int height) {
    return static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)) * 4;
}

bool readPictureForDecoding(const std::string& name, const std::string& path, PictureNeed need, PictureBudget& budget,
                            PictureFile* file, DecodedPicture* out) {
    *out = DecodedPicture{};
    out->name = name;
    out->need = need;
    auto bytes = readPictureFile(path, &out->why);
    if (!bytes) {
        return false;
    }
    const auto header = checkPictureHeader(bytes->data(), bytes->size(), &out->why);
    if (!header) {
        return false;
    }
    out->bytes = pictureBytes(header->width, header->height);
    if (!budget.reserve(out->bytes)) {
        // out->bytes stays set although nothing was reserved, so a release must go by the surface,
        // not by this size.
        out->noRoom = true;
        out->why = "no room in the budget for pictures";
        return false;
    }
    file->bytes = std::move(*bytes);
    file->width = header->width;
    file->height = header->height;
    return true;
}

DecodedPicture decodePictureFile(const std::string& name, const std::string& path, PictureNeed need,
                                 PictureBudget& budget) {
    DecodedPicture out;
    PictureFile file;
    if (!readPictureForDecoding(name, path, need, budget, &file, &out)) {
        return out;
    }
    out.surface = decodePicture(file.bytes.data(), file.bytes.size(), name, &out.why);
    if (out.surface == nullptr) {
        budget.release(out.bytes);
        out.bytes = 0;
    }
    return out; // held until the taker lets the picture go
}

} // namespace eng
