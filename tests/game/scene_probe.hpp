// Looking into the running game from a test: its layer and the effects played.
#pragma once

#include "engine/engine.hpp"
#include "support/headless.hpp"

#include <string>
#include <vector>

namespace scene_probe {

// The game layer of the running scene; null while a fade runs.
template <class L>
L* runningLayer(eng::Engine& engine) {
    eng::Scene* scene = engine.runningScene();
    if (scene == nullptr || engine.isInTransition() || scene->children().empty()) {
        return nullptr;
    }
    return dynamic_cast<L*>(scene->children().front().get());
}

// The effects played; scene builds may also touch the music and volume.
inline std::vector<std::string> effects(const testkit::HeadlessEngine& game) {
    std::vector<std::string> out;
    for (const std::string& e : game.audioEvents) {
        if (e.rfind("playEffect ", 0) == 0) {
            out.push_back(e);
        }
    }
    return out;
}

}  // namespace scene_probe
