/*
 * Gives event listeners handles made of a slot and a generation, so a handle kept after its
 * listener has gone resolves to null. handleOf assigns a slot on the first request and returns the
 * same handle later; release raises the slot's generation and puts it up for reuse. Listener and
 * registry point at each other, and whichever is destroyed first clears the other's pointer.
 */
#include "engine/input.hpp"

#include "engine/node.hpp"

namespace eng {

EventListener::EventListener() = default;

EventListener::~EventListener() {
    if (registry_ != nullptr) {
        registry_->release(slot_);
    }
}

bool EventListener::isActive() const {
    return enabled_ && owner_ != nullptr && !owner_->listenersPaused();
}

ListenerRegistry::~ListenerRegistry() {
    for (const Slot& s : slots_) {
        if (s.listener != nullptr) {
            s.listener->registry_ = nullptr;
        }
    }
}

ListenerHandle ListenerRegistry::handleOf(EventListener& listener) {
    if (listener.registry_ == this) {
        return ListenerHandle{listener.slot_, slots_[listener.slot_].generation};
    }
    if (listener.registry_ != nullptr) {
        listener.registry_->release(listener.slot_); // one registry at a time
    }
    std::uint32_t slot = 0;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    slots_[slot].listener = &listener;
    listener.registry_ = this;
    listener.slot_ = slot;
    return ListenerHandle{slot, slots_[slot].generation};
}

EventListener* ListenerRegistry::resolve(ListenerHandle handle) const {
    // If slot 3 is released at generation 1 it moves to 2, so an old handle {3, 1} fails the
    // comparison below even when a new listener sits there.
    if (handle.generation == 0 || handle.slot >= slots_.size()) {
        return nullptr;
    }
    const Slot& s = slots_[handle.slot];
    return s.generation == handle.generation ? s.listener : nullptr;
}

void ListenerRegistry::release(std::uint32_t slot) {
    Slot& s = slots_[slot];
    if (s.listener != nullptr) {
        s.listener->registry_ = nullptr;
    }
    s.listener = nullptr;
    ++s.generation; // every handle to the old listener is stale from now on
    if (s.generation == 0) {
        s.generation = 1; // 0 means "no listener"
    }
    free_.push_back(slot);
}

} // namespace eng
