// Particle systems: simulation in one flat array, drawing in one batch.
#include "engine/particles.hpp"

#include "engine/context.hpp"
#include "engine/files.hpp"
#include "engine/log.hpp"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <map>
#include <string_view>

namespace eng {
namespace {

std::atomic<std::size_t> g_liveSystems{0};
std::uint32_t g_seedCounter = 0;

constexpr float kDegToRad = 3.14159265358979f / 180.f;
// A frame longer than this (a stall, a debugger) is simulated as this long,
// so a hiccup does not fire a whole burst of particles at once.
constexpr float kMaxStep = 0.25f;

// A file's size and time written: an unusable description is read again
// only once these change.
struct FileVersion {
    bool present = false;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written{};

    bool operator==(const FileVersion&) const = default;
};

FileVersion versionOf(const std::string& path) {
    FileVersion v;
    std::error_code ec;
    if (path.empty()) {
        return v;
    }
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        return v;
    }
    const auto written = std::filesystem::last_write_time(path, ec);
    if (ec) {
        return v;
    }
    v.present = true;
    v.size = size;
    v.written = written;
    return v;
}

// A description's bytes, or none (logged). Read within the description's
// own bound: a larger file is refused from its size, before any of it is read.
std::optional<std::vector<std::uint8_t>> readDescriptionFile(const Files& files, const std::string& plistFile) {
    std::string why;
    auto bytes = Files::readRegularFile(files.resourcePath(plistFile), ParticleConfig::kMaxDescriptionBytes, &why);
    if (!bytes) {
        log("particles: cannot read description '%s': %s", plistFile.c_str(), why.c_str());
        return std::nullopt;
    }
    if (bytes->empty()) {
        log("particles: description '%s' is empty", plistFile.c_str());
        return std::nullopt;
    }
    return bytes;
}

// A picture key anywhere in a description's text (one whose value was
// refused has had its line from the parse).
bool mentionsPicture(const std::vector<std::uint8_t>& bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return text.find("textureFileName") != std::string_view::npos ||
           text.find("textureImageData") != std::string_view::npos;
}

std::uint8_t toByte(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f);
}

float clamp01(float v) {
    return std::clamp(v, 0.f, 1.f);
}

} // namespace

// --- ParticleLibrary ------------------------------------------------------------------

struct ParticleLibrary::Known {
    std::shared_ptr<const ParticleConfig> config; // null: unusable, already logged
    FileVersion version;                          // kept for an unusable one only
    bool pictureFileThere = false;                // the named picture is in the resource folder
    bool embeddedFailed = false;                  // its embedded picture failed (logged by the cache)
    bool saidTooMany = false;                     // a start refused for too many live systems was logged
};

ParticleLibrary::ParticleLibrary() = default;
ParticleLibrary::~ParticleLibrary() = default;

// A description read a step at a time: its file's bytes, the parse's start,
// the parse's steps, then what it gives is kept (a browser compiles each
// part's code on its first run, in the frame that runs it).
struct ParticleLibrary::Reading {
    FileVersion version;
    std::optional<std::vector<std::uint8_t>> bytes; // read, the parse not started
    std::optional<ParticleConfigReader> parse;      // none, nor bytes: unreadable, logged
    bool mentionsPicture = false;

    void startParse(const std::string& plistFile) {
        if (bytes) {
            mentionsPicture = ::eng::mentionsPicture(*bytes);
            parse.emplace(std::move(*bytes), plistFile);
            bytes.reset();
        }
    }
};

ParticleLibrary::Reading ParticleLibrary::readFile(const Files& files, const std::string& plistFile,
                                                   const std::string& path) {
    Reading read;
    read.version = versionOf(path);
    read.bytes = readDescriptionFile(files, plistFile);
    return read;
}

ParticleLibrary::Known* ParticleLibrary::current(const std::string& key, const std::string& path) {
    auto it = known_.find(key);
    // A usable description is not looked at again; an unusable one is read
    // again once its file has changed (mended while the game runs).
    if (it != known_.end() && (it->second.config || it->second.version == versionOf(path))) {
        return &it->second;
    }
    return nullptr;
}

ParticleLibrary::Known& ParticleLibrary::settle(const Files& files, const std::string& plistFile,
                                                const std::string& key, Reading&& read) {
    reading_.erase(key);
    read.startParse(plistFile);
    Known k;
    k.version = read.version;
    if (read.parse) {
        std::string error;
        if (auto config = read.parse->finish(&error)) {
            if (config->textureFileName.empty() && config->textureImageData.empty() && !read.mentionsPicture) {
                log("particles: '%s' names no picture; drawing plain quads", plistFile.c_str());
            }
            k.config = std::make_shared<const ParticleConfig>(std::move(*config));
        } else {
            log("particles: '%s' is not a particle description: %s", plistFile.c_str(), error.c_str());
        }
    }
    if (k.config && !k.config->textureFileName.empty()) {
        std::error_code ec;
        k.pictureFileThere = std::filesystem::exists(files.resourcePath(k.config->textureFileName), ec);
    }
    return known_[key] = std::move(k);
}

ParticleLibrary::Known& ParticleLibrary::find(const Files& files, const std::string& plistFile, bool& firstRead) {
    const std::string path = files.resourcePath(plistFile);
    const std::string& key = path.empty() ? plistFile : path;
    firstRead = false;
    if (Known* known = current(key, path)) {
        return *known;
    }
    // Wanted now: read whole (what a read ahead had of it is read again,
    // the file may have changed since).
    firstRead = true;
    return settle(files, plistFile, key, readFile(files, plistFile, path));
}

bool ParticleLibrary::prepare(const Files& files, const std::string& plistFile) {
    const std::string path = files.resourcePath(plistFile);
    const std::string& key = path.empty() ? plistFile : path;
    if (auto it = reading_.find(key); it != reading_.end()) {
        Reading& reading = it->second;
        if (reading.bytes) {
            reading.startParse(plistFile);
            return true;
        }
        if (reading.parse && reading.parse->step()) {
            return true;
        }
        Reading read = std::move(reading);
        settle(files, plistFile, key, std::move(read));
        return true;
    }
    if (current(key, path) != nullptr) {
        return false;
    }
    reading_[key] = readFile(files, plistFile, path);
    return true;
}

bool ParticleLibrary::isRead(const Files& files, const std::string& plistFile) {
    const std::string path = files.resourcePath(plistFile);
    const std::string& key = path.empty() ? plistFile : path;
    return reading_.count(key) == 0 && current(key, path) != nullptr;
}

std::string ParticleLibrary::pictureFileOf(const Files& files, const std::string& plistFile) {
    bool firstRead = false;
    const Known& k = find(files, plistFile, firstRead);
    return k.config && k.pictureFileThere ? k.config->textureFileName : std::string();
}

void ParticleLibrary::clear() {
    known_.clear();
    reading_.clear();
}

std::size_t ParticleLibrary::size() const {
    return known_.size();
}

// --- ParticleSystem ---------------------------------------------------------------------

struct ParticleSystem::Particle {
    Vec2 pos; // relative to the system node
    Vec2 velocity;
    float radialAccel = 0.f, tangentialAccel = 0.f;
    float color[4] = {}, colorDelta[4] = {};
    float size = 0.f, sizeDelta = 0.f;
    float rotation = 0.f, rotationDelta = 0.f; // degrees
    float life = 0.f;                          // seconds left
    // radius mode: an orbit around `centre`
    Vec2 centre;
    float orbitAngle = 0.f, orbitSpeed = 0.f; // radians, radians per second
    float radius = 0.f, radiusDelta = 0.f;
};

std::size_t ParticleSystem::liveCount() {
    return g_liveSystems.load();
}

ParticleSystem::ParticleSystem(std::shared_ptr<const ParticleConfig> config, TexturePtr texture)
    : config_(std::move(config)), texture_(std::move(texture)) {
    ++g_liveSystems;
    setRandomSeed(0x9E3779B9u ^ (++g_seedCounter * 0x85EBCA6Bu));
    const auto capacity = static_cast<std::size_t>(config_->maxParticles);
    particles_.resize(capacity);
    vertexScratch_.resize(capacity * 4);
    // The index pattern never changes: two triangles per quad.
    indexScratch_.resize(capacity * 6);
    for (std::size_t i = 0; i < capacity; ++i) {
        const int v = static_cast<int>(i * 4);
        int* idx = &indexScratch_[i * 6];
        idx[0] = v;
        idx[1] = v + 1;
        idx[2] = v + 2;
        idx[3] = v + 2;
        idx[4] = v + 3;
        idx[5] = v;
    }
    emitting_ = config_->maxParticles > 0 && config_->lifespan > 0.f && config_->duration > 0.f;
}

ParticleSystem::~ParticleSystem() {
    --g_liveSystems;
}

std::unique_ptr<ParticleSystem> ParticleSystem::createAside(const Context& context, const std::string& plistFile) {
    const std::uint32_t seeds = g_seedCounter;
    auto system = create(context, plistFile);
    g_seedCounter = seeds;
    return system;
}

std::unique_ptr<ParticleSystem> ParticleSystem::createWithConfig(const ParticleConfig& config, TexturePtr texture) {
    auto own = std::make_shared<ParticleConfig>(config);
    own->sanitize("particle config");
    return std::unique_ptr<ParticleSystem>(new ParticleSystem(std::move(own), std::move(texture)));
}

std::unique_ptr<ParticleSystem> ParticleSystem::create(const Context& context, const std::string& plistFile) {
    if (context.files == nullptr) {
        log("particles: no files to load '%s' from", plistFile.c_str());
        return nullptr;
    }
    // Without the engine's library (a bare context) every load reads the file.
    ParticleLibrary scratch;
    ParticleLibrary& library = context.particles != nullptr ? *context.particles : scratch;
    bool firstRead = false;
    ParticleLibrary::Known& known = library.find(*context.files, plistFile, firstRead);
    const std::shared_ptr<const ParticleConfig>& config = known.config;
    if (!config) {
        return nullptr;
    }
    if (liveCount() >= kMaxLiveSystems) {
        if (!known.saidTooMany) {
            log("particles: '%s' not started: %zu particle systems are alive already", plistFile.c_str(),
                kMaxLiveSystems);
            known.saidTooMany = true;
        }
        return nullptr;
    }

    TexturePtr texture;
    if (context.textures != nullptr) {
        TextureCache& cache = *context.textures;
        const std::string& name = config->textureFileName;
        const bool hasEmbedded = !config->textureImageData.empty();
        // With a picture embedded, a named file that is absent is expected,
        // not an error worth a log line.
        const bool fileThere = !name.empty() && (!hasEmbedded || known.pictureFileThere);
        if (fileThere) {
            texture = cache.get(name);
        }
        // An embedded picture that failed is not handed to the cache again:
        // the description is read once, so its bytes cannot have changed.
        if (!texture && hasEmbedded && !known.embeddedFailed) {
            texture = cache.getFromMemory(plistFile + "#embedded", config->textureImageData.data(),
                                          config->textureImageData.size());
            known.embeddedFailed = texture == nullptr;
        }
    }
    // A named or embedded picture that fails has been logged by the cache
    // (once per picture); one naming none was logged when it was read.
    if (firstRead && (config->maxParticles == 0 || config->lifespan <= 0.f)) {
        log("particles: '%s' emits nothing (maxParticles or particleLifespan is 0)", plistFile.c_str());
    }
    return std::unique_ptr<ParticleSystem>(new ParticleSystem(config, std::move(texture)));
}

void ParticleSystem::setRandomSeed(std::uint32_t seed) {
    rng_ = seed != 0 ? seed : 0x6D2B79F5u;
}

float ParticleSystem::random11() {
    // xorshift32: small, fast, and the same sequence on every platform.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return static_cast<float>(rng_ >> 8) * (2.f / 16777216.f) - 1.f;
}

void ParticleSystem::stopSystem() {
    emitting_ = false;
}

void ParticleSystem::spawn(Particle& p) {
    const ParticleConfig& c = *config_;
    // Never 0: the deltas below divide by it.
    const float life = std::max(c.lifespan + c.lifespanVariance * random11(), 1e-3f);
    p.life = life;
    p.pos = Vec2{c.sourcePositionVariance.x * random11(), c.sourcePositionVariance.y * random11()};

    for (int i = 0; i < 4; ++i) {
        const float start = clamp01(c.startColor[i] + c.startColorVariance[i] * random11());
        const float end = clamp01(c.finishColor[i] + c.finishColorVariance[i] * random11());
        p.color[i] = start;
        p.colorDelta[i] = (end - start) / life;
    }

    const float startSize = std::max(0.f, c.startSize + c.startSizeVariance * random11());
    const float endSize =
        c.finishSize == -1.f ? startSize : std::max(0.f, c.finishSize + c.finishSizeVariance * random11());
    p.size = startSize;
    p.sizeDelta = (endSize - startSize) / life;

    const float startSpin = c.rotationStart + c.rotationStartVariance * random11();
    const float endSpin = c.rotationEnd + c.rotationEndVariance * random11();
    p.rotation = startSpin;
    p.rotationDelta = (endSpin - startSpin) / life;

    const float angle = (c.angle + c.angleVariance * random11()) * kDegToRad;
    if (c.emitterType == 0) {
        const float speed = c.speed + c.speedVariance * random11();
        p.velocity = Vec2{std::cos(angle) * speed, std::sin(angle) * speed};
        p.radialAccel = c.radialAccel + c.radialAccelVariance * random11();
        p.tangentialAccel = c.tangentialAccel + c.tangentialAccelVariance * random11();
    } else {
        const float startRadius = std::max(0.f, c.maxRadius + c.maxRadiusVariance * random11());
        p.centre = p.pos;
        p.radius = startRadius;
        p.radiusDelta = (c.minRadius - startRadius) / life;
        p.orbitAngle = angle;
        p.orbitSpeed = (c.rotatePerSecond + c.rotatePerSecondVariance * random11()) * kDegToRad;
        p.pos = p.centre + Vec2{std::cos(angle) * startRadius, std::sin(angle) * startRadius};
    }
}

void ParticleSystem::emit(int count) {
    for (int i = 0; i < count && count_ < particles_.size(); ++i) {
        spawn(particles_[count_++]);
    }
}

void ParticleSystem::step(Particle& p, float dt) const {
    if (config_->emitterType == 0) {
        // Radial pushes away from the emitter, tangential turns around it.
        Vec2 radial;
        const float len = std::sqrt(p.pos.x * p.pos.x + p.pos.y * p.pos.y);
        if (len > 1e-6f) {
            radial = p.pos * (1.f / len);
        }
        const Vec2 tangential{-radial.y, radial.x};
        const Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + config_->gravity;
        p.velocity = p.velocity + accel * dt;
        p.pos = p.pos + p.velocity * dt;
    } else {
        p.orbitAngle += p.orbitSpeed * dt;
        p.radius = std::max(0.f, p.radius + p.radiusDelta * dt);
        p.pos = p.centre + Vec2{std::cos(p.orbitAngle) * p.radius, std::sin(p.orbitAngle) * p.radius};
    }
    for (int i = 0; i < 4; ++i) {
        p.color[i] += p.colorDelta[i] * dt;
    }
    p.size = std::max(0.f, p.size + p.sizeDelta * dt);
    p.rotation += p.rotationDelta * dt;
}

void ParticleSystem::update(float dt) {
    if (finished_ || !(dt > 0.f)) {
        return;
    }
    dt = std::min(dt, kMaxStep);

    // Age and move the living; the dead swap with the last live one.
    for (std::size_t i = 0; i < count_;) {
        Particle& p = particles_[i];
        p.life -= dt;
        if (p.life <= 1e-6f) { // a hair of slack: 30 frames of 1/60 s make 0.5 s
            p = particles_[--count_];
            continue;
        }
        step(p, dt);
        ++i;
    }

    if (emitting_) {
        // Emission is counted against the time emitted so far, so rounding
        // never loses or adds a particle; only the duration's time emits.
        elapsed_ += dt;
        const double emitTime = std::min(elapsed_, static_cast<double>(config_->duration));
        const double rate = config_->maxParticles / static_cast<double>(config_->lifespan);
        const double due = std::floor(emitTime * rate + 1e-6);
        const double owed = std::max(0.0, due - emitCounter_);
        emitCounter_ = std::max(due, emitCounter_);
        // When full, what is owed is dropped rather than saved up for a burst.
        const double room = static_cast<double>(particles_.size() - count_);
        emit(static_cast<int>(std::min(owed, room)));
        if (elapsed_ + 1e-6 >= config_->duration) {
            stopSystem();
        }
    }

    if (!emitting_ && count_ == 0) {
        finished_ = true;
        if (autoRemove_) {
            removeFromParent(); // may destroy this at once outside a tree walk: nothing after it
        }
    }
}

void ParticleSystem::draw(Renderer& renderer, const Transform& world, std::uint8_t opacity) {
    if (count_ == 0 || opacity == 0) {
        return;
    }
    // Particle sizes are in node points; one node point is |sx| design
    // points and renderer.scale() pixels per design point.
    const float pixelsPerPoint = std::fabs(world.sx) * renderer.scale();
    const float alphaScale = static_cast<float>(opacity) / 255.f;
    const float w = static_cast<float>(renderer.targetWidth());
    const float h = static_cast<float>(renderer.targetHeight());
    std::size_t quads = 0;
    // Within what particles may still cover this pass; past it, the rest of
    // this system is not drawn (smaller ones still are, while they fit).
    double left = renderer.particlePixelsLeft();
    double spent = 0.0;
    for (std::size_t i = 0; i < count_; ++i) {
        const Particle& p = particles_[i];
        const float half = p.size * 0.5f * pixelsPerPoint;
        const float alpha = clamp01(p.color[3]) * alphaScale;
        if (half <= 0.f || alpha <= 0.f) {
            continue;
        }
        const Vec2 c = renderer.toPixels(world.apply(p.pos));
        // The quad's circumcircle decides whether it can touch the target.
        const float reach = half * 1.4143f;
        if (c.x + reach < 0.f || c.y + reach < 0.f || c.x - reach > w || c.y - reach > h) {
            continue;
        }
        const double cover = static_cast<double>(std::max(0.f, std::min(w, c.x + half) - std::max(0.f, c.x - half))) *
                             static_cast<double>(std::max(0.f, std::min(h, c.y + half) - std::max(0.f, c.y - half)));
        if (cover > left) {
            ++overBudget_;
            continue;
        }
        left -= cover;
        spent += cover;
        // Positive rotation turns clockwise on screen (pixels are y down).
        const float rad = p.rotation * kDegToRad;
        const float cs = std::cos(rad) * half, sn = std::sin(rad) * half;
        const SDL_Color colour{toByte(p.color[0]), toByte(p.color[1]), toByte(p.color[2]), toByte(alpha)};
        SDL_Vertex* v = &vertexScratch_[quads * 4];
        // Corners (-1,-1) (1,-1) (1,1) (-1,1), rotated: x' = x cos - y sin, y' = x sin + y cos.
        v[0] = SDL_Vertex{{c.x - cs + sn, c.y - sn - cs}, colour, {0.f, 0.f}};
        v[1] = SDL_Vertex{{c.x + cs + sn, c.y + sn - cs}, colour, {1.f, 0.f}};
        v[2] = SDL_Vertex{{c.x + cs - sn, c.y + sn + cs}, colour, {1.f, 1.f}};
        v[3] = SDL_Vertex{{c.x - cs - sn, c.y - sn + cs}, colour, {0.f, 1.f}};
        ++quads;
    }
    renderer.spendParticlePixels(spent);
    if (quads == 0) {
        return;
    }
    renderer.drawGeometry(texture_.get(), vertexScratch_.data(), static_cast<int>(quads * 4), indexScratch_.data(),
                          static_cast<int>(quads * 6), config_->blendMode());
}

} // namespace eng
