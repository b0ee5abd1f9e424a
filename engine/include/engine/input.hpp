// Input listeners. A node owns its listeners; the engine dispatches touches
// and keys to the listeners of the running scene, front-most node first.
#pragma once

#include "engine/geometry.hpp"

#include <functional>

namespace eng {

class Node;

// Key codes the game sees. Escape on desktop and Back on a phone both
// arrive as Back.
namespace KeyCode {
constexpr int Back = 6;
constexpr int Unknown = 0;
} // namespace KeyCode

class Touch {
public:
    Touch(int id, Vec2 viewLocation) : id_(id), location_(viewLocation) {}
    int id() const { return id_; }
    // Where the finger is in view pixels, origin at the top left, y down.
    Vec2 locationInView() const { return location_; }
    void setLocationInView(Vec2 p) { location_ = p; }

private:
    int id_;
    Vec2 location_;
};

class EventListener {
public:
    EventListener();
    virtual ~EventListener();
    EventListener(const EventListener&) = delete;
    EventListener& operator=(const EventListener&) = delete;
    Node* owner() const { return owner_; }
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    // Enabled, owner's listeners not paused.
    bool isActive() const;
    // True while this listener object exists (checked before late callbacks).
    static bool isAlive(const EventListener* listener);

private:
    friend class Node;
    Node* owner_ = nullptr;
    bool enabled_ = true;
};

class TouchListener : public EventListener {
public:
    // Return true to claim the touch: its moves and end then come here too.
    std::function<bool(Touch&)> onTouchBegan;
    std::function<void(Touch&)> onTouchMoved;
    std::function<void(Touch&)> onTouchEnded;
    std::function<void(Touch&)> onTouchCancelled;
    // A claimed touch is not offered to listeners further back.
    bool swallowTouches = false;
};

class KeyListener : public EventListener {
public:
    std::function<void(int keyCode)> onKeyPressed;
    std::function<void(int keyCode)> onKeyReleased;
};

} // namespace eng
