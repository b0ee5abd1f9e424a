// Looking into the running game from a test: its layer and the effects played.
#pragma once

#include "engine/engine.hpp"
#include "engine/sprite.hpp"
#include "support/headless.hpp"

#include <gtest/gtest.h>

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

// A picture placed at a design point on a frame whose design scale is
// (scaleX, 1): its file, centre, scale and z-order.
inline void expectPlaced(const eng::Sprite* sprite, const char* file, eng::Vec2 design, float scaleX, int zOrder,
                         float tolerance) {
    EXPECT_EQ(sprite->fileName(), file);
    EXPECT_NEAR(sprite->position().x, design.x * scaleX, tolerance);
    EXPECT_NEAR(sprite->position().y, design.y, tolerance);
    EXPECT_FLOAT_EQ(sprite->scaleX(), scaleX);
    EXPECT_FLOAT_EQ(sprite->scaleY(), 1.f);
    EXPECT_EQ(sprite->localZOrder(), zOrder);
}

} // namespace scene_probe
