/*
 * Changes a node's scale and position over time, alone, eased, in sequence or for ever. start()
 * records the target and must come before step(), which turns elapsed time into a fraction for
 * update() and returns the time it did not use. Containers pass that remainder on, so a chain
 * loses no time at a frame's edge. clone() copies the settings and not the progress, so a copy
 * needs its own start().
 */
#include "engine/action.hpp"

#include "engine/node.hpp"

#include <algorithm>

namespace eng {

FiniteTimeAction::FiniteTimeAction(float duration) : duration_(std::max(duration, 0.f)) {}

void FiniteTimeAction::start(Node* target) {
    Action::start(target);
    elapsed_ = 0.0;
    done_ = false;
}

float FiniteTimeAction::step(float dt) {
    if (done_) {
        return dt;
    }
    // With a duration of 0.5, 0.48 already elapsed and a dt of 0.05, the action ends and returns
    // about 0.03.
    elapsed_ += dt;
    // A tiny tolerance so n frames of 1/60 s finish an n/60 s action on time.
    if (duration_ <= 0.f || elapsed_ + 1e-6 >= duration_) {
        update(1.f);
        done_ = true;
        return static_cast<float>(std::max(0.0, elapsed_ - duration_));
    }
    update(static_cast<float>(elapsed_ / duration_));
    return 0.f;
}

ScaleTo::ScaleTo(float duration, float sx, float sy) : FiniteTimeAction(duration), endX_(sx), endY_(sy) {}

std::unique_ptr<ScaleTo> ScaleTo::create(float duration, float sx, float sy) {
    return std::make_unique<ScaleTo>(duration, sx, sy);
}

void ScaleTo::start(Node* target) {
    FiniteTimeAction::start(target);
    // Read at start and not at construction, so the action runs from whatever scale the node has
    // by then.
    startX_ = target->scaleX();
    startY_ = target->scaleY();
}

void ScaleTo::update(float t) {
    target_->setScale(startX_ + (endX_ - startX_) * t, startY_ + (endY_ - startY_) * t);
}

std::unique_ptr<FiniteTimeAction> ScaleTo::clone() const {
    return std::make_unique<ScaleTo>(duration_, endX_, endY_);
}

MoveTo::MoveTo(float duration, Vec2 to) : FiniteTimeAction(duration), end_(to) {}

std::unique_ptr<MoveTo> MoveTo::create(float duration, Vec2 to) {
    return std::make_unique<MoveTo>(duration, to);
}

void MoveTo::start(Node* target) {
    FiniteTimeAction::start(target);
    start_ = target->position();
}

void MoveTo::update(float t) {
    target_->setPosition(start_ + (end_ - start_) * t);
}

std::unique_ptr<FiniteTimeAction> MoveTo::clone() const {
    return std::make_unique<MoveTo>(duration_, end_);
}

// The base is initialised before inner_, so the duration is read before the pointer is moved from.
EaseBackOut::EaseBackOut(std::unique_ptr<FiniteTimeAction> inner)
    : FiniteTimeAction(inner ? inner->duration() : 0.f), inner_(std::move(inner)) {}

std::unique_ptr<EaseBackOut> EaseBackOut::create(std::unique_ptr<FiniteTimeAction> inner) {
    return std::make_unique<EaseBackOut>(std::move(inner));
}

float EaseBackOut::curve(float t) {
    constexpr float kOvershoot = 1.70158f;
    const float u = t - 1.f;
    // Gives 0 at t = 0 and 1 at t = 1, but passes 1 on the way: at t = 0.5, u is -0.5 and the
    // result about 1.088.
    return u * u * ((kOvershoot + 1.f) * u + kOvershoot) + 1.f;
}

void EaseBackOut::start(Node* target) {
    FiniteTimeAction::start(target);
    inner_->start(target);
}

void EaseBackOut::update(float t) {
    // The inner action is driven by fraction alone; its step() is never called here, so its own
    // elapsed time stays at 0.
    inner_->update(t >= 1.f ? 1.f : curve(t));
}

std::unique_ptr<FiniteTimeAction> EaseBackOut::clone() const {
    return std::make_unique<EaseBackOut>(inner_->clone());
}

namespace {
float totalDuration(const std::vector<std::unique_ptr<FiniteTimeAction>>& actions) {
    float d = 0.f;
    for (const auto& a : actions) {
        d += a->duration();
    }
    return d;
}
} // namespace

Sequence::Sequence(std::vector<std::unique_ptr<FiniteTimeAction>> actions)
    : FiniteTimeAction(totalDuration(actions)), actions_(std::move(actions)) {}

void Sequence::start(Node* target) {
    FiniteTimeAction::start(target);
    current_ = 0;
    if (!actions_.empty()) {
        actions_[0]->start(target);
    }
}

float Sequence::step(float dt) {
    if (done_) {
        return dt;
    }
    float left = dt;
    while (current_ < actions_.size()) {
        // One frame may finish several actions: with lengths 0.3 and 0.5 and a dt of 0.4, the
        // first returns 0.1 and the second starts and runs for it.
        left = actions_[current_]->step(left);
        if (!actions_[current_]->isDone()) {
            return 0.f;
        }
        ++current_;
        if (current_ < actions_.size()) {
            actions_[current_]->start(target_); // starts from where the last one ended
        }
    }
    done_ = true;
    return left;
}

void Sequence::update(float t) {
    // Jump to fraction t of the whole (used when a sequence sits under an easing).
    const float total = duration_;
    float at = t * total;
    // With lengths 1 and 3 and t = 0.5, at is 2: the first action is put at its end, at becomes 1,
    // and the second starts and is set to a third.
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        const float d = actions_[i]->duration();
        if (i + 1 == actions_.size() || at <= d) {
            if (i != current_) {
                current_ = i;
                actions_[i]->start(target_);
            }
            actions_[i]->update(d > 0.f ? std::clamp(at / d, 0.f, 1.f) : 1.f);
            return;
        }
        if (i == current_) {
            // Ends the action being left, since the next one's start() reads the node's state as
            // its beginning.
            actions_[i]->update(1.f);
        }
        at -= d;
    }
}

std::unique_ptr<FiniteTimeAction> Sequence::clone() const {
    std::vector<std::unique_ptr<FiniteTimeAction>> copies;
    for (const auto& a : actions_) {
        copies.push_back(a->clone());
    }
    return std::make_unique<Sequence>(std::move(copies));
}

RepeatForever::RepeatForever(std::unique_ptr<FiniteTimeAction> inner) : prototype_(std::move(inner)) {}

std::unique_ptr<RepeatForever> RepeatForever::create(std::unique_ptr<FiniteTimeAction> inner) {
    return std::make_unique<RepeatForever>(std::move(inner));
}

void RepeatForever::start(Node* target) {
    Action::start(target);
    current_ = prototype_->clone();
    current_->start(target);
}

float RepeatForever::step(float dt) {
    float left = dt;
    // Guard against a zero-length inner action spinning for ever.
    for (int rounds = 0; rounds < 1000; ++rounds) {
        left = current_->step(left);
        if (!current_->isDone()) {
            return 0.f;
        }
        // Each round runs a new copy, started from where the node is now; the prototype itself is
        // never started.
        current_ = prototype_->clone();
        current_->start(target_);
        if (left <= 0.f) {
            return 0.f;
        }
    }
    return 0.f;
}

} // namespace eng
