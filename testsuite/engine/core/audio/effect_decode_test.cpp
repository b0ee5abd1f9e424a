// The effects' decoder on its own: a decode a slice at a time gives the
// samples of one whole decode, and a sound too long for an effect is refused
// as soon as it runs past the bound, not after it has been decoded whole.
#include "core/audio/sound_decode.hpp"
#include "engine/audio.hpp"
#include "engine/files.hpp"
#include "engine/log.hpp"
#include "support/headless.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

const std::string kMedia = std::string(DRESSUP_TEST_DATA) + "/media";

Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t le(const Bytes& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = v << 8 | b[at + static_cast<std::size_t>(i)];
    }
    return v;
}

void writeBytes(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// What libmpg123 makes of the whole file fed at once and read to its end:
// 16-bit samples, their rate and channels.
struct Pcm {
    Bytes samples;
    long rate = 0;
    int channels = 0;
};

Pcm referenceDecode(const Bytes& file, bool stereo = false) {
    Pcm out;
    mpg123_init();
    int err = MPG123_OK;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    EXPECT_NE(h, nullptr);
    if (h == nullptr) {
        return out;
    }
    if (stereo) {
        mpg123_param(h, MPG123_ADD_FLAGS, MPG123_FORCE_STEREO, 0.0);
    }
    mpg123_format_none(h);
    const long* rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    for (std::size_t i = 0; i < count; ++i) {
        mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    mpg123_open_feed(h);
    mpg123_feed(h, file.data(), file.size());
    unsigned char buffer[4096];
    for (;;) {
        std::size_t got = 0;
        const int rc = mpg123_read(h, buffer, sizeof buffer, &got);
        out.samples.insert(out.samples.end(), buffer, buffer + got);
        if (rc == MPG123_NEW_FORMAT) {
            int encoding = 0;
            mpg123_getformat(h, &out.rate, &out.channels, &encoding);
        } else if (rc != MPG123_OK) {
            break;
        }
    }
    mpg123_delete(h);
    return out;
}

// Each 16-bit sample of a mono sound twice: left and right.
Bytes bothChannels(const Bytes& mono) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < mono.size(); i += 2) {
        out.insert(out.end(), {mono[i], mono[i + 1], mono[i], mono[i + 1]});
    }
    return out;
}

// Decodes `file` in steps of `seconds`; the steps it took until it ended.
int stepsToEnd(eng::EffectDecode& decode, double seconds) {
    int steps = 0;
    while (true) {
        ++steps;
        if (decode.step(seconds)) {
            return steps;
        }
        if (steps > 100000) {
            ADD_FAILURE() << "the decode never ends";
            return steps;
        }
    }
}

// `frames` silent MPEG-1 layer III frames, mono, 32 kbit/s at 44.1 kHz:
// 104 bytes and 1152 samples (26 ms) each.
Bytes silentMp3(std::size_t frames) {
    Bytes frame(104, 0);
    frame[0] = 0xff;
    frame[1] = 0xfb;
    frame[2] = 0x10;
    frame[3] = 0xc0;
    Bytes out;
    for (std::size_t i = 0; i < frames; ++i) {
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

// The game's own effects and the tests' sounds: whole, the WAV holds what
// libmpg123 decodes; in slices of any length, the very same bytes; and a
// slice is a slice (a sound of N slices' length takes about N steps).
TEST(EffectDecode, ASlicedDecodeHasTheSamplesOfAWholeOne) {
    const std::string game = DRESSUP_RESOURCES;
    const std::string files[] = {game + "/Button.mp3",       game + "/Camera.mp3",    game + "/Click_1.mp3",
                                 game + "/MakeUp_Items.mp3", game + "/Tap_Sound.mp3", kMedia + "/music.mp3",
                                 kMedia + "/tone.mp3"};
    for (const std::string& path : files) {
        for (const bool stereo : {false, true}) {
            SCOPED_TRACE(path + (stereo ? " as stereo" : ""));
            const Bytes file = readBytes(path);
            ASSERT_FALSE(file.empty());
            const Pcm reference = referenceDecode(file, stereo);
            ASSERT_GT(reference.samples.size(), 1000u);
            if (stereo) {
                ASSERT_EQ(reference.channels, 2);
                EXPECT_TRUE(reference.samples == bothChannels(referenceDecode(file).samples))
                    << "stereo is the mono sound on both sides";
            }

            std::string why;
            const auto whole = eng::boundedEffect(file, &why, stereo);
            ASSERT_TRUE(whole) << why;
            ASSERT_EQ(whole->size(), 44 + reference.samples.size());
            EXPECT_EQ(std::string(whole->begin(), whole->begin() + 4), "RIFF");
            EXPECT_EQ(le(*whole, 4, 4), whole->size() - 8);
            EXPECT_EQ(le(*whole, 20, 2), 1u); // PCM
            EXPECT_EQ(le(*whole, 22, 2), static_cast<std::uint32_t>(reference.channels));
            EXPECT_EQ(le(*whole, 24, 4), static_cast<std::uint32_t>(reference.rate));
            EXPECT_EQ(le(*whole, 28, 4), static_cast<std::uint32_t>(reference.rate * reference.channels * 2));
            EXPECT_EQ(le(*whole, 34, 2), 16u);
            EXPECT_EQ(le(*whole, 40, 4), reference.samples.size());
            EXPECT_TRUE(std::equal(reference.samples.begin(), reference.samples.end(), whole->begin() + 44))
                << "the samples differ from libmpg123's";

            const double seconds = static_cast<double>(reference.samples.size()) /
                                   (static_cast<double>(reference.rate) * reference.channels * 2);
            for (const double slice : {eng::kEffectSliceSeconds, 0.013}) {
                SCOPED_TRACE(slice);
                eng::EffectDecode decode(file, stereo);
                const int steps = stepsToEnd(decode, slice);
                EXPECT_GE(steps, static_cast<int>(seconds / slice)) << "more than a slice in a step";
                EXPECT_LE(steps, static_cast<int>(std::ceil(seconds / slice)) + 2);
                const auto sliced = decode.take(&why);
                ASSERT_TRUE(sliced) << why;
                EXPECT_TRUE(*sliced == *whole) << "sliced: " << sliced->size() << " bytes, whole: " << whole->size();
            }
        }
    }
}

// Silence of a length: refused once it runs past 10 s, with the reason, in
// the step that passes the bound; a sound just within it is kept.
TEST(EffectDecode, ASoundTooLongIsRefusedAsSoonAsItRunsPastTheBound) {
    struct Case {
        const char* name;
        std::size_t frames; // of 26.1 ms
        bool kept;
    };
    const Case cases[] = {
        {"9.7 s", 370, true},
        {"10.4 s", 400, false},
        {"a minute", 2300, false},
        {"an hour, 3.9 MB", 38000, false},
    };
    const int slicesInTheBound = static_cast<int>(eng::kMaxEffectSeconds / eng::kEffectSliceSeconds);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::EffectDecode decode(silentMp3(c.frames));
        const int steps = stepsToEnd(decode, eng::kEffectSliceSeconds);
        std::string why;
        const auto sound = decode.take(&why);
        EXPECT_EQ(sound.has_value(), c.kept) << why;
        if (c.kept) {
            EXPECT_EQ(sound->size(), 44 + c.frames * 1152 * 2);
            continue;
        }
        EXPECT_NE(why.find("lasts more than 10.0 s"), std::string::npos) << why;
        EXPECT_GE(steps, slicesInTheBound) << "refused before it ran past the bound";
        EXPECT_LE(steps, slicesInTheBound + 2) << "decoded on past the bound";
    }
}

// What needs no decoding ends in its first step: a WAV checked from its
// header, anything else refused with the reason.
TEST(EffectDecode, WhatIsNoMp3EndsInItsFirstStep) {
    struct Case {
        const char* file;
        bool kept;
        const char* reason;
    };
    const Case cases[] = {
        {"tone.wav", true, ""},
        {"corrupt.wav", false, "not an MP3 or WAV"},
        {"corrupt.mp3", false, "not an MP3 or WAV"},
        {"empty.wav", false, "not an MP3 or WAV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Bytes file = readBytes(kMedia + "/" + c.file);
        eng::EffectDecode decode(file);
        EXPECT_TRUE(decode.step());
        EXPECT_TRUE(decode.ended());
        std::string why;
        const auto sound = decode.take(&why);
        EXPECT_EQ(sound.has_value(), c.kept) << why;
        if (c.kept) {
            EXPECT_TRUE(*sound == file) << "a plain WAV is kept as it is";
        } else {
            EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        }
    }
}

// --- through the game's audio ---------------------------------------------------------

// An Audio on the dummy device over a folder of sounds the test writes, with
// its log lines recorded.
class AudioSteps : public ::testing::Test {
protected:
    void SetUp() override {
        files_.setResourceDir(dir_.path());
        eng::setLogSink([this](const std::string& line) { logs.push_back(line); });
        audio_ = std::make_unique<eng::Audio>(files_);
        ASSERT_TRUE(audio_->open());
    }
    void TearDown() override {
        audio_.reset();
        eng::setLogSink({});
    }
    void put(const std::string& name, const Bytes& bytes) const { writeBytes(dir_.path() + "/" + name, bytes); }
    eng::Audio& audio() { return *audio_; }
    // The samples the mixer plays on `channel`, as it converted them.
    static Bytes playing(int channel) {
        const Mix_Chunk* c = Mix_GetChunk(channel);
        return c != nullptr ? Bytes(c->abuf, c->abuf + c->alen) : Bytes{};
    }
    // The same file decoded whole and loaded by the mixer (a stereo one).
    static Bytes loadedWhole(const Bytes& file) {
        std::string why;
        const auto wav = eng::boundedEffect(file, &why, true);
        EXPECT_TRUE(wav) << why;
        if (!wav) {
            return {};
        }
        Mix_Chunk* c = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav->data(), static_cast<int>(wav->size())), 1);
        EXPECT_NE(c, nullptr);
        Bytes out = c != nullptr ? Bytes(c->abuf, c->abuf + c->alen) : Bytes{};
        Mix_FreeChunk(c);
        return out;
    }

    std::vector<std::string> logs;

private:
    testkit::TempDir dir_;
    eng::Files files_;
    std::unique_ptr<eng::Audio> audio_;
};

// Readied ahead a step a call, an effect plays the whole sound whether its
// decode had ended or was part way when the tap came.
TEST_F(AudioSteps, AnEffectPlayedPartWayThroughItsDecodeFinishesItAndPlaysWhole) {
    // The game's longest effect, 0.9 s at the mixer's rate: some 9 steps.
    const Bytes music = readBytes(std::string(DRESSUP_RESOURCES) + "/MakeUp_Items.mp3");
    put("early.mp3", music);
    put("ready.mp3", music);
    const Bytes whole = loadedWhole(music);
    ASSERT_FALSE(whole.empty());
    // What libmpg123 decodes, on both sides: the mixer converts nothing.
    EXPECT_TRUE(whole == bothChannels(referenceDecode(music).samples));

    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(audio().prepareEffect("early.mp3"));
    }
    EXPECT_EQ(audio().cachedEffectCount(), 0u) << "0.9 s of sound decoded in 3 steps";
    const int early = audio().playEffect("early.mp3");
    ASSERT_GE(early, 0);
    EXPECT_EQ(audio().cachedEffectCount(), 1u);
    EXPECT_FALSE(audio().prepareEffect("early.mp3")) << "nothing is left to do";
    EXPECT_TRUE(playing(early) == whole) << "played part way: " << playing(early).size() << " bytes of "
                                         << whole.size();

    int steps = 0;
    while (audio().prepareEffect("ready.mp3") && steps < 1000) {
        ++steps;
    }
    EXPECT_GE(steps, 8);
    EXPECT_EQ(audio().cachedEffectCount(), 2u);
    const int ready = audio().playEffect("ready.mp3");
    ASSERT_GE(ready, 0);
    EXPECT_TRUE(playing(ready) == whole) << "readied ahead: " << playing(ready).size() << " bytes of " << whole.size();
    EXPECT_EQ(logs, std::vector<std::string>{});
}

// A sound that turns out too long is refused with one line, whether the
// readying ahead or a play meets the bound, and is never decoded again.
TEST_F(AudioSteps, ASoundFoundTooLongPartWayIsRefusedWithOneLine) {
    put("played.mp3", silentMp3(2300)); // a minute
    put("readied.mp3", silentMp3(2300));
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(audio().prepareEffect("played.mp3"));
    }
    EXPECT_EQ(logs, std::vector<std::string>{}) << "refused before it ran past the bound";
    EXPECT_EQ(audio().playEffect("played.mp3"), -1);
    EXPECT_EQ(audio().playEffect("played.mp3"), -1);
    EXPECT_FALSE(audio().prepareEffect("played.mp3"));

    int steps = 0;
    while (audio().prepareEffect("readied.mp3") && steps < 1000) {
        ++steps;
    }
    EXPECT_LE(steps, static_cast<int>(eng::kMaxEffectSeconds / eng::kEffectSliceSeconds) + 2);
    EXPECT_EQ(audio().playEffect("readied.mp3"), -1);
    EXPECT_EQ(audio().cachedEffectCount(), 0u);
    ASSERT_EQ(logs.size(), 2u) << ::testing::PrintToString(logs);
    for (const char* name : {"played.mp3", "readied.mp3"}) {
        const std::string want = std::string("audio: cannot use sound ") + name + ": lasts more than 10.0 s";
        EXPECT_EQ(std::count_if(logs.begin(), logs.end(), [&](const std::string& l) { return l.rfind(want, 0) == 0; }),
                  1)
            << name;
    }
    // The game's next sound still plays.
    put("tone.mp3", readBytes(kMedia + "/tone.mp3"));
    EXPECT_GE(audio().playEffect("tone.mp3"), 0);
}

} // namespace
