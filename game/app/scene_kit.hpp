// What every scene of the game does the same way: factories, the build
// skeleton, placing pictures in the 768 x 1024 design space, touch
// conversion, hit tests, the button pop, effect sounds and scene changes.
#pragma once

#include "engine/context.hpp"
#include "engine/input.hpp"
#include "engine/node.hpp"
#include "engine/sprite.hpp"

#include <memory>
#include <new>
#include <string>
#include <vector>

namespace scene_kit {

constexpr float kDesignWidth = 768.f;
constexpr float kDesignHeight = 1024.f;
constexpr float kFadeSeconds = 0.5f;

// The running engine's services, which the engine's nodes are made with.
// The game's scenes reach the engine only through this kit.
const eng::Context& context();

// The size of the design area (768 x 1024 once the game set its view).
eng::Size designSize();

// Layer factory: a zeroed layer of the design size, built; nothing when the
// build fails.
template <class L>
std::unique_ptr<L> createLayer() {
    std::unique_ptr<L> layer(new (std::nothrow) L());
    if (!layer) {
        return nullptr;
    }
    layer->setContentSize(designSize());
    if (!eng::buildLayer(context(), *layer)) {
        return nullptr;
    }
    return layer;
}

// Scene factory: an empty scene holding one new layer (or none, if the
// layer's build failed).
template <class L>
std::unique_ptr<eng::Scene> createScene() {
    auto scene = eng::Scene::create();
    if (auto layer = L::create()) {
        scene->add(std::move(layer));
    }
    return scene;
}

// The same scene for a change: the engine about to show it builds its layer
// a step a frame while the old scene fades out (a phone's frame holds a part
// of a build, not a whole one).
template <class L>
std::unique_ptr<eng::Scene> createSceneInSteps() {
    auto scene = eng::Scene::create();
    std::unique_ptr<L> layer(new (std::nothrow) L());
    if (layer) {
        layer->setContentSize(designSize());
        eng::buildLayerInSteps(context(), *scene, std::move(layer));
    }
    return scene;
}

// Build skeleton, step 2: a key listener bound to the layer's key handler.
void addKeyListener(eng::Layer& layer);
// Build skeleton, last step: a single-touch listener bound to the layer's
// three touch handlers; it does not swallow touches.
void addTouchListener(eng::Layer& layer);

// The visible size and the scale factors derived from it.
void takeVisibleSize(eng::Size& visibleSize, float& scaleX, float& scaleY);

// A sprite of `file` centred at design point (x, y), scaled by the design
// scale factors, added to the layer with a z-order.
eng::Sprite* placePicture(eng::Layer& layer, const char* file, float x, float y, float scaleX, float scaleY,
                          int zOrder = 0);

// View location -> GL coordinates -> the layer's node space, each step
// stored in touchLocation, which ends holding the layer-space point.
void convertTouch(eng::Vec2& touchLocation, const eng::Touch& touch, const eng::Node& layer);

// A picture is hit when its bounding box in the layer contains the point.
bool hitTest(const eng::Node* picture, eng::Vec2 touchLocation);

// The touch-end debug line with the layer-space coordinates.
void logTouchEnd(const char* format, eng::Vec2 touchLocation);

// Grows the button to 1.1 times its design scale and back, 0.2 s each way.
void popButton(eng::Node* button, float scaleX, float scaleY);

// Plays an effect once when sound is on (MUSIC is 1).
void playEffect(const char* file);

// Starts the frames again (they stop while the game is in the background).
void startAnimation();

// Replaces the running scene through a 0.5 s fade.
void changeScene(std::unique_ptr<eng::Scene> scene);
// Changes to a new scene of layer L, built while the old one fades out.
template <class L>
void changeSceneTo() {
    changeScene(createSceneInSteps<L>());
}

} // namespace scene_kit
