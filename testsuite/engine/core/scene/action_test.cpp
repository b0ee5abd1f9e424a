#include "engine/action.hpp"
#include "engine/node.hpp"

#include <gtest/gtest.h>

namespace {

void frames(eng::Node& n, int count) {
    for (int i = 0; i < count; ++i) {
        n.advance(1.f / 60.f);
    }
}

TEST(Actions, ScaleToReachesItsTargetOnTimeLinearly) {
    eng::Node n;
    n.setScale(1.f, 2.f);
    n.runAction(eng::ScaleTo::create(0.5f, 3.f, 1.f));
    frames(n, 15); // half way
    EXPECT_NEAR(n.scaleX(), 2.f, 1e-4);
    EXPECT_NEAR(n.scaleY(), 1.5f, 1e-4);
    frames(n, 15);
    EXPECT_FLOAT_EQ(n.scaleX(), 3.f);
    EXPECT_FLOAT_EQ(n.scaleY(), 1.f);
    EXPECT_EQ(n.runningActionCount(), 0u);
}

TEST(Actions, EaseBackOutOvershootsThenSettles) {
    EXPECT_FLOAT_EQ(eng::EaseBackOut::curve(0.f), 0.f);
    EXPECT_NEAR(eng::EaseBackOut::curve(1.f), 1.f, 1e-6);
    eng::Node n;
    n.setPosition(0, 0);
    n.runAction(eng::EaseBackOut::create(eng::MoveTo::create(1.f, {100, 0})));
    float peak = 0;
    for (int i = 0; i < 60; ++i) {
        frames(n, 1);
        peak = std::max(peak, n.position().x);
    }
    EXPECT_GT(peak, 105.f); // overshoots by about 10 %
    EXPECT_LT(peak, 112.f);
    EXPECT_FLOAT_EQ(n.position().x, 100.f);
    EXPECT_EQ(n.runningActionCount(), 0u);
}

TEST(Actions, SequenceRunsInTurnAndHandsOverLeftoverTime) {
    eng::Node n;
    n.runAction(eng::Sequence::create(eng::ScaleTo::create(0.2f, 2.f, 2.f), eng::ScaleTo::create(0.2f, 1.f, 1.f)));
    frames(n, 12);
    EXPECT_FLOAT_EQ(n.scaleX(), 2.f);
    frames(n, 6);
    EXPECT_NEAR(n.scaleX(), 1.5f, 1e-4);
    frames(n, 6);
    EXPECT_FLOAT_EQ(n.scaleX(), 1.f);
    EXPECT_EQ(n.runningActionCount(), 0u);
}

TEST(Actions, SequenceBesideRepeatForeverBothApply) {
    eng::Node n;
    // The pulse scales, the slide moves: both run side by side for ever.
    n.runAction(eng::RepeatForever::create(
        eng::Sequence::create(eng::ScaleTo::create(1.f, 1.1f, 1.1f), eng::ScaleTo::create(1.f, 1.f, 1.f))));
    n.runAction(eng::MoveTo::create(0.5f, {50, 60}));
    frames(n, 30);
    EXPECT_EQ(n.position(), eng::Vec2(50, 60));
    EXPECT_NEAR(n.scaleX(), 1.05f, 1e-3);
    frames(n, 30);
    EXPECT_NEAR(n.scaleX(), 1.1f, 1e-3);
    frames(n, 60);
    EXPECT_NEAR(n.scaleX(), 1.f, 1e-3);
    frames(n, 30); // the third second is the first half again
    EXPECT_NEAR(n.scaleX(), 1.05f, 1e-3);
    EXPECT_EQ(n.runningActionCount(), 1u); // the move finished, the pulse never does
}

// Counts the steps of an endless action and notes when it is destroyed; it
// may remove its own node from inside the walk at a given step.
struct Probe {
    int steps = 0;
    bool destroyed = false;
    int removeAtStep = 0; // 0: never
};

class ProbeAction : public eng::Action {
public:
    explicit ProbeAction(Probe& probe) : probe_(probe) {}
    ~ProbeAction() override { probe_.destroyed = true; }
    float step(float) override {
        if (++probe_.steps == probe_.removeAtStep) {
            target()->removeFromParent();
        }
        return 0.f;
    }
    bool isDone() const override { return false; }

private:
    Probe& probe_;
};

// A node's actions leave with it, whether it is removed between frames or
// by one of its own actions during a frame, and never step again.
TEST(Actions, ActionsGoWithTheirNode) {
    struct Case {
        const char* name;
        bool fromItsOwnAction;
    };
    for (const Case c : {Case{"between frames", false}, Case{"by its own action during a frame", true}}) {
        SCOPED_TRACE(c.name);
        const std::size_t liveBefore = eng::Node::liveCount();
        Probe probe;
        probe.removeAtStep = c.fromItsOwnAction ? 4 : 0;
        eng::Node parent;
        auto* child = parent.add(std::make_unique<eng::Node>());
        child->runAction(std::make_unique<ProbeAction>(probe));
        child->runAction(eng::RepeatForever::create(eng::MoveTo::create(1.f, {5, 5})));
        ASSERT_EQ(child->runningActionCount(), 2u);

        frames(parent, 3);
        EXPECT_EQ(probe.steps, 3);
        EXPECT_NE(child->position(), eng::Vec2(0, 0)) << "the move ran too";
        if (!c.fromItsOwnAction) {
            child->removeFromParent(); // not in a walk: at once
        } else {
            frames(parent, 1); // the fourth step removes it at the end of the walk
        }
        EXPECT_TRUE(parent.children().empty());
        EXPECT_TRUE(probe.destroyed);
        EXPECT_EQ(eng::Node::liveCount(), liveBefore + 1) << "only the parent is left";

        const int stepsWhenRemoved = probe.steps;
        frames(parent, 10);
        EXPECT_EQ(probe.steps, stepsWhenRemoved) << "nothing left to step";
        EXPECT_EQ(probe.steps, c.fromItsOwnAction ? 4 : 3);
    }
}

} // namespace
