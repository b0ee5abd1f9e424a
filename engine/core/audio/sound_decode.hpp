// Sound effects decoded within a bound on their length, whatever the file
// says: an effect is a short sound, so a file that decodes to more is
// refused rather than decoded whole into memory.
#pragma once

#include <cstddef>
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

// The effect as a WAV file image (16-bit PCM) that SDL_mixer loads as it is:
// an MP3 decoded here, a WAV checked from its header. nullopt with `why`
// when it is neither, broken, or longer than kMaxEffectSeconds.
std::optional<std::vector<unsigned char>> boundedEffect(const std::vector<unsigned char>& file, std::string* why);

} // namespace eng
