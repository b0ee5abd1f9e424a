// Input listeners. A node owns its listeners; the engine dispatches touches
// and keys to the listeners of the running scene, front-most node first.
#pragma once

#include "engine/geometry.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace eng {

class ListenerRegistry;
class Node;

// Key codes the game sees. Escape on desktop and Back on a phone both
// arrive as Back; the others are the keys a form on screen answers to
// (letters and digits come as typed text, KeyListener::onText).
namespace KeyCode {
constexpr int Unknown = 0;
constexpr int Back = 6;
constexpr int Backspace = 8;
constexpr int Tab = 9;
constexpr int Enter = 13; // Return and the keypad's Enter
constexpr int Space = 32;
constexpr int Left = 200;
constexpr int Right = 201;
constexpr int Up = 202;
constexpr int Down = 203;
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

private:
    friend class Node;
    friend class ListenerRegistry;
    Node* owner_ = nullptr;
    bool enabled_ = true;
    ListenerRegistry* registry_ = nullptr; // the registry holding this listener's slot
    std::uint32_t slot_ = 0;
};

// A listener as the engine remembers it between events (a claimed touch, the
// rest of a dispatch): its slot and the generation the slot had. A slot's
// generation moves on when its listener is destroyed, so a handle never
// resolves to a later listener, even one made at the same address.
struct ListenerHandle {
    std::uint32_t slot = 0;
    std::uint32_t generation = 0; // 0: no listener
};

// The engine's table of the listeners it has handed out handles for.
class ListenerRegistry {
public:
    ListenerRegistry() = default;
    ~ListenerRegistry(); // listeners still registered forget it
    ListenerRegistry(const ListenerRegistry&) = delete;
    ListenerRegistry& operator=(const ListenerRegistry&) = delete;

    // The listener's handle (it gets a slot the first time).
    ListenerHandle handleOf(EventListener& listener);
    // The listener, or null once it is gone.
    EventListener* resolve(ListenerHandle handle) const;
    // Listeners alive that hold a slot.
    std::size_t size() const { return slots_.size() - free_.size(); }

private:
    friend class EventListener;
    void release(std::uint32_t slot);

    struct Slot {
        EventListener* listener = nullptr;
        std::uint32_t generation = 1;
    };
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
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
    // One typed character (a Unicode code point), as the keyboard layout made it.
    std::function<void(char32_t character)> onText;
};

} // namespace eng
