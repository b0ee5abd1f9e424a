// Timed actions. They advance with the frames (Node::advance) and belong to
// the node that runs them; nothing ever waits on one.
#pragma once

#include "engine/geometry.hpp"

#include <memory>
#include <vector>

namespace eng {

class Node;

class Action {
public:
    virtual ~Action() = default;
    // Called once when the node starts running the action.
    virtual void start(Node* target) { target_ = target; }
    // Advances by dt seconds; returns the part of dt left over after the
    // action finished (0 while it runs).
    virtual float step(float dt) = 0;
    virtual bool isDone() const = 0;
    Node* target() const { return target_; }

protected:
    Node* target_ = nullptr;
};

// An action with a duration, driven through update(t) with t from 0 to 1.
class FiniteTimeAction : public Action {
public:
    explicit FiniteTimeAction(float duration);
    float duration() const { return duration_; }
    void start(Node* target) override;
    float step(float dt) override;
    bool isDone() const override { return done_; }
    // Applies the state at fraction t of the duration (t may overshoot 0..1
    // under an easing).
    virtual void update(float t) = 0;
    // A fresh, unstarted copy (repeat-forever restarts its inner action).
    virtual std::unique_ptr<FiniteTimeAction> clone() const = 0;

protected:
    float duration_;
    double elapsed_ = 0.0;
    bool done_ = false;
};

class ScaleTo : public FiniteTimeAction {
public:
    ScaleTo(float duration, float sx, float sy);
    static std::unique_ptr<ScaleTo> create(float duration, float sx, float sy);
    void start(Node* target) override;
    void update(float t) override;
    std::unique_ptr<FiniteTimeAction> clone() const override;

private:
    float endX_, endY_;
    float startX_ = 1.f, startY_ = 1.f;
};

class MoveTo : public FiniteTimeAction {
public:
    MoveTo(float duration, Vec2 to);
    static std::unique_ptr<MoveTo> create(float duration, Vec2 to);
    void start(Node* target) override;
    void update(float t) override;
    std::unique_ptr<FiniteTimeAction> clone() const override;

private:
    Vec2 end_;
    Vec2 start_;
};

// Runs the inner action on an eased clock that overshoots and settles back.
class EaseBackOut : public FiniteTimeAction {
public:
    explicit EaseBackOut(std::unique_ptr<FiniteTimeAction> inner);
    static std::unique_ptr<EaseBackOut> create(std::unique_ptr<FiniteTimeAction> inner);
    static float curve(float t); // 0 -> 0, 1 -> 1, peaks about 1.1 near t = 0.7
    void start(Node* target) override;
    void update(float t) override;
    std::unique_ptr<FiniteTimeAction> clone() const override;

private:
    std::unique_ptr<FiniteTimeAction> inner_;
};

// Runs actions one after the other; time left over by one goes to the next.
class Sequence : public FiniteTimeAction {
public:
    explicit Sequence(std::vector<std::unique_ptr<FiniteTimeAction>> actions);
    template <class... A>
    static std::unique_ptr<Sequence> create(std::unique_ptr<A>... actions) {
        std::vector<std::unique_ptr<FiniteTimeAction>> list;
        (list.push_back(std::move(actions)), ...);
        return std::make_unique<Sequence>(std::move(list));
    }
    void start(Node* target) override;
    float step(float dt) override;
    void update(float t) override; // jumps to fraction t (used under easings)
    std::unique_ptr<FiniteTimeAction> clone() const override;

private:
    std::vector<std::unique_ptr<FiniteTimeAction>> actions_;
    std::size_t current_ = 0;
};

// Repeats an action for ever; never done.
class RepeatForever : public Action {
public:
    explicit RepeatForever(std::unique_ptr<FiniteTimeAction> inner);
    static std::unique_ptr<RepeatForever> create(std::unique_ptr<FiniteTimeAction> inner);
    void start(Node* target) override;
    float step(float dt) override;
    bool isDone() const override { return false; }

private:
    std::unique_ptr<FiniteTimeAction> prototype_;
    std::unique_ptr<FiniteTimeAction> current_;
};

} // namespace eng
