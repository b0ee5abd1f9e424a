#include "engine/action.hpp"
#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/menu.hpp"
#include "engine/sprite.hpp"
#include "support/headless.hpp"
#include "support/pictures.hpp"

#include <gtest/gtest.h>

namespace {

// A layer that records what reaches it.
struct RecordingLayer : eng::Layer {
    std::vector<std::string>* record = nullptr;
    std::string name;
    bool claim = true;
    bool onTouchBegan(eng::Touch&) override {
        record->push_back(name + ".began");
        return claim;
    }
    void onTouchMoved(eng::Touch&) override { record->push_back(name + ".moved"); }
    void onTouchEnded(eng::Touch&) override { record->push_back(name + ".ended"); }
    void onKeyReleased(int key) override { record->push_back(name + ".key" + std::to_string(key)); }
};

std::unique_ptr<RecordingLayer> makeLayer(std::vector<std::string>& record, std::string name) {
    auto l = std::make_unique<RecordingLayer>();
    l->init();
    l->record = &record;
    l->name = std::move(name);
    auto touch = std::make_unique<eng::TouchListener>();
    auto* raw = l.get();
    touch->onTouchBegan = [raw](eng::Touch& t) { return raw->onTouchBegan(t); };
    touch->onTouchMoved = [raw](eng::Touch& t) { raw->onTouchMoved(t); };
    touch->onTouchEnded = [raw](eng::Touch& t) { raw->onTouchEnded(t); };
    l->addTouchListener(std::move(touch));
    auto key = std::make_unique<eng::KeyListener>();
    key->onKeyReleased = [raw](int k) { raw->onKeyReleased(k); };
    l->addKeyListener(std::move(key));
    return l;
}

class InputTest : public ::testing::Test {
protected:
    testkit::TestPictures pictures;
    testkit::HeadlessEngine h{768, 1024, true, pictures.dir()};
    std::vector<std::string> record;
};

TEST_F(InputTest, FrontMostListenerFirstAndOnlyClaimersGetTheRest) {
    auto scene = eng::Scene::create();
    auto* back = scene->add(makeLayer(record, "back"), 1);
    auto* front = scene->add(makeLayer(record, "front"), 2);
    front->claim = false;
    (void)back;
    h->runWithScene(std::move(scene));
    h.down({10, 10});
    h.move({12, 12});
    h.up({12, 12});
    EXPECT_EQ(record, (std::vector<std::string>{"front.began", "back.began", "back.moved", "back.ended"}));
}

TEST_F(InputTest, PausedListenersMissTouchesAndKeysUntilResumed) {
    auto scene = eng::Scene::create();
    auto* layer = scene->add(makeLayer(record, "l"));
    h->runWithScene(std::move(scene));
    layer->pauseListeners();
    layer->scheduleOnce([layer](float) { layer->resumeListeners(); }, 1.0f);
    h.tap({5, 5});
    h.back();
    EXPECT_TRUE(record.empty());
    h.frames(60);
    h.tap({5, 5});
    h.back();
    EXPECT_EQ(record, (std::vector<std::string>{"l.began", "l.ended", "l.key6"}));
}

TEST_F(InputTest, FadeSwallowsInputKeepsBothScenesPlayingAndDestroysTheOldOne) {
    auto first = eng::Scene::create();
    auto* oldLayer = first->add(makeLayer(record, "old"));
    auto* oldSprite = oldLayer->add(eng::Sprite::create(h->context(), "red.png"));
    oldSprite->runAction(eng::MoveTo::create(10.f, {1000, 0}));
    h->runWithScene(std::move(first));
    h.frames(1);

    auto second = eng::Scene::create();
    auto* newLayer = second->add(makeLayer(record, "new"));
    auto* newSprite = newLayer->add(eng::Sprite::create(h->context(), "blue.png"));
    newSprite->runAction(eng::MoveTo::create(10.f, {1000, 0}));
    const std::size_t nodesBefore = eng::Node::liveCount();
    h->replaceScene(eng::FadeTransition::create(0.5f, std::move(second)));
    EXPECT_FALSE(h->isInTransition()); // takes effect next frame

    h.frames(1);
    ASSERT_TRUE(h->isInTransition());
    const float oldX = oldSprite->position().x, newX = newSprite->position().x;
    h.tap({5, 5});
    h.back();
    h.frames(5);
    EXPECT_TRUE(record.empty()) << "no input may reach either scene during a fade";
    EXPECT_GT(oldSprite->position().x, oldX);
    EXPECT_GT(newSprite->position().x, newX);

    h.frames(30 - 8); // 0.5 s in all
    EXPECT_FALSE(h->isInTransition());
    EXPECT_EQ(h->runningScene(), newLayer->parent());
    EXPECT_EQ(eng::Node::liveCount(), nodesBefore - 3); // old scene, layer, sprite
    h.tap({5, 5});
    EXPECT_EQ(record, (std::vector<std::string>{"new.began", "new.ended"}));
}

TEST_F(InputTest, FadeGoesToBlackAtHalfTimeAndBackOut) {
    testkit::writeSolidPng(pictures.dir(), "white.png", 768, 1024, {255, 255, 255, 255});
    auto first = eng::Scene::create();
    first->add(eng::Sprite::create(h->context(), "white.png"))->setPosition(384, 512);
    h->runWithScene(std::move(first));
    h.frames(1);
    EXPECT_EQ(h.pixel(384, 512).r, 255);
    auto second = eng::Scene::create();
    second->add(eng::Sprite::create(h->context(), "white.png"))->setPosition(384, 512);
    h->replaceScene(eng::FadeTransition::create(0.5f, std::move(second)));
    h.frames(8);
    const int quarter = h.pixel(384, 512).r;
    EXPECT_GT(quarter, 40);
    EXPECT_LT(quarter, 215);
    h.frames(7); // 15 frames: half way, black
    EXPECT_LT(h.pixel(384, 512).r, 20);
    h.frames(16);
    EXPECT_EQ(h.pixel(384, 512).r, 255);
}

TEST_F(InputTest, MenuTakesTouchesOnItsItemsAndShowsThePressedPicture) {
    auto scene = eng::Scene::create();
    auto* layer = scene->add(makeLayer(record, "layer"));
    int activated = 0;
    auto item =
        eng::MenuItemImage::create(h->context(), "red.png", "blue.png", [&](eng::MenuItemImage*) { ++activated; });
    item->setPosition(-100, 0); // offset from the menu's centre (384, 512)
    auto* itemRaw = item.get();
    layer->add(eng::Menu::createWith(h->context(), std::move(item)), 1000);
    h->runWithScene(std::move(scene));
    h.frames(1);

    const eng::Vec2 onItem = h.toView({284, 512});
    h.down(onItem);
    EXPECT_TRUE(itemRaw->isSelected());
    EXPECT_FALSE(itemRaw->normalImage()->isVisible());
    EXPECT_TRUE(itemRaw->selectedImage()->isVisible());
    h.up(onItem);
    EXPECT_EQ(activated, 1);
    EXPECT_FALSE(itemRaw->isSelected());
    EXPECT_TRUE(record.empty()) << "the layer under the menu never sees that touch";

    h.tap(h.toView({600, 100})); // off the item: the layer gets it
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(record, (std::vector<std::string>{"layer.began", "layer.ended"}));
}

// A touch listener that always lives in the same storage, so that a new one
// has exactly the address of the one destroyed before it.
struct PinnedListener : eng::TouchListener {
    alignas(eng::TouchListener) static inline unsigned char storage[512];
    static void* operator new(std::size_t size) {
        EXPECT_LE(size, sizeof(storage));
        return storage;
    }
    static void operator delete(void*) {}
};

std::unique_ptr<eng::TouchListener> pinned(std::vector<std::string>& record, const std::string& name) {
    std::unique_ptr<eng::TouchListener> l(new PinnedListener());
    l->onTouchBegan = [&record, name](eng::Touch&) {
        record.push_back(name + ".began");
        return true;
    };
    l->onTouchMoved = [&record, name](eng::Touch&) { record.push_back(name + ".moved"); };
    l->onTouchEnded = [&record, name](eng::Touch&) { record.push_back(name + ".ended"); };
    l->onTouchCancelled = [&record, name](eng::Touch&) { record.push_back(name + ".cancelled"); };
    return l;
}

// The listener that claimed a touch goes with its node while the finger is
// down; a new listener made at the very same address must not receive the
// rest of a touch it never claimed.
TEST_F(InputTest, AFreedClaimerIsNotMistakenForANewListenerAtItsAddress) {
    auto scene = eng::Scene::create();
    auto* root = scene.get();
    auto* first = root->add(std::make_unique<eng::Node>());
    const eng::TouchListener* old = first->addTouchListener(pinned(record, "old"));
    h->runWithScene(std::move(scene));
    h.down({10, 10});
    ASSERT_EQ(record, (std::vector<std::string>{"old.began"}));

    first->removeFromParent(); // outside a walk: gone at once, with its listener
    auto* second = root->add(std::make_unique<eng::Node>());
    const eng::TouchListener* fresh = second->addTouchListener(pinned(record, "new"));
    ASSERT_EQ(fresh, old) << "the test needs the new listener at the old address";

    h.move({12, 12});
    h.up({12, 12});
    EXPECT_EQ(record, (std::vector<std::string>{"old.began"}));
    h.tap({14, 14}); // a touch of its own does reach it
    EXPECT_EQ(record, (std::vector<std::string>{"old.began", "new.began", "new.ended"}));
}

TEST(ListenerRegistry, HandlesGoStaleWithTheirListenerAndSlotsAreReused) {
    eng::ListenerRegistry registry;
    auto a = std::make_unique<eng::KeyListener>();
    auto b = std::make_unique<eng::KeyListener>();
    const eng::ListenerHandle ha = registry.handleOf(*a);
    const eng::ListenerHandle hb = registry.handleOf(*b);
    EXPECT_EQ(registry.handleOf(*a).slot, ha.slot) << "one slot per listener";
    EXPECT_EQ(registry.resolve(ha), a.get());
    EXPECT_EQ(registry.resolve(hb), b.get());
    EXPECT_EQ(registry.size(), 2u);

    a.reset();
    EXPECT_EQ(registry.resolve(ha), nullptr);
    EXPECT_EQ(registry.resolve(hb), b.get());
    auto c = std::make_unique<eng::KeyListener>();
    const eng::ListenerHandle hc = registry.handleOf(*c);
    EXPECT_EQ(hc.slot, ha.slot) << "the freed slot is taken again";
    EXPECT_NE(hc.generation, ha.generation);
    EXPECT_EQ(registry.resolve(ha), nullptr) << "an old handle never reaches the slot's new listener";
    EXPECT_EQ(registry.resolve(hc), c.get());
    EXPECT_EQ(registry.resolve(eng::ListenerHandle{}), nullptr);
    EXPECT_EQ(registry.resolve(eng::ListenerHandle{99, 1}), nullptr);
}

// A listener may outlive the engine's registry (a node kept past it).
TEST(ListenerRegistry, AListenerOutlivingItsRegistryIsSafe) {
    auto listener = std::make_unique<eng::TouchListener>();
    {
        eng::ListenerRegistry registry;
        registry.handleOf(*listener);
    }
    // Had it kept the freed registry, taking a new handle or dying would write into it.
    eng::ListenerRegistry second;
    const eng::ListenerHandle handle = second.handleOf(*listener);
    EXPECT_EQ(second.resolve(handle), listener.get());
    listener.reset();
    EXPECT_EQ(second.resolve(handle), nullptr);
    EXPECT_EQ(second.size(), 0u);
}

} // namespace
