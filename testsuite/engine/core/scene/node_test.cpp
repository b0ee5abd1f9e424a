/*
 * Checks the node tree and the engine's frame loop on a headless 768 x 1024 engine: transforms,
 * draw order, opacity, removal, handles, scheduled calls and the order of work within a frame. The
 * base fixture puts one layer in a running scene, and tests hang nodes on it, run frames, and then
 * look at geometry, live node counts or pixels. A derived fixture adds a probe node whose
 * listener, action, update and draw write to one shared record, so that a frame can be read back
 * as a list of steps.
 */
#include "engine/action.hpp"
#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/sprite.hpp"
#include "support/headless.hpp"
#include "support/pictures.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace {

class NodeTest : public ::testing::Test {
protected:
    testkit::TestPictures pictures;
    testkit::HeadlessEngine h{768, 1024, true, pictures.dir()};
    // Not owned: the scene holds the layer, and the scene was handed to the engine. SetUp fills it
    // in before a test body runs.
    eng::Layer* layer = nullptr;

    void SetUp() override {
        auto scene = eng::Scene::create();
        auto l = std::make_unique<eng::Layer>();
        l->init();
        layer = scene->add(std::move(l));
        h->runWithScene(std::move(scene));
    }
    // Pixel at a design point (y up) in the 768 x 1024 frame.
    eng::Color4B at(float x, float y) { return h.pixel(static_cast<int>(x), static_cast<int>(1024 - y)); }
};

TEST_F(NodeTest, BoundingBoxFollowsPositionScaleAndAnchor) {
    auto* s = layer->add(eng::Sprite::create(h->context(), "red.png")); // 40 x 20
    s->setPosition(100, 200);
    s->setScale(0.5f, 2.f);
    // The 40 x 20 picture scaled by 0.5 and 2 becomes 20 x 40. Anchored at its centre on (100,
    // 200), it spans 90 to 110 and 180 to 220.
    eng::Rect box = s->boundingBox();
    EXPECT_FLOAT_EQ(box.minX(), 90);
    EXPECT_FLOAT_EQ(box.maxX(), 110);
    EXPECT_FLOAT_EQ(box.minY(), 180);
    EXPECT_FLOAT_EQ(box.maxY(), 220);
    EXPECT_TRUE(box.containsPoint({110, 220})); // edges count
    EXPECT_FALSE(box.containsPoint({110.5f, 200}));

    s->setAnchorPoint({0, 0}); // the cache must notice
    box = s->boundingBox();
    EXPECT_FLOAT_EQ(box.minX(), 100);
    EXPECT_FLOAT_EQ(box.minY(), 200);
}

TEST_F(NodeTest, NodeSpaceConversionUndoesParentTransforms) {
    auto parent = std::make_unique<eng::Node>();
    parent->setContentSize({100, 100});
    parent->setPosition(300, 300);
    parent->setScale(2.f);
    auto* p = layer->add(std::move(parent));
    auto* child = p->add(std::make_unique<eng::Node>());
    child->setPosition(10, 20);
    // Parent's anchor is its centre: its (0,0) sits at (200, 200) in the layer.
    EXPECT_EQ(p->convertToWorldSpace({0, 0}), eng::Vec2(200, 200));
    // The child's offset is doubled by its parent's scale: (200 + 2 * 10, 200 + 2 * 20) = (220,
    // 240).
    EXPECT_EQ(child->convertToWorldSpace({0, 0}), eng::Vec2(220, 240));
    EXPECT_EQ(child->convertToNodeSpace({220, 240}), eng::Vec2(0, 0));
    // The inverse takes the origin off first and then divides by the scale: (300 - 200) / 2 = 50,
    // the middle of the parent's 100 x 100 content.
    EXPECT_EQ(p->convertToNodeSpace({300, 300}), eng::Vec2(50, 50));
}

TEST_F(NodeTest, HigherZDrawsOnTopAndEqualZKeepsInsertionOrder) {
    auto* red = layer->add(eng::Sprite::create(h->context(), "red.png"), 5);
    auto* blue = layer->add(eng::Sprite::create(h->context(), "blue.png"), 1);
    red->setPosition(400, 500);
    blue->setPosition(400, 500);
    h.frames(1);
    EXPECT_EQ(at(400, 500).r, 255) << "z 5 must be over z 1 although added first";

    // Changes z on a child already in the tree, so the order must be worked out anew and not just
    // when a node is added.
    blue->setLocalZOrder(5); // same z: the later-added blue wins
    h.frames(1);
    EXPECT_EQ(at(400, 500).b, 255);
    EXPECT_EQ(at(400, 500).r, 0);
}

TEST_F(NodeTest, OpacityAndVisibilityShowInThePixels) {
    auto* green = layer->add(eng::Sprite::create(h->context(), "green.png"));
    green->setPosition(100, 100);
    // Enlarged so that the sampled point lies well inside the picture, away from its edges.
    green->setScale(4.f);
    green->setOpacity(128);
    h.frames(1);
    const eng::Color4B c = at(100, 100);
    EXPECT_NEAR(c.g, 128, 3); // over black
    green->setVisible(false);
    h.frames(1);
    EXPECT_EQ(at(100, 100).g, 0);
}

TEST_F(NodeTest, RemovalDuringAWalkWaitsForTheEndOfTheWalk) {
    struct SelfRemover : eng::Node {
        int updates = 0;
        void update(float) override {
            ++updates;
            removeFromParent();
        }
    };
    const std::size_t before = eng::Node::liveCount();
    auto* a = layer->add(std::make_unique<SelfRemover>());
    // A second remover beside the first: the first one's removal must not make the walk skip its
    // sibling. The live count returns to its start only if both were updated and both were
    // destroyed.
    layer->add(std::make_unique<SelfRemover>());
    EXPECT_EQ(eng::Node::liveCount(), before + 2);
    // Has to be read before the frame, because the node behind this pointer is destroyed during
    // it.
    EXPECT_EQ(a->updates, 0);
    h.frames(1);
    EXPECT_EQ(layer->children().size(), 0u);
    EXPECT_EQ(eng::Node::liveCount(), before);
}

// The wait belongs to the walk of one tree: a node of another tree, which
// nobody is walking, goes at once; a subtree advanced from inside the walk
// stays in it.
TEST_F(NodeTest, RemovalsWaitOnlyForTheWalkOfTheirOwnTree) {
    eng::Node elsewhere;
    auto* stray = elsewhere.add(std::make_unique<eng::Node>());
    auto* inner = layer->add(std::make_unique<eng::Node>());
    auto* leaf = inner->add(std::make_unique<eng::Node>());
    // Starts at a value the test cannot produce, so the check for 0 also fails if the scheduled
    // call did not run.
    std::size_t childrenDuring = 99;
    bool leafStillThere = false;
    layer->scheduleOnce(
        [&](float) {
            // The root of this tree, elsewhere, is not being advanced, so the removal shows in the
            // child count on the next line, even though another tree is in the middle of its walk.
            stray->removeFromParent();
            childrenDuring = elsewhere.children().size();
            leaf->removeFromParent();
            inner->advance(0.f); // nested: must not end the outer walk's wait
            leafStillThere = inner->children().size() == 1;
        },
        0.f);
    h.frames(1);
    EXPECT_EQ(childrenDuring, 0u) << "another tree's node goes at once";
    EXPECT_TRUE(leafStillThere) << "the nested advance ended the outer walk's wait";
    EXPECT_TRUE(inner->children().empty()) << "gone when the frame's walk ended";
}

// A handle reads as null however its node went, and not before.
TEST_F(NodeTest, NodeHandleKnowsWhenItsNodeIsGone) {
    struct Case {
        const char* how;
        std::function<void(eng::Node& parent, eng::Node& node)> remove;
    };
    const Case cases[] = {
        {"removed between frames", [](eng::Node&, eng::Node& n) { n.removeFromParent(); }},
        {"removed during a walk",
         [this](eng::Node&, eng::Node& n) {
             // Runs the removal from within the node's own scheduled call. The node has to survive
             // until the walk ends, since the running function is one of its own.
             n.scheduleOnce([&n](float) { n.removeFromParent(); }, 0.f);
             h.frames(1);
         }},
        {"with its parent", [](eng::Node& p, eng::Node&) { p.removeFromParent(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        auto* parent = layer->add(std::make_unique<eng::Node>());
        const eng::NodeHandle<eng::Node> parentHandle(parent);
        auto* node = parent->add(std::make_unique<eng::Node>());
        const eng::NodeHandle<eng::Node> handle(node);
        // Copies must go null too, so each has to learn of the node's end and not merely keep the
        // pointer it was given.
        const eng::NodeHandle<eng::Node> copy = handle;
        EXPECT_EQ(handle.get(), node);
        c.remove(*parent, *node);
        EXPECT_EQ(handle.get(), nullptr);
        EXPECT_EQ(copy, nullptr);
        // In the first two cases the parent is still there and is cleaned up for the next round.
        // In the third it is already gone and the raw pointer dangles, which is why the handle is
        // asked.
        if (eng::Node* p = parentHandle) {
            p->removeFromParent();
        }
    }
    EXPECT_TRUE(layer->children().empty());
    EXPECT_EQ(eng::NodeHandle<eng::Node>().get(), nullptr);
    EXPECT_EQ(eng::NodeHandle<eng::Node>(nullptr).get(), nullptr);
}

TEST_F(NodeTest, ScheduledCallRunsOnceAfterItsDelayAndGoesWithItsNode) {
    int calls = 0;
    float elapsed = 0;
    layer->scheduleOnce(
        [&](float dt) {
            ++calls;
            elapsed = dt;
        },
        1.0f);
    // 59 frames of 1/60 s make about 0.983 s, just short of the delay; the 60th reaches it.
    h.frames(59);
    EXPECT_EQ(calls, 0);
    h.frames(1);
    EXPECT_EQ(calls, 1);
    // The call receives the time passed since it was scheduled, about 1 s, and not the 1/60 s of
    // the frame that ran it.
    EXPECT_NEAR(elapsed, 1.0f, 1e-3);
    h.frames(120);
    EXPECT_EQ(calls, 1);

    auto* doomed = layer->add(std::make_unique<eng::Node>());
    doomed->scheduleOnce([&](float) { ++calls; }, 0.1f);
    doomed->removeFromParent();
    // Half a second, well past the 0.1 s delay, so a call that had survived its node would show up
    // here.
    h.frames(30);
    EXPECT_EQ(calls, 1);
}

TEST_F(NodeTest, StoppedFrameLoopRunsNothing) {
    int calls = 0;
    layer->scheduleOnce([&](float) { ++calls; }, 0.05f);
    h->stopAnimation();
    h.frames(60);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(h->frameCount(), 0u);
    h->startAnimation();
    // Three frames of 1/60 s make up the 0.05 s delay. The 60 calls made while stopped counted
    // neither as frames nor as time.
    h.frames(3);
    EXPECT_EQ(calls, 1);
}

// A node that writes down each step of the frame that reaches it.
struct FrameProbe : eng::Node {
    // To be set before the node meets its first frame, as update and draw use it unchecked.
    std::vector<std::string>* record = nullptr;
    void update(float) override { record->push_back("update"); }
    void draw(eng::Renderer&, const eng::Transform&, std::uint8_t) override { record->push_back("draw"); }
};

struct RecordingAction : eng::Action {
    std::vector<std::string>* record = nullptr;
    float step(float) override {
        record->push_back("action");
        return 0.f;
    }
    // Not ever done, so the action adds an entry in each frame that steps it.
    bool isDone() const override { return false; }
};

struct Doomed : eng::Node {
    std::vector<std::string>* record = nullptr;
    // Writes from the destructor, so the entry marks when the node is really destroyed and not
    // when its removal was asked for.
    ~Doomed() override { record->push_back("removed"); }
};

class FrameTest : public NodeTest {
protected:
    std::vector<std::string> record;
    FrameProbe* probe = nullptr;

    void SetUp() override {
        // Must come first: it creates the layer that the probe is added to at the end.
        NodeTest::SetUp();
        auto p = std::make_unique<FrameProbe>();
        p->record = &record;
        auto touch = std::make_unique<eng::TouchListener>();
        touch->onTouchBegan = [this](eng::Touch&) {
            record.push_back("input");
            // Notes the touch without claiming it, so a test needs to post no matching end.
            return false;
        };
        p->addTouchListener(std::move(touch));
        auto action = std::make_unique<RecordingAction>();
        action->record = &record;
        p->runAction(std::move(action));
        probe = layer->add(std::move(p));
    }
};

TEST_F(FrameTest, OneFrameRunsInputScheduledCallsActionsUpdateRemovalsThenDrawing) {
    auto doomed = std::make_unique<Doomed>();
    doomed->record = &record;
    auto* d = probe->add(std::move(doomed));
    d->scheduleOnce(
        [this, d](float) {
            record.push_back("scheduled");
            d->removeFromParent(); // asked for during the walk: done after it
        },
        0.f);
    h->post(eng::InputEvent::touch(eng::InputEvent::Kind::TouchBegan, 0, {10, 10}));
    EXPECT_TRUE(record.empty()) << "posted input waits for the frame";

    h->frame(1.f / 60.f);
    // The probe's own steps come before its child's scheduled call.
    const std::vector<std::string> expected = {"input", "action", "update", "scheduled", "removed", "draw"};
    EXPECT_EQ(record, expected);
}

TEST_F(FrameTest, PostedEventsKeepTheirOrderAndEachReachesOneFrame) {
    std::vector<int> seen;
    // The lambda is called on the spot to build the listener in place. Releases are stored as
    // negative codes, so one list shows both kind and order: 3 pressed, 3 released, 7 pressed.
    probe->addKeyListener([&] {
        auto keys = std::make_unique<eng::KeyListener>();
        keys->onKeyPressed = [&](int k) { seen.push_back(k); };
        keys->onKeyReleased = [&](int k) { seen.push_back(-k); };
        return keys;
    }());
    h->post(eng::InputEvent::key(eng::InputEvent::Kind::KeyPressed, 3));
    h->post(eng::InputEvent::key(eng::InputEvent::Kind::KeyReleased, 3));
    h->post(eng::InputEvent::key(eng::InputEvent::Kind::KeyPressed, 7));
    h.frames(1);
    EXPECT_EQ(seen, (std::vector<int>{3, -3, 7}));
    h.frames(2);
    EXPECT_EQ(seen.size(), 3u) << "a dispatched event is not dispatched again";
}

TEST_F(FrameTest, GameTimeWithoutDrawingAdvancesButDrawsNothing) {
    h->frame(1.f / 60.f, {.draw = false});
    EXPECT_EQ(record, (std::vector<std::string>{"action", "update"}));
    // Skipping the drawing still counts as a frame: actions and updates have run and time has
    // moved on.
    EXPECT_EQ(h->frameCount(), 1u);
}

TEST_F(FrameTest, StoppedFrameHearsComingBackAndThenRuns) {
    h->stopAnimation();
    h.frames(5);
    EXPECT_TRUE(record.empty());
    // Without an application, coming back starts the frames again; the frame
    // that hears it runs whole.
    h->post(eng::InputEvent::lifecycle(eng::InputEvent::Kind::Foreground));
    // Input is dispatched even while frames are stopped, otherwise this event could not restart
    // them. The five earlier calls are not counted, which leaves the frame count at 1.
    h.frames(1);
    EXPECT_TRUE(h->isAnimating());
    EXPECT_EQ(record, (std::vector<std::string>{"action", "update", "draw"}));
    EXPECT_EQ(h->frameCount(), 1u);

    record.clear();
    h->post(eng::InputEvent::lifecycle(eng::InputEvent::Kind::Background));
    h.frames(3);
    EXPECT_FALSE(h->isAnimating());
    EXPECT_TRUE(record.empty()) << "the frame that hears leaving runs nothing";
}

TEST_F(FrameTest, InputPostedWhileNoFramesRunIsDispatchedOnRequest) {
    h->stopAnimation();
    h->post(eng::InputEvent::lifecycle(eng::InputEvent::Kind::Foreground));
    // Delivers the queued events outside any frame, so coming back to the foreground turns
    // animation on while the frame count stays 0.
    h->dispatchInput();
    EXPECT_TRUE(h->isAnimating());
    EXPECT_EQ(h->frameCount(), 0u) << "dispatching runs no frame";
}

} // namespace
