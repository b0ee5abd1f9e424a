// Audio on SDL_mixer: the dummy driver (a device that plays silence), no
// device at all (the game runs silent), and the disk driver, which writes what
// is played to a file so a test can hear it.
#include "engine/audio.hpp"
#include "engine/files.hpp"
#include "engine/log.hpp"
#include "support/headless.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

const std::string kMedia = std::string(DRESSUP_TEST_DATA) + "/media";

// Sets environment variables for one test and puts them back afterwards.
// SDL reads the audio driver when its audio subsystem starts, so that is
// shut down on both sides.
class AudioEnv {
public:
    explicit AudioEnv(const std::vector<std::pair<std::string, std::string>>& vars) {
        stopAudio();
        for (const auto& [name, value] : vars) {
            const char* old = std::getenv(name.c_str());
            saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
            setenv(name.c_str(), value.c_str(), 1);
        }
    }
    ~AudioEnv() {
        stopAudio();
        for (auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    AudioEnv(const AudioEnv&) = delete;
    AudioEnv& operator=(const AudioEnv&) = delete;

private:
    static void stopAudio() {
        while (SDL_WasInit(SDL_INIT_AUDIO) != 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// One Audio over the test sounds, with its log lines and events recorded.
// `driver` "none" names a driver SDL does not have, so no device opens.
class AudioRig {
public:
    explicit AudioRig(const std::string& driver, std::vector<std::pair<std::string, std::string>> extra = {})
        : env_(withDriver(driver, std::move(extra))) {
        files_.setResourceDir(kMedia);
        eng::setLogSink([this](const std::string& line) { logs.push_back(line); });
        audio_ = std::make_unique<eng::Audio>(files_);
        audio_->setObserver([this](const std::string& e) { events.push_back(e); });
    }
    ~AudioRig() {
        audio_.reset();
        eng::setLogSink({});
    }

    eng::Audio& audio() { return *audio_; }
    int logsNaming(const std::string& word) const {
        return static_cast<int>(std::count_if(logs.begin(), logs.end(),
                                              [&](const std::string& l) { return l.find(word) != std::string::npos; }));
    }

    std::vector<std::string> logs;
    std::vector<std::string> events;

private:
    using Vars = std::vector<std::pair<std::string, std::string>>;
    static Vars withDriver(const std::string& driver, Vars extra) {
        extra.emplace_back("SDL_AUDIODRIVER", driver == "none" ? "no-such-driver" : driver);
        return extra;
    }
    AudioEnv env_;
    eng::Files files_;
    std::unique_ptr<eng::Audio> audio_;
};

// Every behaviour that must hold with a device and without one.
class AudioModes : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        rig_ = std::make_unique<AudioRig>(GetParam());
        const bool opened = rig_->audio().open();
        ASSERT_EQ(opened, std::string(GetParam()) == "dummy") << "driver " << GetParam();
        rig_->logs.clear();
    }
    void TearDown() override { rig_.reset(); }
    eng::Audio& audio() { return rig_->audio(); }
    AudioRig& rig() { return *rig_; }

private:
    std::unique_ptr<AudioRig> rig_;
};

// Each call does what it says, to the mixer when there is a device and to
// the music state either way, and is reported once, as it is made (the
// scene tests read these reports).
TEST_P(AudioModes, EveryCallTakesEffectAndIsReported) {
    const bool device = audio().isOpen();
    // SDL_mixer marks a paused channel with the tick count, which is 0 in
    // the first millisecond after SDL starts: a pause then would not hold.
    while (device && SDL_GetTicks() == 0) {
        SDL_Delay(1);
    }
    int effect = -1;
    struct Step {
        const char* report;
        std::function<void()> call;
        std::function<void()> check;
    };
    const Step steps[] = {
        {"playMusic music.mp3 loop", [&] { audio().playBackgroundMusic("music.mp3", true); },
         [&] {
             EXPECT_TRUE(audio().isBackgroundMusicPlaying());
             EXPECT_EQ(audio().backgroundMusic(), "music.mp3");
             if (device) {
                 EXPECT_EQ(Mix_PlayingMusic(), 1);
                 EXPECT_EQ(Mix_PausedMusic(), 0);
             }
         }},
        {"pauseMusic", [&] { audio().pauseBackgroundMusic(); },
         [&] {
             EXPECT_FALSE(audio().isBackgroundMusicPlaying());
             if (device) {
                 EXPECT_EQ(Mix_PausedMusic(), 1);
             }
         }},
        {"resumeMusic", [&] { audio().resumeBackgroundMusic(); },
         [&] {
             EXPECT_TRUE(audio().isBackgroundMusicPlaying());
             if (device) {
                 EXPECT_EQ(Mix_PausedMusic(), 0);
             }
         }},
        {"stopMusic", [&] { audio().stopBackgroundMusic(); },
         [&] {
             EXPECT_FALSE(audio().isBackgroundMusicPlaying());
             if (device) {
                 EXPECT_EQ(Mix_PlayingMusic(), 0);
             }
         }},
        {"playMusic tone.mp3 once", [&] { audio().playBackgroundMusic("tone.mp3", false); },
         [&] {
             EXPECT_TRUE(audio().isBackgroundMusicPlaying());
             EXPECT_EQ(audio().backgroundMusic(), "tone.mp3");
         }},
        // Looped, so that it is still playing for the steps below.
        {"playEffect tone.wav loop", [&] { effect = audio().playEffect("tone.wav", true); },
         [&] {
             EXPECT_NE(effect, -1);
             if (device) {
                 EXPECT_EQ(Mix_Playing(effect), 1);
             }
         }},
        {"playEffect missing.mp3", [&] { EXPECT_EQ(audio().playEffect("missing.mp3"), -1); },
         [&] { EXPECT_EQ(rig().logsNaming("missing.mp3"), 1); }},
        {"effectsVolume 5.0", [&] { audio().setEffectsVolume(5.f); },
         [&] {
             EXPECT_EQ(audio().effectsVolume(), 5.f);
             if (device) {
                 EXPECT_EQ(Mix_Volume(effect, -1), MIX_MAX_VOLUME);
             }
         }},
        // Also the effect already playing falls silent.
        {"effectsVolume 0.0", [&] { audio().setEffectsVolume(0.f); },
         [&] {
             EXPECT_EQ(audio().effectsVolume(), 0.f);
             if (device) {
                 EXPECT_EQ(Mix_Volume(effect, -1), 0);
             }
         }},
        {"effectsVolume 0.5", [&] { audio().setEffectsVolume(0.5f); },
         [&] {
             EXPECT_EQ(audio().effectsVolume(), 0.5f);
             if (device) {
                 EXPECT_EQ(Mix_Volume(effect, -1), 64);
             }
         }},
        {"pauseEffects", [&] { audio().pauseAllEffects(); },
         [&] {
             if (device) {
                 EXPECT_EQ(Mix_Paused(effect), 1);
             }
         }},
        {"resumeEffects", [&] { audio().resumeAllEffects(); },
         [&] {
             if (device) {
                 EXPECT_EQ(Mix_Paused(effect), 0);
                 EXPECT_EQ(Mix_Playing(effect), 1);
             }
         }},
        {"stopEffects", [&] { audio().stopAllEffects(); },
         [&] {
             if (device) {
                 EXPECT_EQ(Mix_Playing(-1), 0);
             }
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.report);
        rig().events.clear();
        step.call();
        EXPECT_EQ(rig().events, std::vector<std::string>{step.report});
        step.check();
    }
}

TEST_P(AudioModes, MusicStateFollowsPlayPauseResumeStop) {
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
    // Pausing and resuming before anything plays changes nothing.
    audio().pauseBackgroundMusic();
    audio().resumeBackgroundMusic();
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());

    audio().playBackgroundMusic("music.mp3", true);
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
    EXPECT_EQ(audio().backgroundMusic(), "music.mp3");
    audio().pauseBackgroundMusic();
    audio().pauseBackgroundMusic();
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
    EXPECT_EQ(audio().backgroundMusic(), "music.mp3");
    audio().resumeBackgroundMusic();
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
    // Resuming music that plays (the studio does it on every build) is harmless.
    audio().resumeBackgroundMusic();
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());

    // New music while paused starts playing, not paused.
    audio().pauseBackgroundMusic();
    audio().playBackgroundMusic("tone.mp3", true);
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
    EXPECT_EQ(audio().backgroundMusic(), "tone.mp3");
    if (audio().isOpen()) {
        EXPECT_EQ(Mix_PausedMusic(), 0);
    }

    audio().stopBackgroundMusic();
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
    EXPECT_EQ(audio().backgroundMusic(), "");
    EXPECT_TRUE(rig().logs.empty());
}

TEST_P(AudioModes, MissingMusicIsLoggedOnceAndEndsTheOldMusic) {
    audio().playBackgroundMusic("music.mp3", true);
    audio().playBackgroundMusic("missing.mp3", true);
    EXPECT_EQ(rig().logsNaming("missing.mp3"), 1);
    EXPECT_EQ(rig().logs.size(), 1u);
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
    EXPECT_EQ(audio().backgroundMusic(), "");
    if (audio().isOpen()) {
        EXPECT_EQ(Mix_PlayingMusic(), 0);
    }
    // Pause and resume on nothing stay harmless; good music still plays after.
    audio().pauseBackgroundMusic();
    audio().resumeBackgroundMusic();
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
    audio().playBackgroundMusic("music.mp3", false);
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
}

TEST_P(AudioModes, MissingEffectIsLoggedOnceAndNeverPlays) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(audio().playEffect("missing.mp3"), -1);
    }
    EXPECT_EQ(rig().logsNaming("missing.mp3"), 1);
    EXPECT_EQ(audio().cachedEffectCount(), 0u);
    // Path tricks are not resources.
    EXPECT_EQ(audio().playEffect("../media/tone.wav"), -1);
    EXPECT_EQ(rig().events.size(), 4u);
}

TEST_P(AudioModes, EffectsGetDistinctIds) {
    const int a = audio().playEffect("tone.wav", true);
    const int b = audio().playEffect("tone.wav", true);
    const int c = audio().playEffect("tone.mp3", true, 1.5f, -1.f, 0.5f);
    EXPECT_GE(a, 0);
    EXPECT_GE(b, 0);
    EXPECT_GE(c, 0);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_NE(a, c);
    EXPECT_TRUE(rig().logs.empty());
}

// An effect's report says how it was asked to play: a one-shot at pitch 1,
// pan 0 and gain 1 is the bare name; anything else is named.
TEST_P(AudioModes, AnEffectsReportNamesLoopPitchPanAndGain) {
    struct Case {
        bool loop;
        float pitch, pan, gain;
        const char* report;
    };
    const Case cases[] = {
        {false, 1.f, 0.f, 1.f, "playEffect tone.wav"},
        {true, 1.f, 0.f, 1.f, "playEffect tone.wav loop"},
        {false, 1.5f, 0.f, 1.f, "playEffect tone.wav pitch 1.50"},
        {false, 1.f, -0.25f, 1.f, "playEffect tone.wav pan -0.25"},
        {false, 1.f, 0.f, 0.5f, "playEffect tone.wav gain 0.50"},
        {true, 0.5f, 1.f, 0.f, "playEffect tone.wav loop pitch 0.50 pan 1.00 gain 0.00"},
    };
    for (const Case& c : cases) {
        rig().events.clear();
        audio().playEffect("tone.wav", c.loop, c.pitch, c.pan, c.gain);
        EXPECT_EQ(rig().events, std::vector<std::string>{c.report});
    }
    audio().stopAllEffects();
}

INSTANTIATE_TEST_SUITE_P(Device, AudioModes, ::testing::Values("dummy", "none"),
                         [](const auto& p) { return std::string(p.param) == "dummy" ? "Dummy" : "Silent"; });

// --- with a device -----------------------------------------------------------------

class AudioDevice : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(rig.audio().open()); }
    eng::Audio& audio() { return rig.audio(); }
    AudioRig rig{"dummy"};
};

TEST_F(AudioDevice, BrokenSoundFilesAreLoggedOnceEach) {
    for (const char* name : {"corrupt.mp3", "corrupt.wav", "empty.wav"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(audio().playEffect(name), -1);
        EXPECT_EQ(audio().playEffect(name), -1);
        EXPECT_EQ(rig.logsNaming(name), 1);
    }
    EXPECT_EQ(audio().cachedEffectCount(), 0u);
    // The broken ones do not stop a good one.
    EXPECT_GE(audio().playEffect("tone.wav"), 0);
    EXPECT_EQ(rig.logs.size(), 3u);
}

TEST_F(AudioDevice, BrokenMusicFilesAreLoggedAndLeaveNothingPlaying) {
    for (const char* name : {"corrupt.mp3", "empty.wav"}) {
        SCOPED_TRACE(name);
        audio().playBackgroundMusic("music.mp3", true);
        audio().playBackgroundMusic(name, true);
        EXPECT_EQ(rig.logsNaming(name), 1);
        EXPECT_FALSE(audio().isBackgroundMusicPlaying());
        EXPECT_EQ(Mix_PlayingMusic(), 0);
    }
}

TEST_F(AudioDevice, EffectsAreDecodedOncePerFile) {
    audio().playEffect("tone.wav");
    audio().playEffect("tone.wav");
    EXPECT_EQ(audio().cachedEffectCount(), 1u);
    audio().playEffect("tone.mp3");
    EXPECT_EQ(audio().cachedEffectCount(), 2u);
}

TEST_F(AudioDevice, EffectVolumeIsGainTimesEffectsVolumeAndReachesPlayingChannels) {
    const int half = audio().playEffect("tone.wav", true, 1.f, 0.f, 0.5f);
    const int full = audio().playEffect("tone.wav", true, 1.f, 0.f, 1.f);
    const int loud = audio().playEffect("tone.wav", true, 1.f, 0.f, 3.f); // gain above 1 is full
    ASSERT_GE(half, 0);
    ASSERT_GE(full, 0);
    ASSERT_GE(loud, 0);
    EXPECT_EQ(Mix_Volume(half, -1), 64);
    EXPECT_EQ(Mix_Volume(full, -1), MIX_MAX_VOLUME);

    struct Case {
        float volume;
        int half, full;
    };
    // 5.0 is what the game sets for sound on: full, not five times louder.
    for (const Case& c : {Case{5.f, 64, 128}, Case{0.f, 0, 0}, Case{0.5f, 32, 64}, Case{1.f, 64, 128}, Case{-2.f, 0, 0},
                          Case{0.25f, 16, 32}}) {
        SCOPED_TRACE(c.volume);
        audio().setEffectsVolume(c.volume);
        EXPECT_FLOAT_EQ(audio().effectsVolume(), c.volume);
        EXPECT_EQ(Mix_Volume(half, -1), c.half);
        EXPECT_EQ(Mix_Volume(full, -1), c.full);
        EXPECT_EQ(Mix_Volume(loud, -1), c.full);
    }
    // A new effect starts at the volume set before it.
    audio().setEffectsVolume(0.f);
    const int muted = audio().playEffect("tone.wav", true);
    ASSERT_GE(muted, 0);
    EXPECT_EQ(Mix_Volume(muted, -1), 0);
}

TEST_F(AudioDevice, PauseResumeAndStopReachEveryPlayingEffect) {
    const int a = audio().playEffect("tone.wav", true);
    const int b = audio().playEffect("tone.mp3", true);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    audio().pauseAllEffects();
    EXPECT_EQ(Mix_Paused(a), 1);
    EXPECT_EQ(Mix_Paused(b), 1);
    // A paused effect keeps its channel: a new one gets another.
    const int c = audio().playEffect("tone.wav", true);
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    audio().resumeAllEffects();
    EXPECT_EQ(Mix_Paused(a), 0);
    EXPECT_EQ(Mix_Paused(b), 0);
    EXPECT_EQ(Mix_Playing(a), 1);
    audio().stopAllEffects();
    EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(AudioDevice, MusicPausesInTheMixer) {
    audio().playBackgroundMusic("music.mp3", true);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    audio().pauseBackgroundMusic();
    EXPECT_EQ(Mix_PausedMusic(), 1);
    audio().resumeBackgroundMusic();
    EXPECT_EQ(Mix_PausedMusic(), 0);
    audio().stopBackgroundMusic();
    EXPECT_EQ(Mix_PlayingMusic(), 0);
}

TEST_F(AudioDevice, AnAudioThatNeverOpenedLeavesTheDeviceAlone) {
    {
        eng::Files files;
        eng::Audio bystander(files);
        bystander.playEffect("tone.wav");
    }
    int freq = 0, channels = 0;
    Uint16 format = 0;
    EXPECT_EQ(Mix_QuerySpec(&freq, &format, &channels), 1);
    EXPECT_EQ(freq, 44100);
    EXPECT_EQ(channels, 2);
    EXPECT_GE(audio().playEffect("tone.wav"), 0);
}

// --- without a device ------------------------------------------------------------------

TEST(AudioWithoutDevice, OpenFailsOnceLoggedAndEverythingStillWorks) {
    AudioRig rig("none");
    EXPECT_FALSE(rig.audio().open());
    EXPECT_FALSE(rig.audio().open());
    EXPECT_FALSE(rig.audio().isOpen());
    EXPECT_EQ(rig.logsNaming("audio"), 1);
    EXPECT_EQ(rig.logs.size(), 1u);

    rig.audio().playBackgroundMusic("music.mp3", true);
    rig.audio().pauseBackgroundMusic();
    EXPECT_FALSE(rig.audio().isBackgroundMusicPlaying());
    rig.audio().resumeBackgroundMusic();
    EXPECT_TRUE(rig.audio().isBackgroundMusicPlaying());
    rig.audio().setEffectsVolume(5.f);
    EXPECT_FLOAT_EQ(rig.audio().effectsVolume(), 5.f);
    EXPECT_EQ(rig.events.size(), 4u);
    EXPECT_EQ(rig.logs.size(), 1u);
}

// --- heard through the disk driver ------------------------------------------------------

// The disk driver writes the mix as raw 16-bit stereo; with no delay it writes
// as fast as it can mix, so the test only waits for bytes, never for time.
class AudioOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        rig = std::make_unique<AudioRig>("disk", std::vector<std::pair<std::string, std::string>>{
                                                     {"SDL_DISKAUDIOFILE", file}, {"SDL_DISKAUDIODELAY", "0"}});
        ASSERT_TRUE(rig->audio().open()) << "no disk audio driver";
    }
    void TearDown() override { rig.reset(); }

    std::uintmax_t size() const {
        std::error_code ec;
        const auto n = std::filesystem::file_size(file, ec);
        return ec ? 0 : n;
    }
    // Waits until the driver has written `bytes` in all. The deadline only
    // keeps a broken driver from hanging the run.
    void waitForSize(std::uintmax_t bytes) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (size() < bytes) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the disk driver stopped writing";
            std::this_thread::yield();
        }
    }
    // Waits until the mixer has played `seconds` of the music: on a busy
    // machine the driver may write a stretch of silence before it starts.
    static void waitForMusicAt(double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (Mix_GetMusicPosition(nullptr) < seconds) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the music never started";
            std::this_thread::yield();
        }
    }
    std::vector<char> head(std::uintmax_t bytes) const {
        std::vector<char> pcm(bytes);
        std::ifstream in(file, std::ios::binary);
        in.read(pcm.data(), static_cast<std::streamsize>(bytes));
        pcm.resize(static_cast<std::size_t>(in.gcount()));
        return pcm;
    }
    static bool anyNonZero(const std::vector<char>& pcm, std::size_t from, std::size_t to) {
        return std::any_of(pcm.begin() + static_cast<long>(from), pcm.begin() + static_cast<long>(to),
                           [](char c) { return c != 0; });
    }

    testkit::TempDir dir;
    std::string file = dir.path() + "/out.raw";
    std::unique_ptr<AudioRig> rig;
};

TEST_F(AudioOnDisk, PausedMusicIsSilentAndResumesWhereItStopped) {
    // What was mixed before the pause may still be on its way to the file
    // (the driver's buffer and stdio's): 1024 frames are 4 KB; allow far more.
    constexpr std::uintmax_t kInFlight = 64 * 1024;
    constexpr std::uintmax_t kStretch = 128 * 1024; // about 0.7 s of sound

    rig->audio().playBackgroundMusic("music.mp3", true);
    waitForMusicAt(0.2);
    waitForSize(kStretch);
    rig->audio().pauseBackgroundMusic();
    const double pausedAt = Mix_GetMusicPosition(nullptr);
    const std::uintmax_t atPause = size();

    waitForSize(atPause + kInFlight + kStretch);
    const double stillAt = Mix_GetMusicPosition(nullptr);
    rig->audio().resumeBackgroundMusic();
    const std::uintmax_t atResume = size();

    waitForSize(atResume + kInFlight + kStretch / 4);
    const double resumedAt = Mix_GetMusicPosition(nullptr);
    const std::uintmax_t afterResumedAt = size();
    int freq = 0;
    int channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    const double bytesPerSecond = static_cast<double>(freq) * channels * 2;
    // The driver goes on writing silence as fast as it can until it is closed.
    rig.reset();

    const std::uintmax_t end = atResume + kInFlight + kStretch / 4;
    const std::vector<char> pcm = head(end);
    ASSERT_EQ(pcm.size(), end);
    EXPECT_TRUE(anyNonZero(pcm, 0, atPause)) << "nothing was heard before the pause";
    EXPECT_FALSE(anyNonZero(pcm, atPause + kInFlight, atResume)) << "sound while paused";
    EXPECT_TRUE(anyNonZero(pcm, atResume + kInFlight, end)) << "nothing was heard after the resume";
    EXPECT_DOUBLE_EQ(stillAt, pausedAt);
    EXPECT_GT(pausedAt, 0.1);
    // It went on from where it paused rather than from the start: forward from
    // the pause (round the loop, when a busy machine let the mixer run far
    // ahead) it is no further than what was mixed since the resume.
    Mix_Music* clip = Mix_LoadMUS((kMedia + "/music.mp3").c_str());
    ASSERT_NE(clip, nullptr);
    const double length = Mix_MusicDuration(clip);
    Mix_FreeMusic(clip);
    ASSERT_GT(length, 1.0);
    const double mixedSinceResume = static_cast<double>(afterResumedAt - atResume + kInFlight) / bytesPerSecond;
    const double forward = std::fmod(resumedAt - pausedAt + length, length);
    EXPECT_LE(forward, mixedSinceResume + 0.05) << "resumed at " << resumedAt << " after pausing at " << pausedAt;
    EXPECT_GT(forward, 0.0);
}

} // namespace
