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
#include <mutex>
#include <set>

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

// The picture size of a WebP: from its first chunk, which is the picture
// itself (VP8L lossless, VP8 lossy) or the extended header (VP8X) with the
// canvas size.
bool webpSize(const unsigned char* d, std::size_t n, std::uint32_t* w, std::uint32_t* h) {
    if (std::memcmp(d + 12, "VP8L", 4) == 0) {
        if (d[20] != 0x2f) {
            return false;
        }
        const std::uint32_t bits = le32(d + 21);
        *w = (bits & 0x3fffu) + 1;
        *h = ((bits >> 14) & 0x3fffu) + 1;
        return true;
    }
    if (std::memcmp(d + 12, "VP8 ", 4) == 0) {
        if (n < 30 || d[23] != 0x9d || d[24] != 0x01 || d[25] != 0x2a) {
            return false;
        }
        *w = le16(d + 26) & 0x3fffu;
        *h = le16(d + 28) & 0x3fffu;
        return true;
    }
    if (std::memcmp(d + 12, "VP8X", 4) == 0) {
        if (n < 30) {
            return false;
        }
        *w = (le16(d + 24) | std::uint32_t{d[26]} << 16) + 1;
        *h = (le16(d + 27) | std::uint32_t{d[29]} << 16) + 1;
        return true;
    }
    return false;
}

// True when a JPEG has more than kMaxJpegScans scans (start-of-scan
// markers): each scan of a progressive JPEG is a pass over the whole
// picture, so their number bounds the decode's work. The scans' data is
// walked over (a 0xff in it is followed by 0 or a restart marker).
bool tooManyJpegScans(const unsigned char* d, std::size_t n) {
    int scans = 0;
    std::size_t i = 2;
    while (i + 4 <= n) {
        if (d[i] != 0xff) {
            return false; // broken: the decoder says so
        }
        const unsigned char m = d[i + 1];
        if (m == 0xff || m == 0x01 || (m >= 0xd0 && m <= 0xd8)) {
            i += m == 0xff ? 1 : 2;
            continue;
        }
        if (m == 0xd9) {
            return false;
        }
        i += 2 + be16(d + i + 2);
        if (m != 0xda) {
            continue;
        }
        if (++scans > kMaxJpegScans) {
            return true;
        }
        while (i + 1 < n && !(d[i] == 0xff && d[i + 1] != 0 && (d[i + 1] < 0xd0 || d[i + 1] > 0xd7))) {
            ++i;
        }
    }
    return false;
}

// --- PNG through libpng's progressive reader -------------------------------------
//
// The file is handed to libpng a chunk at a time (the image data in small
// pieces), and no more once the image's last row has come: whatever follows
// (more deflate data, more chunks) is never inflated. Text and metadata
// chunks are only checksummed, never inflated or parsed: the game uses none.
// The functions below are kept free of C++ objects: libpng leaves them by
// longjmp on an error.

struct PngSource {
    const unsigned char* data;
    std::size_t size;
    const char* name;
    char error[200];
    char warning[200]; // libpng's first warning
    int warnings;
};

// Where the rows go: a surface (any PNG), or a texture a band of rows at a
// time (not interlaced). Lives outside the function that calls setjmp.
struct PngTarget {
    PngSource* src;
    SDL_Renderer* renderer; // null: into `surface`
    png_uint_32 w, h;
    std::size_t rowBytes; // 3 or 4 a pixel, as libpng hands the rows over
    bool alpha;
    int lastPass;
    bool done; // the last row of the last pass has come
    bool interlaced; // refused by the texture path
    SDL_Surface* surface;
    SDL_Texture* texture;
    unsigned char* band;
    png_uint_32 bandStart;
};

constexpr png_uint_32 kBandRows = 32;
constexpr std::size_t kImageDataPiece = 32 * 1024;

// libpng's messages come here instead of its own lines on standard error;
// warnings are counted and the first kept, for one line about the file.
void keepPngError(png_structp png, png_const_charp message) {
    auto* src = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(src->error, sizeof src->error, "%s", message != nullptr ? message : "broken PNG");
    png_longjmp(png, 1);
}
void keepPngWarning(png_structp png, png_const_charp message) {
    auto* src = static_cast<PngSource*>(png_get_error_ptr(png));
    if (src->warnings++ == 0) {
        std::snprintf(src->warning, sizeof src->warning, "%s", message != nullptr ? message : "?");
    }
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

void pngInfoReady(png_structp png, png_infop info) {
    auto* t = static_cast<PngTarget*>(png_get_progressive_ptr(png));
    if (t->renderer != nullptr && png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        t->interlaced = true;
        png_longjmp(png, 1);
    }
    toRgb(png, info, &t->alpha);
    t->lastPass = png_set_interlace_handling(png) - 1;
    png_read_update_info(png, info);
    t->w = png_get_image_width(png, info);
    t->h = png_get_image_height(png, info);
    t->rowBytes = static_cast<std::size_t>(t->w) * (t->alpha ? 4 : 3);
    if (png_get_rowbytes(png, info) != t->rowBytes) {
        png_error(png, "unexpected row size");
    }
    const Uint32 format = t->alpha ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888;
    const int w = static_cast<int>(t->w), h = static_cast<int>(t->h);
    if (t->renderer == nullptr) {
        t->surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
    } else {
        t->texture = SDL_CreateTexture(t->renderer, format, SDL_TEXTUREACCESS_STATIC, w, h);
        t->band = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(t->w) * 4 * kBandRows));
    }
    if (t->surface == nullptr && (t->texture == nullptr || t->band == nullptr)) {
        std::snprintf(t->src->error, sizeof t->src->error, "out of memory for %u x %u pixels: %s",
                      static_cast<unsigned>(t->w), static_cast<unsigned>(t->h), SDL_GetError());
        png_longjmp(png, 1);
    }
}

void pngRowReady(png_structp png, png_bytep row, png_uint_32 y, int pass) {
    auto* t = static_cast<PngTarget*>(png_get_progressive_ptr(png));
    if (t->done || y >= t->h) {
        return;
    }
    if (row != nullptr && t->surface != nullptr) {
        auto* into = static_cast<png_bytep>(t->surface->pixels) + static_cast<std::size_t>(t->surface->pitch) * y;
        if (t->lastPass > 0) {
            png_progressive_combine_row(png, into, row); // this pass's pixels into the row so far
        } else {
            std::memcpy(into, row, t->rowBytes);
        }
    } else if (row != nullptr) {
        // Not interlaced: the rows come in order, each once.
        const std::size_t pitch = static_cast<std::size_t>(t->w) * 4;
        unsigned char* into = t->band + pitch * (y - t->bandStart);
        std::memcpy(into, row, t->rowBytes);
        rowToPixels(into, t->w, t->alpha);
        if (y + 1 - t->bandStart == kBandRows || y + 1 == t->h) {
            const SDL_Rect where{0, static_cast<int>(t->bandStart), static_cast<int>(t->w),
                                 static_cast<int>(y + 1 - t->bandStart)};
            if (SDL_UpdateTexture(t->texture, &where, t->band, static_cast<int>(pitch)) != 0) {
                png_error(png, "texture update failed");
            }
            t->bandStart = y + 1;
        }
    }
    if (pass == t->lastPass && y + 1 == t->h) {
        t->done = true;
    }
}

// Hands the file to libpng until the image is complete. Chunks other than
// the image data go whole, so libpng never gathers one piece by piece.
void feedPng(png_structp png, png_infop info, const PngSource* src, const PngTarget* t) {
    auto feed = [&](std::size_t at, std::size_t n) {
        png_process_data(png, info, const_cast<png_bytep>(src->data + at), n);
    };
    std::size_t at = sizeof kPngSignature;
    feed(0, at);
    while (!t->done && at < src->size) {
        const std::size_t left = src->size - at;
        std::size_t length = left;
        bool imageData = false;
        if (left >= 12) {
            length = std::min<std::size_t>(left, std::size_t{12} + be32(src->data + at));
            imageData = std::memcmp(src->data + at + 4, "IDAT", 4) == 0;
        }
        for (std::size_t done = 0; done < length && !t->done;) {
            const std::size_t n = imageData ? std::min(kImageDataPiece, length - done) : length - done;
            feed(at + done, n);
            done += n;
        }
        at += length;
    }
}

// The chunks libpng would otherwise inflate or parse for nothing.
constexpr png_byte kIgnoredChunks[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0tIME\0pHYs\0sBIT\0sRGB\0"
                                      "cHRM\0gAMA\0bKGD\0hIST\0oFFs\0pCAL\0sCAL";

// True when every row has come; false with src->error (or t->interlaced).
bool readPng(PngTarget* t) {
    PngSource* src = t->src;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, src, keepPngError, keepPngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        std::snprintf(src->error, sizeof src->error, "out of memory");
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // libpng's own limits too, and a cap on what one chunk may inflate to.
    png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
    png_set_chunk_malloc_max(png, 4u << 20);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnoredChunks,
                                static_cast<int>(sizeof kIgnoredChunks / 5));
#if defined(PNG_SET_OPTION_SUPPORTED) && defined(PNG_IGNORE_ADLER32)
    // Each chunk's CRC already catches a damaged file; the zlib stream's
    // own checksum would cost a quarter of the decode.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_set_progressive_read_fn(png, t, pngInfoReady, pngRowReady, nullptr);
    feedPng(png, info, src, t);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!t->done) {
        std::snprintf(src->error, sizeof src->error, "the picture's data ends early");
        return false;
    }
    return true;
}

SDL_Surface* pngToSurface(PngSource* src) {
    PngTarget t{};
    t.src = src;
    if (!readPng(&t)) {
        SDL_FreeSurface(t.surface);
        return nullptr;
    }
    for (png_uint_32 y = 0; y < t.h; ++y) {
        rowToPixels(static_cast<png_bytep>(t.surface->pixels) + static_cast<std::size_t>(t.surface->pitch) * y, t.w,
                    t.alpha);
    }
    return t.surface;
}

// Null with `*notHere` set for a PNG this path does not take (interlaced).
SDL_Texture* pngIntoTexture(SDL_Renderer* renderer, PngSource* src, int* width, int* height, bool* notHere) {
    PngTarget t{};
    t.src = src;
    t.renderer = renderer;
    const bool read = readPng(&t);
    std::free(t.band);
    if (!read) {
        if (t.texture != nullptr) {
            SDL_DestroyTexture(t.texture);
        }
        *notHere = t.interlaced;
        return nullptr;
    }
    *width = static_cast<int>(t.w);
    *height = static_cast<int>(t.h);
    return t.texture;
}

// The one line a PNG gets: its failure with libpng's first warning, or,
// when it decoded, the warnings alone.
std::string pngFailure(const PngSource& src) {
    std::string text = src.error[0] != '\0' ? src.error : "broken PNG";
    if (src.warnings > 0) {
        text += std::string(" (libpng warned: ") + src.warning +
                (src.warnings > 1 ? ", and " + std::to_string(src.warnings - 1) + " more" : "") + ")";
    }
    return text;
}
// The pictures whose warnings have been said, since the engine began.
std::mutex g_warnedLock;
std::set<std::string> g_warned;

// Once per picture name: a picture that is let go and decoded again (or
// decoded ahead on a worker and then again) does not say it twice.
void logPngWarnings(const PngSource& src) {
    if (src.warnings > 0) {
        {
            const std::lock_guard<std::mutex> hold(g_warnedLock);
            if (!g_warned.insert(src.name).second) {
                return;
            }
        }
        log("picture '%s': libpng: %s%s", src.name, src.warning,
            src.warnings > 1 ? (" (and " + std::to_string(src.warnings - 1) + " more warnings)").c_str() : "");
    }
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

// SDL_image's WebP surface as the other decoders give theirs: the header's
// size (an extended file's canvas is checked against its picture by libwebp),
// and an opaque one's 24-bit pixels widened to 32.
SDL_Surface* webpToPixels(SDL_Surface* s, const PictureHeader& header, std::string* why) {
    if (s->w != header.width || s->h != header.height) {
        setWhy(why, "a broken WebP (its picture is not the size of its header)");
        SDL_FreeSurface(s);
        return nullptr;
    }
    if (s->format->BytesPerPixel == 4) {
        return s;
    }
    SDL_Surface* wide = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(s);
    if (wide == nullptr) {
        setWhy(why, "out of memory while decoding (" + decoderMessage(SDL_GetError()) + ")");
    }
    return wide;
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
    } else if (n >= 26 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WEBP", 4) == 0) {
        // Its RIFF header counts the file's bytes: fewer here is a file cut short.
        const std::uint64_t whole = std::uint64_t{le32(d + 4)} + 8;
        if (whole > n) {
            char text[160];
            std::snprintf(text, sizeof text, "a WebP cut short (%zu of its %llu bytes)", n,
                          static_cast<unsigned long long>(whole));
            setWhy(why, text);
            return std::nullopt;
        }
        if (!webpSize(d, n, &w, &h)) {
            setWhy(why, "a WebP without a picture header");
            return std::nullopt;
        }
        header.format = PictureHeader::Format::Webp;
    } else {
        setWhy(why, "not a picture (the game reads PNG, WebP, JPEG and BMP)");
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

void forgetPictureWarnings() {
    const std::lock_guard<std::mutex> hold(g_warnedLock);
    g_warned.clear();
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
        PngSource src{data, size, name.c_str(), {}, {}, 0};
        SDL_Surface* s = pngToSurface(&src);
        if (s == nullptr) {
            setWhy(why, pngFailure(src));
        } else {
            logPngWarnings(src);
        }
        return s;
    }
    if (size > static_cast<std::size_t>(INT32_MAX)) {
        setWhy(why, "too many bytes");
        return nullptr;
    }
    if (header->format == PictureHeader::Format::Jpeg && tooManyJpegScans(data, size)) {
        setWhy(why, "a JPEG of more than " + std::to_string(kMaxJpegScans) + " scans");
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    SDL_Surface* s = nullptr;
    switch (header->format) {
    case PictureHeader::Format::Webp: s = IMG_LoadWEBP_RW(rw); break;
    case PictureHeader::Format::Jpeg: s = IMG_LoadJPG_RW(rw); break;
    default: s = IMG_LoadBMP_RW(rw); break;
    }
    SDL_RWclose(rw);
    if (s == nullptr) {
        const std::string message = decoderMessage(IMG_GetError());
        setWhy(why, header->format == PictureHeader::Format::Webp ? "a broken WebP (" + message + ")" : message);
        return nullptr;
    }
    if (header->format == PictureHeader::Format::Webp) {
        return webpToPixels(s, *header, why);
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
        PngSource src{data, size, name.c_str(), {}, {}, 0};
        bool notHere = false;
        if (SDL_Texture* t = pngIntoTexture(renderer, &src, width, height, &notHere)) {
            logPngWarnings(src);
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            return t;
        }
        if (!notHere) {
            setWhy(why, pngFailure(src));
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
