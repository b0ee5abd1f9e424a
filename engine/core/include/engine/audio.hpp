// Background music and sound effects on SDL_mixer. Without an audio device
// the game runs silent: every call still works and is observable.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace eng {

class EffectDecode;
class Files;

class Audio {
public:
    explicit Audio(const Files& files);
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Opens the audio device; false (logged once) when there is none.
    bool open();
    bool isOpen() const { return open_; }

    void playBackgroundMusic(const std::string& fileName, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    // Goes on from where the music paused.
    void resumeBackgroundMusic();
    bool isBackgroundMusicPlaying() const; // started and not paused
    const std::string& backgroundMusic() const { return musicFile_; }
    // A resource on its way (Files::expect) has arrived: music asked for
    // while it was coming starts now, paused if a pause came meanwhile.
    void resourceArrived(const std::string& fileName);

    // Plays an effect; returns its id (-1 when it could not play).
    int playEffect(const std::string& fileName, bool loop = false, float pitch = 1.f, float pan = 0.f,
                   float gain = 1.f);
    // 0 silences effects; anything from 1 up is full volume.
    void setEffectsVolume(float volume);
    float effectsVolume() const { return effectsVolume_; }
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();

    // Decoded effects in the cache.
    std::size_t cachedEffectCount() const { return effects_.size(); }
    // Readies an effect for the cache without playing it, a step a call: the
    // first reads its file, each decodes a slice of its sound (a broken one
    // is logged and remembered, as a play of it would be). True when the call
    // did some of that; false once there is nothing left to do. An effect
    // played before it is ready finishes its decode in that play.
    bool prepareEffect(const std::string& fileName);

    // Every call is reported to the observer as a short line, e.g.
    // "playEffect Button.mp3", "pauseMusic", "playMusic BG.mp3 loop"; an
    // effect's line adds " loop", " pitch P", " pan P" and " gain G" when
    // they differ from a one-shot at pitch 1, pan 0 and gain 1.
    using Observer = std::function<void(const std::string& event)>;
    void setObserver(Observer observer) { observer_ = std::move(observer); }

private:
    struct Chunk;
    void notify(const std::string& event) const;
    Chunk* effect(const std::string& fileName);
    EffectDecode* startDecode(const std::string& fileName);
    Chunk* finishDecode(const std::string& fileName);
    void freeMusic();
    void applyChannelVolume(int channel) const;

    const Files& files_;
    bool open_ = false;
    bool openFailureLogged_ = false;
    bool musicPaused_ = false;
    bool musicStarted_ = false;
    std::string musicFile_;
    // Music asked for while its file was on its way: played when it arrives.
    struct Awaited {
        std::string file;
        bool loop = false;
        bool paused = false;
    };
    std::optional<Awaited> awaitedMusic_;
    void* music_ = nullptr;                 // Mix_Music*
    std::vector<unsigned char> musicBytes_; // the mixer streams from these while music plays
    float effectsVolume_ = 1.f;
    std::unordered_map<std::string, std::unique_ptr<Chunk>> effects_;         // decoded only
    std::unordered_map<std::string, std::unique_ptr<EffectDecode>> decoding_; // read, part decoded
    std::unordered_set<std::string> failedEffects_;                           // logged once, never retried
    std::vector<float> channelGain_;                                          // gain of each channel's effect
    int silentIds_ = 0;
    Observer observer_;
};

} // namespace eng
