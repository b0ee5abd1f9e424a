// What one picture may cost, whatever its file says. The game's largest real
// picture is 768 x 1024 (3 MB decoded); the limits leave a wide margin and
// still keep a hostile header from asking for gigabytes. Every decode path
// (resource files, preload workers, pictures embedded in particle
// descriptions) checks them from the header before any pixel is decoded.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace eng {

inline constexpr int kMaxPictureSide = 4096;
inline constexpr std::size_t kMaxPictureBytes = std::size_t{64} << 20; // decoded, 4 bytes a pixel
inline constexpr std::size_t kMaxPictureFileBytes = std::size_t{32} << 20;
// A progressive JPEG passes over the whole picture once a scan; encoders
// make about ten, and a split of every coefficient of three colours some 200.
inline constexpr int kMaxJpegScans = 256;

struct PictureHeader {
    enum class Format { Png, Webp, Jpeg, Bmp };
    Format format = Format::Png;
    int width = 0;
    int height = 0;
};

// Reads the format and size a picture's header claims and checks them
// against the limits. nullopt (with `why`) when the bytes are not a PNG,
// WebP, JPEG or BMP picture, claim more than the limits allow, or (a WebP)
// are fewer than the file's header counts.
std::optional<PictureHeader> checkPictureHeader(const unsigned char* data, std::size_t size, std::string* why);

} // namespace eng
