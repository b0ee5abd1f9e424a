#include "picture_decode.hpp"

#include "engine/files.hpp"
#include "engine/log.hpp"
#include "engine/picture_limits.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace eng {
namespace {

std::uint32_t be16(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) << 8 | p[1];
}
std::uint32_t be32(const unsigned char* p) {
    return be16(p) << 16 | be16(p + 2);
}
std::uint32_t le16(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[1]) << 8 | p[0];
}
std::uint32_t le32(const unsigned char* p) {
    return le16(p + 2) << 16 | le16(p);
}

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// The frame size of a JPEG: the first start-of-frame marker's.
bool jpegSize(const unsigned char* d, std::size_t n, std::uint32_t* w, std::uint32_t* h) {
    std::size_t i = 2;
    while (i + 4 <= n) {
        if (d[i] != 0xff) {
            return false;
        }
        const unsigned char m = d[i + 1];
        if (m == 0xff) {
            ++i; // fill byte
            continue;
        }
        if (m == 0x01 || (m >= 0xd0 && m <= 0xd8)) {
            i += 2; // markers without a length
            continue;
        }
        if (m == 0xd9 || m == 0xda) {
            return false; // image data (or the end) before any frame header
        }
        const std::uint32_t length = be16(d + i + 2);
        if (m >= 0xc0 && m <= 0xcf && m != 0xc4 && m != 0xc8 && m != 0xcc) {
            if (i + 9 > n) {
                return false;
            }
            *h = be16(d + i + 5);
            *w = be16(d + i + 7);
            return true;
        }
        if (length < 2) {
            return false;
        }
        i += 2 + length;
    }
    return false;
}

// --- PNG through libpng ------------------------------------------------------------
//
// The functions below are kept free of C++ objects: libpng leaves them by
// longjmp on an error.

struct PngSource {
    const unsigned char* data;
    std::size_t size;
    std::size_t at;
    const char* name;
    char error[200];
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (src->size - src->at < length) {
        png_error(png, "the picture's data ends early");
    }
    std::memcpy(out, src->data + src->at, length);
    src->at += length;
}

// libpng's messages come here instead of its own lines on standard error.
void keepPngError(png_structp png, png_const_charp message) {
    auto* src = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(src->error, sizeof src->error, "%s", message != nullptr ? message : "broken PNG");
    png_longjmp(png, 1);
}
void logPngWarning(png_structp png, png_const_charp message) {
    auto* src = static_cast<PngSource*>(png_get_error_ptr(png));
    log("picture '%s': libpng: %s", src->name, message != nullptr ? message : "?");
}

png_structp newPngReader(PngSource* src) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, src, keepPngError, logPngWarning);
    if (png != nullptr) {
        // libpng's own limits too, and a cap on what one text or profile
        // chunk may inflate to.
        png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
        png_set_chunk_malloc_max(png, 4u << 20);
#if defined(PNG_SET_OPTION_SUPPORTED) && defined(PNG_IGNORE_ADLER32)
        // Each chunk's CRC already catches a damaged file; the zlib stream's
        // own checksum would cost a quarter of the decode.
        png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
        png_set_read_fn(png, src, readFromMemory);
    }
    return png;
}

// Every kind of PNG to 8-bit R, G, B bytes, with A when it has alpha; each
// row is then made 32-bit pixels by rowToPixels.
void toRgb(png_structp png, png_infop info, bool* alpha) {
    png_uint_32 w = 0, h = 0;
    int depth = 0, colorType = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &colorType, nullptr, nullptr, nullptr);
    if (w == 0 || h == 0 || w > static_cast<png_uint_32>(kMaxPictureSide) ||
        h > static_cast<png_uint_32>(kMaxPictureSide)) {
        png_error(png, "picture size beyond the limits");
    }
    *alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
}

// One row of R, G, B(, A) bytes at the start of `row` (4 bytes a pixel of
// room), turned in place into ARGB8888 pixels; without alpha the pixels are
// opaque (RGB888). A pixel's bytes read as one big-endian word are R G B A
// (or R G B and the next pixel's first byte), so a shift or a rotation makes
// it: about twice as fast as libpng's byte swap and filler.
void rowToPixels(unsigned char* row, png_uint_32 w, bool alpha) {
    if (alpha) {
        for (std::size_t at = 0, end = static_cast<std::size_t>(w) * 4; at < end; at += 4) {
            std::uint32_t v = 0;
            std::memcpy(&v, row + at, 4);
            v = SDL_SwapBE32(v);
            v = v >> 8 | v << 24;
            std::memcpy(row + at, &v, 4);
        }
        return;
    }
    // Backwards, so no pixel's bytes are overwritten before they are read;
    // the last pixel's fourth byte is the first of the row's spare room.
    for (std::size_t x = w; x-- > 0;) {
        std::uint32_t v = 0;
        std::memcpy(&v, row + x * 3, 4);
        v = 0xff000000u | SDL_SwapBE32(v) >> 8;
        std::memcpy(row + x * 4, &v, 4);
    }
}

SDL_Surface* pngToSurface(PngSource* src) {
    png_structp png = newPngReader(src);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    SDL_Surface* volatile surface = nullptr;
    png_bytep* volatile rows = nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        if (info == nullptr) {
            std::snprintf(src->error, sizeof src->error, "out of memory");
        }
        png_destroy_read_struct(&png, &info, nullptr);
        SDL_FreeSurface(surface);
        std::free(rows);
        return nullptr;
    }
    png_read_info(png, info);
    bool alpha = false;
    toRgb(png, info, &alpha);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(w) * (alpha ? 4 : 3)) {
        png_error(png, "unexpected row size");
    }
    surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(w), static_cast<int>(h), 32,
                                             alpha ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888);
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h));
    if (surface == nullptr || rows == nullptr) {
        std::snprintf(src->error, sizeof src->error, "out of memory for %u x %u pixels", static_cast<unsigned>(w),
                      static_cast<unsigned>(h));
        png_longjmp(png, 1);
    }
    for (png_uint_32 y = 0; y < h; ++y) {
        rows[y] = static_cast<png_bytep>(surface->pixels) + static_cast<std::size_t>(surface->pitch) * y;
    }
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    for (png_uint_32 y = 0; y < h; ++y) {
        rowToPixels(rows[y], w, alpha);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(rows);
    return surface;
}

// Null with `*notHere` set for a PNG this path does not take (interlaced).
SDL_Texture* pngIntoTexture(SDL_Renderer* renderer, PngSource* src, int* width, int* height, bool* notHere) {
    png_structp png = newPngReader(src);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    SDL_Texture* volatile texture = nullptr;
    unsigned char* volatile band = nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        if (info == nullptr) {
            std::snprintf(src->error, sizeof src->error, "out of memory");
        }
        png_destroy_read_struct(&png, &info, nullptr);
        if (texture != nullptr) {
            SDL_DestroyTexture(texture);
        }
        std::free(band);
        return nullptr;
    }
    png_read_info(png, info);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        *notHere = true;
        png_longjmp(png, 1);
    }
    bool alpha = false;
    toRgb(png, info, &alpha);
    png_read_update_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    const std::size_t pitch = static_cast<std::size_t>(w) * 4;
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(w) * (alpha ? 4 : 3)) {
        png_error(png, "unexpected row size");
    }
    texture = SDL_CreateTexture(renderer, alpha ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888,
                                SDL_TEXTUREACCESS_STATIC, static_cast<int>(w), static_cast<int>(h));
    constexpr png_uint_32 kBandRows = 32;
    band = static_cast<unsigned char*>(std::malloc(pitch * kBandRows));
    if (texture == nullptr || band == nullptr) {
        std::snprintf(src->error, sizeof src->error, "out of memory for a %u x %u texture: %s",
                      static_cast<unsigned>(w), static_cast<unsigned>(h), SDL_GetError());
        png_longjmp(png, 1);
    }
    for (png_uint_32 y = 0; y < h; y += kBandRows) {
        const png_uint_32 rows = std::min(kBandRows, h - y);
        for (png_uint_32 r = 0; r < rows; ++r) {
            png_read_row(png, band + pitch * r, nullptr);
            rowToPixels(band + pitch * r, w, alpha);
        }
        const SDL_Rect where{0, static_cast<int>(y), static_cast<int>(w), static_cast<int>(rows)};
        if (SDL_UpdateTexture(texture, &where, band, static_cast<int>(pitch)) != 0) {
            png_error(png, "texture update failed");
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(band);
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return texture;
}

void setWhy(std::string* why, std::string text) {
    if (why != nullptr) {
        *why = std::move(text);
    }
}

// SDL reports a failed allocation as "Out of memory"; say so plainly.
std::string decoderMessage(const char* message) {
    std::string text = message != nullptr && *message != '\0' ? message : "the decoder gave no reason";
    if (text.find("Out of memory") != std::string::npos || text.find("out of memory") != std::string::npos) {
        return "out of memory while decoding (" + text + ")";
    }
    return text;
}

} // namespace

std::optional<PictureHeader> checkPictureHeader(const unsigned char* d, std::size_t n, std::string* why) {
    PictureHeader header;
    std::uint32_t w = 0, h = 0;
    if (d == nullptr) {
        n = 0;
    }
    if (n >= 24 && std::memcmp(d, kPngSignature, 8) == 0) {
        if (std::memcmp(d + 12, "IHDR", 4) != 0) {
            setWhy(why, "a PNG without its header chunk");
            return std::nullopt;
        }
        header.format = PictureHeader::Format::Png;
        w = be32(d + 16);
        h = be32(d + 20);
    } else if (n >= 4 && d[0] == 0xff && d[1] == 0xd8) {
        if (!jpegSize(d, n, &w, &h)) {
            setWhy(why, "a JPEG without a frame header");
            return std::nullopt;
        }
        header.format = PictureHeader::Format::Jpeg;
    } else if (n >= 26 && d[0] == 'B' && d[1] == 'M') {
        header.format = PictureHeader::Format::Bmp;
        const std::uint32_t infoSize = le32(d + 14);
        if (infoSize == 12) {
            w = le16(d + 18);
            h = le16(d + 20);
        } else if (infoSize >= 40) {
            const auto sw = static_cast<std::int32_t>(le32(d + 18));
            const auto sh = static_cast<std::int32_t>(le32(d + 22));
            // Rows may run downwards (a negative height).
            w = sw < 0 ? 0 : static_cast<std::uint32_t>(sw);
            h = sh == INT32_MIN ? UINT32_MAX : static_cast<std::uint32_t>(sh < 0 ? -sh : sh);
        } else {
            setWhy(why, "a BMP with an unknown header");
            return std::nullopt;
        }
    } else {
        setWhy(why, "not a picture (the game reads PNG, JPEG and BMP)");
        return std::nullopt;
    }
    const std::uint64_t bytes = std::uint64_t{w} * h * 4;
    if (w == 0 || h == 0 || w > static_cast<std::uint32_t>(kMaxPictureSide) ||
        h > static_cast<std::uint32_t>(kMaxPictureSide) || bytes > kMaxPictureBytes) {
        char text[160];
        std::snprintf(text, sizeof text, "claims %u x %u pixels; a picture may have 1 to %d a side", w, h,
                      kMaxPictureSide);
        setWhy(why, text);
        return std::nullopt;
    }
    header.width = static_cast<int>(w);
    header.height = static_cast<int>(h);
    return header;
}

std::optional<std::vector<unsigned char>> readPictureFile(const std::string& path, std::string* why) {
    return Files::readRegularFile(path, kMaxPictureFileBytes, why);
}

SDL_Surface* decodePicture(const unsigned char* data, std::size_t size, const std::string& name, std::string* why) {
    const auto header = checkPictureHeader(data, size, why);
    if (!header) {
        return nullptr;
    }
    if (header->format == PictureHeader::Format::Png) {
        PngSource src{data, size, 0, name.c_str(), {}};
        SDL_Surface* s = pngToSurface(&src);
        if (s == nullptr) {
            setWhy(why, src.error[0] != '\0' ? src.error : "broken PNG");
        }
        return s;
    }
    if (size > static_cast<std::size_t>(INT32_MAX)) {
        setWhy(why, "too many bytes");
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    SDL_Surface* s = header->format == PictureHeader::Format::Jpeg ? IMG_LoadJPG_RW(rw) : IMG_LoadBMP_RW(rw);
    SDL_RWclose(rw);
    if (s == nullptr) {
        setWhy(why, decoderMessage(IMG_GetError()));
    }
    return s;
}

SDL_Texture* decodePictureIntoTexture(SDL_Renderer* renderer, const unsigned char* data, std::size_t size,
                                      const std::string& name, int* width, int* height, std::string* why) {
    if (renderer == nullptr) {
        setWhy(why, "no renderer");
        return nullptr;
    }
    const auto header = checkPictureHeader(data, size, why);
    if (!header) {
        return nullptr;
    }
    if (header->format == PictureHeader::Format::Png) {
        PngSource src{data, size, 0, name.c_str(), {}};
        bool notHere = false;
        if (SDL_Texture* t = pngIntoTexture(renderer, &src, width, height, &notHere)) {
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            return t;
        }
        if (!notHere) {
            setWhy(why, src.error[0] != '\0' ? src.error : "broken PNG");
            return nullptr;
        }
    }
    SDL_Surface* s = decodePicture(data, size, name, why);
    if (s == nullptr) {
        return nullptr;
    }
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
    if (t == nullptr) {
        setWhy(why, "cannot make a texture: " + decoderMessage(SDL_GetError()));
    } else {
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        *width = s->w;
        *height = s->h;
    }
    SDL_FreeSurface(s);
    return t;
}

} // namespace eng
