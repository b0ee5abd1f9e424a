// Feeds arbitrary bytes to the particle description parser: it must never
// crash, hang or allocate without bound, whatever an artist's file holds.
#include "engine/log.hpp"
#include "engine/particles.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    eng::setLogSink([](const std::string&) {}); // the log is expected to be busy
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto config = eng::ParticleConfig::parse(reinterpret_cast<const char*>(data), size, "fuzz.plist", &error);
    if (!config) {
        return 0;
    }
    // What the parser lets through must be safe for the simulation to use.
    const eng::ParticleConfig& c = *config;
    const bool sane = c.maxParticles >= 0 && c.maxParticles <= eng::ParticleConfig::kMaxParticlesCap &&
                      c.duration >= 0.f && c.duration <= eng::ParticleConfig::kMaxDuration && c.lifespan >= 0.f &&
                      c.lifespan + c.lifespanVariance <= eng::ParticleConfig::kMaxLifespan + 1e-3f &&
                      std::isfinite(c.speed) && std::isfinite(c.angle) && c.startSize >= 0.f &&
                      (c.finishSize == -1.f || c.finishSize >= 0.f) && (c.emitterType == 0 || c.emitterType == 1) &&
                      c.textureImageData.size() <= eng::ParticleConfig::kMaxImageBytes;
    if (!sane) {
        std::abort();
    }
    return 0;
}
