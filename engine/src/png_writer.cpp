#include "engine/capture.hpp"

#include "engine/log.hpp"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace eng {
namespace {

bool validImage(const Image& image) {
    return image.width > 0 && image.height > 0 &&
           image.rgb.size() >= static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3;
}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flushNothing(png_structp) {}

void pngError(png_structp png, png_const_charp message) {
    log("png: %s", message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Kept free of C++ objects: libpng leaves this function by longjmp on error.
bool encodeInto(const Image& image, std::vector<std::uint8_t>* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, appendBytes, flushNothing);
    // The photo is saved inside one touch: fastest deflate, no row filters.
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
    for (int y = 0; y < image.height; ++y) {
        png_write_row(png, image.rgb.data() + stride * static_cast<std::size_t>(y));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool fail(const std::string& path, const char* what, int err, std::string* error) {
    std::string message = "cannot save " + path + ": " + what;
    if (err != 0) {
        message += std::string(": ") + std::strerror(err);
    }
    log("capture: %s", message.c_str());
    if (error != nullptr) {
        *error = message;
    }
    return false;
}

} // namespace

std::vector<std::uint8_t> encodePng(const Image& image) {
    std::vector<std::uint8_t> out;
    if (!validImage(image)) {
        return out;
    }
    // Room for the raw pixels up front: growing while libpng writes is the slow part.
    out.reserve(image.rgb.size() + static_cast<std::size_t>(image.height) + 1024);
    if (!encodeInto(image, &out)) {
        out.clear();
    }
    return out;
}

bool savePng(const Image& image, const std::string& path, std::string* error) {
    if (!validImage(image)) {
        return fail(path, "not a picture (empty or short pixel data)", 0, error);
    }
    const std::vector<std::uint8_t> bytes = encodePng(image);
    if (bytes.empty()) {
        return fail(path, "PNG encoding failed", 0, error);
    }
    // Beside the target, so the rename stays on one file system and is atomic.
    const std::string temp = path + ".tmp-" + std::to_string(static_cast<long>(getpid()));
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr) {
        return fail(path, "cannot create the file", errno, error);
    }
    int err = 0;
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        err = errno != 0 ? errno : EIO;
    }
    if (err == 0 && std::fflush(f) != 0) {
        err = errno != 0 ? errno : EIO;
    }
    // No fsync: the photo is saved inside one touch, and the rename already
    // keeps readers from a half-written file. A full disk may only show here.
    if (std::fclose(f) != 0 && err == 0) {
        err = errno != 0 ? errno : EIO;
    }
    if (err != 0) {
        std::remove(temp.c_str());
        return fail(path, "write failed", err, error);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        err = errno;
        std::remove(temp.c_str());
        return fail(path, "cannot replace the file", err, error);
    }
    return true;
}

} // namespace eng
