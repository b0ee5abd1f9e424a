// Sound effects decoded within a bound on their length, whatever the file
// says: an effect is a short sound, so a file that decodes to more is
// refused rather than decoded whole into memory.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eng {

inline constexpr double kMaxEffectSeconds = 10.0;
inline constexpr std::size_t kMaxEffectFileBytes = std::size_t{4} << 20;

// Music is an MP3 (what the game ships), kept whole in memory while it
// plays: a file larger than this is refused, as is any other format.
inline constexpr std::size_t kMaxMusicFileBytes = std::size_t{16} << 20;

// True when the bytes start like an MP3 (an ID3 tag or a frame header).
bool looksLikeMp3(const std::vector<unsigned char>& file);

// How much sound one step of an effect's decode makes: a slow phone decodes
// this in a millisecond or two, so a step fits in a frame beside the rest.
inline constexpr double kEffectSliceSeconds = 0.1;

// An effect turned into a WAV file image (16-bit PCM) that SDL_mixer loads
// as it is, a step at a time: an MP3 is decoded a slice per step (the
// decoder keeps its place between steps), a WAV is checked from its header
// in one. Whatever the steps, the samples are those of one whole decode, and
// a sound that runs past kMaxEffectSeconds is refused as soon as it does.
class EffectDecode {
public:
    // `stereo`: a mono MP3 comes out as two equal channels, as a stereo
    // mixer plays it (the mixer would convert it whole, through floats).
    explicit EffectDecode(std::vector<unsigned char> file, bool stereo = false);
    ~EffectDecode();
    EffectDecode(const EffectDecode&) = delete;
    EffectDecode& operator=(const EffectDecode&) = delete;

    // Decodes about `seconds` more of the sound; true once the decode has
    // ended, with the sound or refused.
    bool step(double seconds = kEffectSliceSeconds);
    bool ended() const { return ended_; }
    // Once ended: the WAV file image (handed over: a second call has
    // nothing), or nullopt with `why` when it was refused: neither MP3 nor
    // WAV, broken, or longer than kMaxEffectSeconds.
    std::optional<std::vector<unsigned char>> take(std::string* why);

private:
    struct Mp3;
    void start();
    void refuse(std::string why);
    void finishMp3();

    std::vector<unsigned char> file_;
    std::unique_ptr<Mp3> mp3_; // while an MP3 decodes
    std::optional<std::vector<unsigned char>> sound_;
    std::string why_;
    bool stereo_ = false;
    bool started_ = false;
    bool ended_ = false;
};

// The same in one go.
std::optional<std::vector<unsigned char>> boundedEffect(std::vector<unsigned char> file, std::string* why,
                                                        bool stereo = false);

} // namespace eng
