/*
 * Holds the shared steps the scenes are built from, all reaching the engine through its single
 * running instance. A layer's build takes the visible size and scale factors first, then places
 * pictures with them and binds its listeners. Touches go the other way: convertTouch brings a
 * point into layer space, where hitTest compares it with a picture's box.
 */
#include "app/scene_kit.hpp"

#include "app/globals.hpp"
#include "engine/action.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"

namespace scene_kit {

const eng::Context& context() {
    static const eng::Context none; // no engine: nothing loads, nothing crashes
    const eng::Engine* engine = eng::Engine::get();
    return engine != nullptr ? engine->context() : none;
}

eng::Size designSize() {
    return context().winSize();
}

void addKeyListener(eng::Layer& layer) {
    auto listener = std::make_unique<eng::KeyListener>();
    // The handlers keep a reference to the layer, so the listener is handed to that same layer and
    // must not be used after it is gone.
    listener->onKeyReleased = [&layer](int keyCode) { layer.onKeyReleased(keyCode); };
    layer.addKeyListener(std::move(listener));
}

void addTouchListener(eng::Layer& layer) {
    auto listener = std::make_unique<eng::TouchListener>();
    // The layer's own answer is passed back to the engine, unlike the other two handlers, which
    // return nothing.
    listener->onTouchBegan = [&layer](eng::Touch& t) { return layer.onTouchBegan(t); };
    listener->onTouchMoved = [&layer](eng::Touch& t) { layer.onTouchMoved(t); };
    listener->onTouchEnded = [&layer](eng::Touch& t) { layer.onTouchEnded(t); };
    layer.addTouchListener(std::move(listener));
}

void takeVisibleSize(eng::Size& visibleSize, float& scaleX, float& scaleY) {
    visibleSize = eng::Engine::get()->visibleSize();
    // A visible size of 576 x 1024 gives scaleX 0.75 and scaleY 1.
    scaleX = visibleSize.width / kDesignWidth;
    scaleY = visibleSize.height / kDesignHeight;
}

eng::Sprite* placePicture(eng::Layer& layer, const char* file, float x, float y, float scaleX, float scaleY,
                          int zOrder) {
    auto sprite = eng::Sprite::create(context(), file);
    // Position and size both take the factors: with scaleX 0.75, design x 384 lands at 288.
    sprite->setPosition(x * scaleX, y * scaleY);
    sprite->setScaleX(scaleX);
    sprite->setScaleY(scaleY);
    return layer.add(std::move(sprite), zOrder);
}

void convertTouch(eng::Vec2& touchLocation, const eng::Touch& touch, const eng::Node& layer) {
    touchLocation = touch.locationInView();
    touchLocation = eng::Engine::get()->convertToGL(touchLocation);
    touchLocation = layer.convertToNodeSpace(touchLocation);
}

bool hitTest(const eng::Node* picture, eng::Vec2 touchLocation) {
    // A null picture counts as a miss, so callers need not check first.
    return picture != nullptr && picture->boundingBox().containsPoint(touchLocation);
}

void logTouchEnd(const char* format, eng::Vec2 touchLocation) {
    eng::log(format, static_cast<double>(touchLocation.x), static_cast<double>(touchLocation.y));
}

void popButton(eng::Node* button, float scaleX, float scaleY) {
    // Both targets are absolute, so the pop ends at the design scale whatever scale it began from.
    button->runAction(eng::Sequence::create(eng::ScaleTo::create(0.2f, scaleX * 1.1f, scaleY * 1.1f),
                                            eng::ScaleTo::create(0.2f, scaleX, scaleY)));
}

void playEffect(const char* file) {
    if (MUSIC == 1) {
        eng::Engine::get()->audio().playEffect(file, false, 1.0f, 0.0f, 1.0f);
    }
}

void startAnimation() {
    eng::Engine::get()->startAnimation();
}

void changeScene(std::unique_ptr<eng::Scene> scene) {
    eng::Engine::get()->replaceScene(eng::FadeTransition::create(kFadeSeconds, std::move(scene)));
}

} // namespace scene_kit
