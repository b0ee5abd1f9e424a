// What the studio tests share: a headless engine running a fresh studio with
// the game's globals reset and the recording host installed, and ways to
// touch a node where the player would.
#pragma once

#include "app/globals.hpp"
#include "bridge/AdCall_Jni.hpp"
#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/menu.hpp"
#include "engine/particles.hpp"
#include "engine/sprite.hpp"
#include "engine/texture.hpp"
#include "support/game_session.hpp"
#include "support/jvm_support.hpp"
#include "support/scene_probe.hpp"
#include "scenes/dressup/DressUpScene.hpp"
#include "support/headless.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace studiotest {

using Lines = std::vector<std::string>;

using scene_probe::runningLayer;

// True when any recorded line starts with `prefix` ("playEffect ").
inline bool anyStartingWith(const Lines& lines, const std::string& prefix) {
    for (const std::string& l : lines) {
        if (l.rfind(prefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

// The particle systems that are children of a node, in drawing order.
inline std::vector<eng::ParticleSystem*> effectsOf(const eng::Node& node) {
    std::vector<eng::ParticleSystem*> out;
    for (eng::Node* child : node.sortedChildren()) {
        if (auto* p = dynamic_cast<eng::ParticleSystem*>(child)) {
            out.push_back(p);
        }
    }
    return out;
}

// Index of a child in its parent's drawing order (-1 when not a child).
inline int drawIndex(const eng::Node* node) {
    if (node == nullptr || node->parent() == nullptr) {
        return -1;
    }
    const auto& sorted = node->parent()->sortedChildren();
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (sorted[i] == node) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Lets the background decoder finish what the studio asked of it, its
// pictures made into textures as the frames would.
inline void settlePrefetch(eng::TextureCache& cache) {
    for (int i = 0; i < 5000 && cache.prefetchPending() > 0; ++i) {
        cache.uploadPrefetched(1.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Frame sizes the layout is checked on: 3:4 (scaleX 1) and 9:16 (0.75).
struct Frame {
    int width, height;
    float scaleX;
};
inline std::string frameName(const Frame& f) {
    return std::to_string(f.width) + "x" + std::to_string(f.height);
}
inline void PrintTo(const Frame& f, std::ostream* os) {
    *os << frameName(f);
}

class Studio {
public:
    explicit Studio(int width = 768, int height = 1024, std::string resources = DRESSUP_RESOURCES)
        : game(width, height, true, std::move(resources)) {}

    // Builds a studio from the globals as they are now and runs it.
    DressUpScene* open() {
        game->runWithScene(DressUpScene::createScene());
        game.frames(1);
        studio = runningLayer<DressUpScene>(game.engine());
        game.clearRecords();
        return studio;
    }

    // The centre of a node in the window's design points.
    static eng::Vec2 centreOf(const eng::Node* node) {
        const eng::Size s = node->contentSize();
        return node->convertToWorldSpace({s.width / 2, s.height / 2});
    }
    eng::Vec2 viewOf(const eng::Node* node) const { return game.toView(centreOf(node)); }

    void tapNode(const eng::Node* node) { game.tap(viewOf(node)); }
    void pressNode(const eng::Node* node) { game.down(viewOf(node)); }
    void tapDesign(eng::Vec2 p) { game.tapDesign(p); }

    // Turns the panel to page 2 (the down button's touch).
    void toPage2() { tapNode(studio->downButton); }
    void finish() { tapNode(studio->doneButton); }

    testkit::HeadlessEngine game;
    DressUpScene* studio = nullptr;
};

// A studio test with the game's starting globals and the recording host.
class StudioTest : public gametest::GameSession, public Studio {
protected:
    explicit StudioTest(int width = 768, int height = 1024, std::string resources = DRESSUP_RESOURCES)
        : Studio(width, height, std::move(resources)) {}

    // Opens the studio and fails the test when it did not come up.
    void openStudio() {
        open();
        ASSERT_NE(studio, nullptr);
    }
};

// The same on a 9:16 phone frame (scaleX 0.75).
class StudioTallTest : public StudioTest {
protected:
    StudioTallTest() : StudioTest(1080, 1920) {}
};

} // namespace studiotest
