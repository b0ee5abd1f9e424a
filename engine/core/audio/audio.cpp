#include "engine/audio.hpp"

#include "engine/files.hpp"
#include "engine/log.hpp"
#include "sound_decode.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace eng {
namespace {

constexpr int kChannels = 32;

Mix_Music* asMusic(void* p) {
    return static_cast<Mix_Music*>(p);
}

// 0 and below (and NaN) silence, 1 and above is full.
float unitClamp(float v) {
    return v > 0.f ? std::min(v, 1.f) : 0.f;
}

} // namespace

struct Audio::Chunk {
    Mix_Chunk* mix = nullptr;
    ~Chunk() {
        if (mix != nullptr) {
            Mix_FreeChunk(mix);
        }
    }
};

Audio::Audio(const Files& files) : files_(files) {}

Audio::~Audio() {
    if (open_) {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
    }
    freeMusic();
    decoding_.clear();
    effects_.clear(); // chunks must go before the device does
    if (open_) {
        Mix_CloseAudio();
        Mix_Quit();
    }
}

void Audio::notify(const std::string& event) const {
    if (observer_) {
        observer_(event);
    }
}

bool Audio::open() {
    if (open_) {
        return true;
    }
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        if (!openFailureLogged_) {
            log("audio: no audio device (%s); running silent", Mix_GetError());
            openFailureLogged_ = true;
        }
        Mix_Quit();
        return false;
    }
    open_ = true;
    Mix_AllocateChannels(kChannels);
    channelGain_.assign(kChannels, 1.f);
    // The mixer marks a paused effect with SDL's tick count, which reads 0
    // in SDL's first millisecond: a pause then would not hold. At most 1 ms.
    while (SDL_GetTicks() == 0) {
        SDL_Delay(1);
    }
    return true;
}

// --- background music ------------------------------------------------------------

void Audio::freeMusic() {
    if (music_ != nullptr) {
        Mix_FreeMusic(asMusic(music_));
        music_ = nullptr;
    }
    musicBytes_.clear();
    musicBytes_.shrink_to_fit();
}

void Audio::playBackgroundMusic(const std::string& fileName, bool loop) {
    notify("playMusic " + fileName + (loop ? " loop" : " once"));
    // Asking for new music ends the old one, whether or not the new one loads.
    if (open_) {
        Mix_HaltMusic();
    }
    freeMusic();
    musicStarted_ = false;
    musicPaused_ = false;
    musicFile_.clear();
    awaitedMusic_.reset();
    if (files_.onItsWay(fileName)) {
        log("audio: music %s is on its way; it plays when it arrives", fileName.c_str());
        awaitedMusic_ = Awaited{fileName, loop, false};
        return;
    }

    std::string why;
    auto bytes = Files::readRegularFile(files_.resourcePath(fileName), kMaxMusicFileBytes, &why);
    if (!bytes) {
        log("audio: cannot read music %s: %s", fileName.c_str(), why.c_str());
        return;
    }
    // Only what the game ships is played: the mixer would take any format
    // it knows (a MIDI file starts a synthesiser that talks on its own).
    if (!looksLikeMp3(*bytes)) {
        log("audio: cannot use music %s: not an MP3 (the game's music is MP3)", fileName.c_str());
        return;
    }
    if (open_) {
        musicBytes_ = std::move(*bytes);
        SDL_RWops* rw = SDL_RWFromConstMem(musicBytes_.data(), static_cast<int>(musicBytes_.size()));
        Mix_Music* music = rw != nullptr ? Mix_LoadMUSType_RW(rw, MUS_MP3, 1) : nullptr;
        if (music == nullptr) {
            log("audio: cannot decode music %s: %s", fileName.c_str(), Mix_GetError());
            freeMusic();
            return;
        }
        music_ = music;
        // Mix_PlayMusic also clears a pause left over from earlier music.
        if (Mix_PlayMusic(music, loop ? -1 : 1) != 0) {
            log("audio: cannot play music %s: %s", fileName.c_str(), Mix_GetError());
            freeMusic();
            return;
        }
    }
    musicFile_ = fileName;
    musicStarted_ = true;
}

void Audio::resourceArrived(const std::string& fileName) {
    if (!awaitedMusic_ || awaitedMusic_->file != fileName) {
        return;
    }
    const Awaited awaited = *awaitedMusic_;
    playBackgroundMusic(awaited.file, awaited.loop);
    if (awaited.paused) {
        pauseBackgroundMusic();
    }
}

void Audio::stopBackgroundMusic() {
    notify("stopMusic");
    awaitedMusic_.reset();
    if (open_) {
        Mix_HaltMusic();
    }
    freeMusic();
    musicFile_.clear();
    musicStarted_ = false;
    musicPaused_ = false;
}

void Audio::pauseBackgroundMusic() {
    notify("pauseMusic");
    if (awaitedMusic_) {
        awaitedMusic_->paused = true;
    }
    if (!musicStarted_) {
        return;
    }
    if (open_) {
        Mix_PauseMusic();
    }
    musicPaused_ = true;
}

void Audio::resumeBackgroundMusic() {
    notify("resumeMusic");
    if (awaitedMusic_) {
        awaitedMusic_->paused = false;
    }
    if (!musicStarted_ || !musicPaused_) {
        return;
    }
    if (open_) {
        Mix_ResumeMusic();
    }
    musicPaused_ = false;
}

bool Audio::isBackgroundMusicPlaying() const {
    if (!musicStarted_ || musicPaused_) {
        return false;
    }
    // Music played once stops by itself at its end.
    return !open_ || Mix_PlayingMusic() != 0;
}

// --- effects -------------------------------------------------------------------------

bool Audio::prepareEffect(const std::string& fileName) {
    if (!open_ || effects_.count(fileName) != 0 || failedEffects_.count(fileName) != 0) {
        return false;
    }
    auto it = decoding_.find(fileName);
    EffectDecode* decode = it != decoding_.end() ? it->second.get() : startDecode(fileName);
    if (decode != nullptr && decode->step()) {
        finishDecode(fileName);
    }
    return true;
}

EffectDecode* Audio::startDecode(const std::string& fileName) {
    // An effect is short: a file too large for one, or one that decodes to
    // more than a few seconds, is refused before it fills memory (or holds
    // up the tap that plays it).
    std::string why;
    auto bytes = Files::readRegularFile(files_.resourcePath(fileName), kMaxEffectFileBytes, &why);
    if (!bytes) {
        log("audio: cannot read sound %s: %s", fileName.c_str(), why.c_str());
        failedEffects_.insert(fileName);
        return nullptr;
    }
    if (!open_) {
        return nullptr; // nothing to decode for; the file is there
    }
    int rate = 0, channels = 0;
    Uint16 format = 0;
    const bool stereo = Mix_QuerySpec(&rate, &format, &channels) != 0 && channels == 2;
    auto decode = std::make_unique<EffectDecode>(std::move(*bytes), stereo);
    return decoding_.emplace(fileName, std::move(decode)).first->second.get();
}

Audio::Chunk* Audio::finishDecode(const std::string& fileName) {
    const auto node = decoding_.extract(fileName);
    std::string why;
    auto sound = node.mapped()->take(&why);
    if (!sound) {
        log("audio: cannot use sound %s: %s", fileName.c_str(), why.c_str());
        failedEffects_.insert(fileName);
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(sound->data(), static_cast<int>(sound->size()));
    Mix_Chunk* mix = rw != nullptr ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (mix == nullptr) {
        log("audio: cannot decode sound %s: %s", fileName.c_str(), Mix_GetError());
        failedEffects_.insert(fileName);
        return nullptr;
    }
    auto chunk = std::make_unique<Chunk>();
    chunk->mix = mix;
    return effects_.emplace(fileName, std::move(chunk)).first->second.get();
}

Audio::Chunk* Audio::effect(const std::string& fileName) {
    if (auto it = effects_.find(fileName); it != effects_.end()) {
        return it->second.get();
    }
    if (failedEffects_.count(fileName) != 0) {
        return nullptr;
    }
    auto it = decoding_.find(fileName);
    EffectDecode* decode = it != decoding_.end() ? it->second.get() : startDecode(fileName);
    if (decode == nullptr) {
        return nullptr;
    }
    // Played now: the rest of the decode at once, so the tap is heard.
    while (!decode->step(kMaxEffectSeconds + 1.0)) {
    }
    return finishDecode(fileName);
}

void Audio::applyChannelVolume(int channel) const {
    const float v = unitClamp(channelGain_[static_cast<std::size_t>(channel)]) * unitClamp(effectsVolume_);
    Mix_Volume(channel, static_cast<int>(std::lround(v * MIX_MAX_VOLUME)));
}

int Audio::playEffect(const std::string& fileName, bool loop, float pitch, float pan, float gain) {
    if (observer_) {
        // The line names whatever differs from a plain one-shot effect.
        std::string line = "playEffect " + fileName;
        char extra[48];
        if (loop) {
            line += " loop";
        }
        if (pitch != 1.f) {
            std::snprintf(extra, sizeof extra, " pitch %.2f", static_cast<double>(pitch));
            line += extra;
        }
        if (pan != 0.f) {
            std::snprintf(extra, sizeof extra, " pan %.2f", static_cast<double>(pan));
            line += extra;
        }
        if (gain != 1.f) {
            std::snprintf(extra, sizeof extra, " gain %.2f", static_cast<double>(gain));
            line += extra;
        }
        notify(line);
    }
    // SDL_mixer cannot change pitch, so any pitch other than 1 plays at 1.
    (void)pitch;
    Chunk* chunk = effect(fileName);
    if (!open_) {
        return failedEffects_.count(fileName) != 0 ? -1 : ++silentIds_;
    }
    if (chunk == nullptr) {
        return -1;
    }
    // Pick the channel first so volume and pan are set before it sounds.
    const int channel = Mix_GroupAvailable(-1);
    if (channel < 0) {
        return -1; // every channel busy: the effect is dropped
    }
    channelGain_[static_cast<std::size_t>(channel)] = gain;
    applyChannelVolume(channel);
    const float p = std::isnan(pan) ? 0.f : std::clamp(pan, -1.f, 1.f);
    const auto left = static_cast<Uint8>(std::lround(255.f * (p > 0.f ? 1.f - p : 1.f)));
    const auto right = static_cast<Uint8>(std::lround(255.f * (p < 0.f ? 1.f + p : 1.f)));
    Mix_SetPanning(channel, left, right); // 255/255 removes an earlier effect's panning
    if (Mix_PlayChannel(channel, chunk->mix, loop ? -1 : 0) < 0) {
        log("audio: cannot play sound %s: %s", fileName.c_str(), Mix_GetError());
        return -1;
    }
    return channel;
}

void Audio::setEffectsVolume(float volume) {
    effectsVolume_ = std::isnan(volume) ? 0.f : volume;
    char line[64];
    std::snprintf(line, sizeof line, "effectsVolume %.1f", static_cast<double>(effectsVolume_));
    notify(line);
    if (open_) {
        for (int c = 0; c < static_cast<int>(channelGain_.size()); ++c) {
            applyChannelVolume(c);
        }
    }
}

void Audio::pauseAllEffects() {
    notify("pauseEffects");
    if (open_) {
        Mix_Pause(-1);
    }
}

void Audio::resumeAllEffects() {
    notify("resumeEffects");
    if (open_) {
        Mix_Resume(-1);
    }
}

void Audio::stopAllEffects() {
    notify("stopEffects");
    if (open_) {
        Mix_HaltChannel(-1);
    }
}

} // namespace eng
