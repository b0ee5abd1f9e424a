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

constexpr std::size_t kWavHeaderBytes = 44;

// The header of a WAV file image of 16-bit PCM, written in front of the
// samples that follow it.
void writeWavHeader(std::vector<unsigned char>& out, long rate, int channels) {
    const auto pcm = static_cast<std::uint32_t>(out.size() - kWavHeaderBytes);
    const auto r = static_cast<std::uint32_t>(rate);
    const auto c = static_cast<std::uint32_t>(channels);
    unsigned char* p = out.data();
    std::memcpy(p, "RIFF", 4);
    putLe32(p + 4, 36 + pcm);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    putLe32(p + 16, 16);
    putLe32(p + 20, 1 | c << 16); // PCM, then the channels
    putLe32(p + 24, r);
    putLe32(p + 28, r * c * 2);
    putLe32(p + 32, (c * 2) | 16u << 16); // bytes a frame, then bits a sample
    std::memcpy(p + 36, "data", 4);
    putLe32(p + 40, pcm);
}

} // namespace

#ifdef DRESSUP_HAVE_MPG123
// The decoder's place in the file: what has been fed to it, and the samples
// so far behind room for the WAV header.
struct EffectDecode::Mp3 {
    mpg123_handle* h = nullptr;
    std::size_t fed = 0;
    std::vector<unsigned char> out = std::vector<unsigned char>(kWavHeaderBytes);
    long rate = 0;
    int channels = 0;
    std::size_t limit = 0; // bytes of samples in kMaxEffectSeconds, once the format is known

    ~Mp3() {
        if (h != nullptr) {
            mpg123_delete(h);
        }
    }
    std::size_t samples() const { return out.size() - kWavHeaderBytes; }
};
#else
struct EffectDecode::Mp3 {};
#endif

EffectDecode::EffectDecode(std::vector<unsigned char> file, bool stereo) : file_(std::move(file)), stereo_(stereo) {}
EffectDecode::~EffectDecode() = default;

void EffectDecode::refuse(std::string why) {
    why_ = std::move(why);
    sound_.reset();
    mp3_.reset();
    ended_ = true;
}

void EffectDecode::start() {
    started_ = true;
    if (isWav(file_)) {
        sound_ = checkedWav(file_, &why_);
        ended_ = true;
        return;
    }
    if (!looksLikeMp3(file_)) {
        refuse("not an MP3 or WAV sound");
        return;
    }
#ifdef DRESSUP_HAVE_MPG123
    static const bool ready = mpg123_init() == MPG123_OK;
    int err = MPG123_OK;
    mp3_ = std::make_unique<Mp3>();
    mp3_->h = ready ? mpg123_new(nullptr, &err) : nullptr;
    if (mp3_->h == nullptr) {
        refuse(std::string("cannot start the MP3 decoder: ") + mpg123_plain_strerror(err));
        return;
    }
    if (stereo_) {
        mpg123_param(mp3_->h, MPG123_ADD_FLAGS, MPG123_FORCE_STEREO, 0.0);
    }
    mpg123_format_none(mp3_->h);
    const long* rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    for (std::size_t i = 0; i < count; ++i) {
        mpg123_format(mp3_->h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    if (mpg123_open_feed(mp3_->h) != MPG123_OK) {
        refuse(std::string("the MP3 decoder refused it: ") + mpg123_strerror(mp3_->h));
    }
#else
    sound_ = std::move(file_); // decoded by SDL_mixer; the file size is the bound
    ended_ = true;
#endif
}

bool EffectDecode::step(double seconds) {
    if (!started_) {
        start();
    }
    if (ended_) {
        return true;
    }
#ifdef DRESSUP_HAVE_MPG123
    Mp3& m = *mp3_;
    // The file goes in a piece at a time, as the decoder asks for more.
    constexpr std::size_t kFeedBytes = 16384;
    // What one read may fill; before the format is known, room for the
    // first frames of any format.
    constexpr std::size_t kReadRoom = 16384;
    const auto sliceEnd = [&m, seconds] {
        if (m.rate <= 0) {
            return m.samples() + kReadRoom;
        }
        const double bytes = std::max(seconds, 0.0) * static_cast<double>(m.rate) * m.channels * 2;
        return m.samples() + static_cast<std::size_t>(std::min(bytes, 1e9)) + 1;
    };
    std::size_t until = sliceEnd();
    unsigned char buffer[kReadRoom];
    while (m.samples() < until) {
        std::size_t got = 0;
        const int rc = mpg123_read(m.h, buffer, std::min(until - m.samples(), kReadRoom), &got);
        m.out.insert(m.out.end(), buffer, buffer + got);
        if (rc == MPG123_NEW_FORMAT) {
            if (m.samples() != 0) {
                refuse("its sound changes format part way");
                return true;
            }
            int encoding = 0;
            mpg123_getformat(m.h, &m.rate, &m.channels, &encoding);
            m.limit = static_cast<std::size_t>(kMaxEffectSeconds * static_cast<double>(m.rate)) *
                      static_cast<std::size_t>(m.channels) * 2;
            until = sliceEnd(); // a slice of this format's length
            continue;
        }
        if (m.limit != 0 && m.samples() > m.limit) {
            refuse("lasts more than " + secondsText(kMaxEffectSeconds) + ", longer than an effect may");
            return true;
        }
        if (rc == MPG123_NEED_MORE && m.fed < file_.size()) {
            const std::size_t piece = std::min(kFeedBytes, file_.size() - m.fed);
            if (mpg123_feed(m.h, file_.data() + m.fed, piece) != MPG123_OK) {
                refuse(std::string("the MP3 decoder refused it: ") + mpg123_strerror(m.h));
                return true;
            }
            m.fed += piece;
            continue;
        }
        if (rc == MPG123_NEED_MORE || rc == MPG123_DONE) {
            finishMp3(); // everything in the file has been decoded
            return true;
        }
        if (rc != MPG123_OK) {
            refuse(std::string("the MP3 decoder failed: ") + mpg123_strerror(m.h));
            return true;
        }
    }
    return false;
#else
    (void)seconds;
    return true;
#endif
}

void EffectDecode::finishMp3() {
#ifdef DRESSUP_HAVE_MPG123
    Mp3& m = *mp3_;
    if (m.samples() == 0 || m.rate <= 0 || m.channels <= 0) {
        refuse("no sound in it (not an MP3?)");
        return;
    }
    writeWavHeader(m.out, m.rate, m.channels);
    sound_ = std::move(m.out);
    mp3_.reset();
    file_ = {};
    ended_ = true;
#endif
}

std::optional<std::vector<unsigned char>> EffectDecode::take(std::string* why) {
    if (!ended_) {
        setWhy(why, "its decode has not ended");
        return std::nullopt;
    }
    if (!sound_) {
        setWhy(why, why_);
        return std::nullopt;
    }
    std::optional<std::vector<unsigned char>> out = std::move(sound_);
    sound_.reset();
    return out;
}

std::optional<std::vector<unsigned char>> boundedEffect(std::vector<unsigned char> file, std::string* why,
                                                        bool stereo) {
    EffectDecode decode(std::move(file), stereo);
    while (!decode.step(kMaxEffectSeconds + 1.0)) {
    }
    return decode.take(why);
}

} // namespace eng
