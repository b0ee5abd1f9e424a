#include "sound_decode.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#ifdef DRESSUP_HAVE_MPG123
#include <mpg123.h>
#endif

namespace eng {
namespace {

void setWhy(std::string* why, std::string text) {
    if (why != nullptr) {
        *why = std::move(text);
    }
}

std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
bool isWav(const std::vector<unsigned char>& f) {
    return f.size() >= 12 && std::memcmp(f.data(), "RIFF", 4) == 0 && std::memcmp(f.data() + 8, "WAVE", 4) == 0;
}

} // namespace

bool looksLikeMp3(const std::vector<unsigned char>& f) {
    return (f.size() >= 3 && std::memcmp(f.data(), "ID3", 3) == 0) ||
           (f.size() >= 2 && f[0] == 0xff && (f[1] & 0xe0) == 0xe0);
}

namespace {

std::string secondsText(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", s);
    return text;
}

void putLe32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<unsigned char>(v >> (8 * i));
    }
}

std::uint32_t le16(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}

// A WAV's length from what it holds: the sound bytes that are there (not
// the size its data chunk claims) over the frames a second its samples
// make (not the byte rate the header states, which nothing decodes by).
// Only plain samples (PCM, float, A-law, mu-law) are taken: their size
// is their bits.
std::optional<std::vector<unsigned char>> checkedWav(const std::vector<unsigned char>& f, std::string* why) {
    std::uint32_t encoding = 0, channels = 0, rate = 0, bits = 0;
    bool format = false;
    std::size_t at = 12;
    while (at + 8 <= f.size()) {
        const std::uint32_t size = le32(f.data() + at + 4);
        const unsigned char* body = f.data() + at + 8;
        if (std::memcmp(f.data() + at, "fmt ", 4) == 0 && size >= 16 && at + 8 + 16 <= f.size()) {
            encoding = le16(body);
            channels = le16(body + 2);
            rate = le32(body + 4);
            bits = le16(body + 14);
            if (encoding == 0xfffe && size >= 40 && at + 8 + 40 <= f.size()) {
                encoding = le16(body + 24); // the extensible format's own encoding
            }
            format = true;
        } else if (std::memcmp(f.data() + at, "data", 4) == 0) {
            if (!format) {
                setWhy(why, "a WAV without its format before the sound");
                return std::nullopt;
            }
            if (encoding != 1 && encoding != 3 && encoding != 6 && encoding != 7) {
                char text[96];
                std::snprintf(text, sizeof text, "a WAV of encoding 0x%x; an effect is plain samples (or an MP3)",
                              static_cast<unsigned>(encoding));
                setWhy(why, text);
                return std::nullopt;
            }
            if (channels == 0 || rate == 0 || bits == 0 || bits % 8 != 0) {
                setWhy(why, "a WAV whose format has no channels, rate or sample size");
                return std::nullopt;
            }
            const std::size_t held = std::min<std::size_t>(size, f.size() - at - 8);
            const double seconds = static_cast<double>(held) / (static_cast<double>(rate) * channels * bits / 8.0);
            if (seconds > kMaxEffectSeconds) {
                setWhy(why, "lasts " + secondsText(seconds) + "; an effect may last " + secondsText(kMaxEffectSeconds));
                return std::nullopt;
            }
            // The mixer gets the sizes of what is there: it makes room for
            // the size a chunk claims before it reads.
            std::vector<unsigned char> out(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(at + 8 + held));
            putLe32(out.data() + at + 4, static_cast<std::uint32_t>(held));
            putLe32(out.data() + 4, static_cast<std::uint32_t>(out.size() - 8));
            return out;
        }
        at += 8 + static_cast<std::size_t>(size) + (size & 1);
    }
    setWhy(why, "a WAV without sound data");
    return std::nullopt;
}

#ifdef DRESSUP_HAVE_MPG123
void putLe(std::vector<unsigned char>& out, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
    }
}

// 16-bit PCM in a WAV file image.
std::vector<unsigned char> wavOf(const std::vector<unsigned char>& pcm, long rate, int channels) {
    std::vector<unsigned char> out(44 + pcm.size());
    std::memcpy(out.data(), "RIFF", 4);
    putLe(out, 4, static_cast<std::uint32_t>(36 + pcm.size()), 4);
    std::memcpy(out.data() + 8, "WAVEfmt ", 8);
    putLe(out, 16, 16, 4);
    putLe(out, 20, 1, 2); // PCM
    putLe(out, 22, static_cast<std::uint32_t>(channels), 2);
    putLe(out, 24, static_cast<std::uint32_t>(rate), 4);
    putLe(out, 28, static_cast<std::uint32_t>(rate * channels * 2), 4);
    putLe(out, 32, static_cast<std::uint32_t>(channels * 2), 2);
    putLe(out, 34, 16, 2);
    std::memcpy(out.data() + 36, "data", 4);
    putLe(out, 40, static_cast<std::uint32_t>(pcm.size()), 4);
    std::memcpy(out.data() + 44, pcm.data(), pcm.size());
    return out;
}

// Decodes an MP3 and stops as soon as it runs past the bound.
std::optional<std::vector<unsigned char>> decodedMp3(const std::vector<unsigned char>& f, std::string* why) {
    static const bool ready = mpg123_init() == MPG123_OK;
    int err = MPG123_OK;
    mpg123_handle* h = ready ? mpg123_new(nullptr, &err) : nullptr;
    if (h == nullptr) {
        setWhy(why, std::string("cannot start the MP3 decoder: ") + mpg123_plain_strerror(err));
        return std::nullopt;
    }
    struct Closer {
        mpg123_handle* h;
        ~Closer() { mpg123_delete(h); }
    } closer{h};
    mpg123_format_none(h);
    const long* rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    for (std::size_t i = 0; i < count; ++i) {
        mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    if (mpg123_open_feed(h) != MPG123_OK || mpg123_feed(h, f.data(), f.size()) != MPG123_OK) {
        setWhy(why, std::string("the MP3 decoder refused it: ") + mpg123_strerror(h));
        return std::nullopt;
    }
    std::vector<unsigned char> pcm;
    long rate = 0;
    int channels = 0, encoding = 0;
    std::size_t limit = 0;
    unsigned char buffer[16384];
    for (;;) {
        std::size_t got = 0;
        const int rc = mpg123_read(h, buffer, sizeof buffer, &got);
        if (rc == MPG123_NEW_FORMAT) {
            if (!pcm.empty()) {
                setWhy(why, "its sound changes format part way");
                return std::nullopt;
            }
            mpg123_getformat(h, &rate, &channels, &encoding);
            limit = static_cast<std::size_t>(kMaxEffectSeconds * static_cast<double>(rate)) *
                    static_cast<std::size_t>(channels) * 2;
            continue;
        }
        pcm.insert(pcm.end(), buffer, buffer + got);
        if (limit != 0 && pcm.size() > limit) {
            setWhy(why, "lasts more than " + secondsText(kMaxEffectSeconds) + ", longer than an effect may");
            return std::nullopt;
        }
        if (rc == MPG123_NEED_MORE || rc == MPG123_DONE) {
            break; // everything fed has been decoded
        }
        if (rc != MPG123_OK) {
            setWhy(why, std::string("the MP3 decoder failed: ") + mpg123_strerror(h));
            return std::nullopt;
        }
    }
    if (pcm.empty() || rate <= 0 || channels <= 0) {
        setWhy(why, "no sound in it (not an MP3?)");
        return std::nullopt;
    }
    return wavOf(pcm, rate, channels);
}
#endif

} // namespace

std::optional<std::vector<unsigned char>> boundedEffect(const std::vector<unsigned char>& file, std::string* why) {
    if (isWav(file)) {
        return checkedWav(file, why);
    }
#ifdef DRESSUP_HAVE_MPG123
    if (looksLikeMp3(file)) {
        return decodedMp3(file, why);
    }
#else
    if (looksLikeMp3(file)) {
        return file; // decoded by SDL_mixer; the file size is the bound
    }
#endif
    setWhy(why, "not an MP3 or WAV sound");
    return std::nullopt;
}

} // namespace eng
