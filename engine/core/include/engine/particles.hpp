// Particle systems from emitter-config plist descriptions (gravity and radius
// modes). Particles live in one flat array per system and are drawn in one
// batched geometry call.
#pragma once

#include "engine/node.hpp"
#include "engine/renderer.hpp"
#include "engine/texture.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eng {

struct Context;
class Files;

// The parsed description. Defaults are the neutral values of a missing key.
struct ParticleConfig {
    int maxParticles = 0;
    float duration = -1.f; // seconds of emission; -1 emits for ever
    int emitterType = 0;   // 0 gravity, 1 radius
    float lifespan = 0.f, lifespanVariance = 0.f;
    float angle = 0.f, angleVariance = 0.f;
    float speed = 0.f, speedVariance = 0.f;
    Vec2 gravity;
    float radialAccel = 0.f, radialAccelVariance = 0.f;
    float tangentialAccel = 0.f, tangentialAccelVariance = 0.f;
    Vec2 sourcePositionVariance;
    float startSize = 0.f, startSizeVariance = 0.f;
    float finishSize = -1.f, finishSizeVariance = 0.f; // -1: same as start
    float startColor[4] = {1, 1, 1, 1}, startColorVariance[4] = {0, 0, 0, 0};
    float finishColor[4] = {1, 1, 1, 0}, finishColorVariance[4] = {0, 0, 0, 0};
    float rotationStart = 0.f, rotationStartVariance = 0.f;
    float rotationEnd = 0.f, rotationEndVariance = 0.f;
    float maxRadius = 0.f, maxRadiusVariance = 0.f, minRadius = 0.f;
    float rotatePerSecond = 0.f, rotatePerSecondVariance = 0.f;
    int blendSource = 770, blendDestination = 771;
    std::string textureFileName;
    std::vector<unsigned char> textureImageData; // decoded PNG bytes, if embedded

    // The most particles one system may hold, whatever a description asks.
    static constexpr int kMaxParticlesCap = 2000;
    // The longest emission accepted; longer (or endless) is clamped to this.
    static constexpr float kMaxDuration = 10.f;
    // The longest a particle may live (lifespan plus its variance).
    static constexpr float kMaxLifespan = 10.f;
    // Descriptions and embedded pictures larger than these are refused.
    static constexpr std::size_t kMaxDescriptionBytes = 32u << 20;
    static constexpr std::size_t kMaxImageBytes = 16u << 20;

    // Parses plist XML. Values of a wrong type or out of range are clamped or
    // rejected with one log line naming `sourceName`; nullopt (with `error`
    // set) when the text is not a plist dictionary at all.
    static std::optional<ParticleConfig> parse(const char* xml, std::size_t length, const std::string& sourceName,
                                               std::string* error);
    BlendMode blendMode() const;

    // Brings a hand-made or parsed config into the accepted ranges (the same
    // rules parse applies), logging each change under `sourceName`.
    void sanitize(const std::string& sourceName);
};

// A description parsed a step at a time, for a read ahead of a tap (a slow
// phone's frame holds one step; a browser also compiles each step's code on
// its first run): the XML, its values, the embedded picture if there is one
// (its text, then its inflate, a bounded slice a step), then the range
// checks. ParticleConfig::parse is this, all steps at once: the same result
// and the same log lines in the same order.
class ParticleConfigReader {
public:
    // The most an embedded picture's step makes: base64 text read, or bytes
    // inflated.
    static constexpr std::size_t kPictureSliceBytes = 64 * 1024;

    ParticleConfigReader(std::vector<std::uint8_t> bytes, std::string sourceName);
    ~ParticleConfigReader();
    ParticleConfigReader(ParticleConfigReader&&) noexcept;
    ParticleConfigReader& operator=(ParticleConfigReader&&) noexcept;

    // Takes the next step; false when none was left.
    bool step();
    bool done() const;
    // Takes the steps left; the config, or nullopt with `error` set.
    std::optional<ParticleConfig> finish(std::string* error);

private:
    struct State;
    std::unique_ptr<State> s_;
};

// The descriptions an engine has read, by resource path. Taps that start the
// same effect again reuse them without touching the file, so a broken or
// clamped description is reported on its first load only. An unusable one is
// read again once its file changes, so one mended while the game runs works
// on the next tap; a usable one is read once.
class ParticleLibrary {
public:
    struct Known;
    ParticleLibrary();
    ~ParticleLibrary();
    ParticleLibrary(const ParticleLibrary&) = delete;
    ParticleLibrary& operator=(const ParticleLibrary&) = delete;

    // The description of a resource file (its config is null when it is
    // unusable, which has been logged). firstRead: the file was read now.
    Known& find(const Files& files, const std::string& plistFile, bool& firstRead);
    // Reads a description not read yet, ahead of the tap that starts it, a
    // step a call (a slow phone's frame holds one): the file, the parse's
    // start, each step of its parse (ParticleConfigReader), then what it gave
    // is kept. True when a step was taken now.
    bool prepare(const Files& files, const std::string& plistFile);
    // Read whole, usable or not (and not changed since, if unusable).
    bool isRead(const Files& files, const std::string& plistFile);
    // The picture file a system of this description asks the texture cache
    // for (empty: it names none that is there, or it is unusable).
    std::string pictureFileOf(const Files& files, const std::string& plistFile);
    void clear();
    std::size_t size() const;

private:
    struct Reading;
    Known* current(const std::string& key, const std::string& path); // null: to read (again)
    static Reading readFile(const Files& files, const std::string& plistFile, const std::string& path);
    Known& settle(const Files& files, const std::string& plistFile, const std::string& key, Reading&& read);
    std::map<std::string, Known> known_;
    std::map<std::string, Reading> reading_; // read ahead, values not read yet
};

class ParticleSystem : public Node {
public:
    // Systems started from descriptions (create) that may be alive at once:
    // taps on a long effect stop starting new ones past this, until some end.
    static constexpr std::size_t kMaxLiveSystems = 64;

    // Loads a description from the context's resource folder with its
    // texture (next to it, or embedded). Null, with one log line naming the
    // file, when the description cannot be used (or kMaxLiveSystems are
    // alive: one line per description). Every system of one description
    // shares its one decoded config. Without a usable picture
    // (or without a view) the particles are drawn as plain coloured quads.
    static std::unique_ptr<ParticleSystem> create(const Context& context, const std::string& plistFile);
    // As create, for a system drawn once ahead where nobody sees it: the
    // systems made after it start from the seeds they would have had.
    static std::unique_ptr<ParticleSystem> createAside(const Context& context, const std::string& plistFile);
    // The config is sanitized first; a null texture draws plain quads.
    static std::unique_ptr<ParticleSystem> createWithConfig(const ParticleConfig& config, TexturePtr texture);
    ~ParticleSystem() override;

    void update(float dt) override;
    void draw(Renderer& renderer, const Transform& world, std::uint8_t opacity) override;

    // Stops emitting; live particles play out.
    void stopSystem();
    bool isEmitting() const { return emitting_; }
    // Emission over and every particle gone.
    bool isFinished() const { return finished_; }
    std::size_t particleCount() const { return count_; }
    // Particles left undrawn because the pass had no pixels left for them.
    std::size_t particlesOverBudget() const { return overBudget_; }
    const ParticleConfig& config() const { return *config_; }
    // A system with a finite duration removes itself from its parent once it
    // stopped emitting and its last particle died.
    void setAutoRemoveOnFinish(bool on) { autoRemove_ = on; }

    // Every system starts from its own seed; tests may fix it.
    void setRandomSeed(std::uint32_t seed);
    const TexturePtr& texture() const { return texture_; }

    static std::size_t liveCount();

private:
    ParticleSystem(std::shared_ptr<const ParticleConfig> config, TexturePtr texture);
    struct Particle;
    void emit(int count);
    void spawn(Particle& p);
    void step(Particle& p, float dt) const;
    float random11(); // uniform in [-1, 1]

    std::shared_ptr<const ParticleConfig> config_; // sanitized; shared with the library
    TexturePtr texture_;
    std::vector<Particle> particles_; // flat array, first count_ alive
    std::size_t count_ = 0;
    std::size_t overBudget_ = 0;
    double emitCounter_ = 0.0; // particles emitted (or dropped while full) so far
    double elapsed_ = 0.0;     // seconds of emission so far
    bool emitting_ = true;
    bool autoRemove_ = true;
    bool finished_ = false;
    std::uint32_t rng_;
    std::vector<SDL_Vertex> vertexScratch_;
    std::vector<int> indexScratch_;
};

} // namespace eng
