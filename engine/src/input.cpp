/*
 * Records listeners in one set from construction to destruction, so that a raw pointer can be
 * checked before use.
 */
#include "engine/input.hpp"

#include "engine/node.hpp"

#include <unordered_set>

namespace eng {
namespace {
std::unordered_set<const EventListener*>& liveListeners() {
    static std::unordered_set<const EventListener*> set;
    return set;
}
} // namespace

EventListener::EventListener() {
    liveListeners().insert(this);
}

EventListener::~EventListener() {
    liveListeners().erase(this);
}

bool EventListener::isAlive(const EventListener* listener) {
    // Only the address is compared, so a dangling pointer may be passed in.
    return liveListeners().count(listener) != 0;
}

bool EventListener::isActive() const {
    return enabled_ && owner_ != nullptr && !owner_->listenersPaused();
}

} // namespace eng
