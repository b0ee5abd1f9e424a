// Looking into the running game from a test: its layer and the effects played.
#pragma once

#include "engine/engine.hpp"
#include "engine/sprite.hpp"
#include "support/headless.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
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

// One picture of a scene's build as the test expects it.
template <class L>
struct Placed {
    const char* file;
    eng::Sprite* L::*member;
    eng::Vec2 design;
    int zOrder;
    std::uint8_t opacity = 255;
    bool shown = true;
};

// The layer's first children, in the order of the table: each is the
// table's member, placed as expectPlaced checks, with its opacity and
// visibility.
template <class L>
void expectLayout(const L& layer, std::span<const Placed<L>> table, float scaleX, float tolerance) {
    const auto& children = layer.children();
    ASSERT_GE(children.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Placed<L>& p = table[i];
        SCOPED_TRACE(p.file);
        const eng::Sprite* sprite = layer.*p.member;
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(children[i].get(), sprite) << "placed out of order";
        expectPlaced(sprite, p.file, p.design, scaleX, p.zOrder, tolerance);
        EXPECT_EQ(sprite->opacity(), p.opacity);
        EXPECT_EQ(sprite->isVisible(), p.shown);
    }
}

} // namespace scene_probe
