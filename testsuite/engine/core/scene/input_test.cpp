/*
 * Drives the engine's input path through a headless 768 x 1024 harness and compares the strings
 * that listeners append with the exact order expected. Nodes with listeners go into a scene or
 * into the engine's overlay, touches and keys come from the harness or are posted as events, and
 * frames are run so that scheduled calls, fades and posted input take effect. The fixture shares
 * one record vector, which a test clears when it wants to judge a later phase alone. The registry
 * tests need no engine: they check directly when a handle to a listener goes stale.
 */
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
    // Must be set before the first input arrives, because the handlers push through it without a
    // null check.
    std::vector<std::string>* record = nullptr;
    std::string name;
    // The answer given to touch-down. With false the touch stays unclaimed here, so its moved and
    // ended calls are not expected to reach this layer.
    bool claim = true;
    bool onTouchBegan(eng::Touch&) override {
        record->push_back(name + ".began");
        return claim;
    }
    void onTouchMoved(eng::Touch&) override { record->push_back(name + ".moved"); }
    void onTouchEnded(eng::Touch&) override { record->push_back(name + ".ended"); }
    void onKeyReleased(int key) override { record->push_back(name + ".key" + std::to_string(key)); }
};

// Builds a layer whose listeners forward to its own handlers. The lambdas hold the bare pointer
// from get(), which stays valid when the unique_ptr is returned and handed to a scene: moving the
// pointer does not move the layer.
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
    // Has to be declared before h, since members are built in this order and h is given the
    // directory of these pictures.
    testkit::TestPictures pictures;
    testkit::HeadlessEngine h{768, 1024, true, pictures.dir()};
    std::vector<std::string> record;
};

TEST_F(InputTest, FrontMostListenerFirstAndOnlyClaimersGetTheRest) {
    auto scene = eng::Scene::create();
    auto* back = scene->add(makeLayer(record, "back"), 1);
    auto* front = scene->add(makeLayer(record, "front"), 2);
    // Front has the higher z and is asked first. By declining it shows both halves of the rule:
    // the touch goes on to back, and back alone gets the move and the end.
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
    // Scheduled on the very layer whose listeners are paused, so pausing input must leave its
    // timers running. The 60 frames of 1/60 s below bring it to its 1.0 s delay.
    layer->scheduleOnce([layer](float) { layer->resumeListeners(); }, 1.0f);
    h.tap({5, 5});
    h.back();
    EXPECT_TRUE(record.empty());
    h.frames(60);
    h.tap({5, 5});
    h.back();
    // A tap is a down and an up with no move between them. The layer notes key releases but not
    // presses, so the back key, code 6, adds a single entry.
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
    // Counted once both scenes exist but before the transition is created. Nodes that the fade
    // itself makes must therefore be gone as well for the later difference to be exactly 3.
    const std::size_t nodesBefore = eng::Node::liveCount();
    h->replaceScene(eng::FadeTransition::create(0.5f, std::move(second)));
    EXPECT_FALSE(h->isInTransition()); // takes effect next frame

    h.frames(1);
    ASSERT_TRUE(h->isInTransition());
    // Read once the fade is under way, so that any growth found later was made during the fade and
    // not by the frame before it.
    const float oldX = oldSprite->position().x, newX = newSprite->position().x;
    h.tap({5, 5});
    h.back();
    h.frames(5);
    EXPECT_TRUE(record.empty()) << "no input may reach either scene during a fade";
    EXPECT_GT(oldSprite->position().x, oldX);
    EXPECT_GT(newSprite->position().x, newX);

    // A fade of 0.5 s lasts 30 frames. The 8 stands for the 1 + 5 frames run above and 2 more
    // allowed for the tap and the back key.
    h.frames(30 - 8); // 0.5 s in all
    EXPECT_FALSE(h->isInTransition());
    // The pointer second was moved from, so the new scene is reached through its layer. The
    // running scene must now be that scene itself and no longer the transition wrapped around it.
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
    // Black is due after 0.25 s, or 15 frames. A linear fade would stand near 255 * (1 - 8/15) =
    // 119 here; the wide bounds check that it is partly dark without fixing the curve.
    h.frames(8);
    const int quarter = h.pixel(384, 512).r;
    EXPECT_GT(quarter, 40);
    EXPECT_LT(quarter, 215);
    h.frames(7); // 15 frames: half way, black
    // One frame of a linear fade is worth 255 / 15 = 17 levels, so a limit of 20 tolerates being
    // one frame away from full black.
    EXPECT_LT(h.pixel(384, 512).r, 20);
    // 8 + 7 + 16 = 31 frames, one more than the fade's 30, so the new scene is seen at full
    // brightness again.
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

    // The item's centre in design coordinates, 384 - 100 = 284, turned into the view coordinates
    // that the harness expects for touches.
    const eng::Vec2 onItem = h.toView({284, 512});
    h.down(onItem);
    EXPECT_TRUE(itemRaw->isSelected());
    EXPECT_FALSE(itemRaw->normalImage()->isVisible());
    EXPECT_TRUE(itemRaw->selectedImage()->isVisible());
    h.up(onItem);
    EXPECT_EQ(activated, 1);
    EXPECT_FALSE(itemRaw->isSelected());
    // Claiming alone would not ensure this: in the overlay tests two listeners both claim one
    // touch and both hear its end. The menu has to keep the touch from going further.
    EXPECT_TRUE(record.empty()) << "the layer under the menu never sees that touch";

    h.tap(h.toView({600, 100})); // off the item: the layer gets it
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(record, (std::vector<std::string>{"layer.began", "layer.ended"}));
}

// A touch listener that always lives in the same storage, so that a new one
// has exactly the address of the one destroyed before it.
struct PinnedListener : eng::TouchListener {
    // One shared block, so at most one PinnedListener may be alive at a time; a second would be
    // built on top of the first. The alignment is needed because a plain byte array promises none.
    alignas(eng::TouchListener) static inline unsigned char storage[512];
    // Class-level operator new, picked by a plain new PinnedListener(). The size check makes the
    // test fail if the listener ever outgrows the block.
    static void* operator new(std::size_t size) {
        EXPECT_LE(size, sizeof(storage));
        return storage;
    }
    // Does nothing because the storage is static and was not taken from the heap. Deletion through
    // a TouchListener pointer reaches this overload by way of a virtual destructor in the base.
    static void operator delete(void*) {}
};

// Each handler keeps its own copy of the name but only a reference to the record, which must
// outlive the listener.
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
    // Without equal addresses the rest would prove nothing, since even a claim remembered by bare
    // pointer would then miss the new listener. Hence ASSERT, which stops the test here.
    ASSERT_EQ(fresh, old) << "the test needs the new listener at the old address";

    // The claim belonged to the destroyed listener, so the move and the end are dropped, although
    // the new listener sits where the old one was.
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
    // Asking again for the same listener must give back its existing slot, which is also why the
    // size below is 2 after three calls of handleOf.
    EXPECT_EQ(registry.handleOf(*a).slot, ha.slot) << "one slot per listener";
    EXPECT_EQ(registry.resolve(ha), a.get());
    EXPECT_EQ(registry.resolve(hb), b.get());
    EXPECT_EQ(registry.size(), 2u);

    // Destroying the listener is enough to make its handle stale; the test makes no call to the
    // registry to release it.
    a.reset();
    EXPECT_EQ(registry.resolve(ha), nullptr);
    EXPECT_EQ(registry.resolve(hb), b.get());
    auto c = std::make_unique<eng::KeyListener>();
    const eng::ListenerHandle hc = registry.handleOf(*c);
    EXPECT_EQ(hc.slot, ha.slot) << "the freed slot is taken again";
    // The generation tells the two users of one slot apart. With the slot number alone, ha would
    // now resolve to c.
    EXPECT_NE(hc.generation, ha.generation);
    EXPECT_EQ(registry.resolve(ha), nullptr) << "an old handle never reaches the slot's new listener";
    EXPECT_EQ(registry.resolve(hc), c.get());
    // Handles that were not issued by this registry, a default one and one with a slot far beyond
    // those in use, must give null and not an out-of-range read.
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
    // The size falls back to 0 with the listener's death, so it counts living listeners and not
    // slots once used.
    EXPECT_EQ(second.size(), 0u);
}

// --- the overlay above the running scene ---------------------------------------------

// A node that hears everything and says what: touches (claimed), keys, text.
struct Ear : eng::Node {
    // The handlers are set up here and attached to the node itself, so an Ear needs only to be
    // added to a tree. The optional react runs inside the handler and lets a test change the
    // engine in the middle of a dispatch.
    Ear(std::vector<std::string>& record, std::string name, std::function<void(const std::string&)> react = {}) {
        auto touch = std::make_unique<eng::TouchListener>();
        // Copied into every handler below, together with name and react, because the constructor's
        // parameters are gone by the time input arrives. It records before it reacts, so entries
        // caused by react follow the one that triggered them.
        auto note = [&record, name, react](const std::string& what) {
            record.push_back(name + "." + what);
            if (react) {
                react(what);
            }
        };
        touch->onTouchBegan = [note](eng::Touch&) {
            note("began");
            return true;
        };
        touch->onTouchMoved = [note](eng::Touch&) { note("moved"); };
        touch->onTouchEnded = [note](eng::Touch&) { note("ended"); };
        touch->onTouchCancelled = [note](eng::Touch&) { note("cancelled"); };
        addTouchListener(std::move(touch));
        auto key = std::make_unique<eng::KeyListener>();
        key->onKeyPressed = [note](int k) { note("down" + std::to_string(k)); };
        key->onKeyReleased = [note](int k) { note("up" + std::to_string(k)); };
        // The cast to char keeps the record readable but is exact just for ASCII, which is what
        // these tests send.
        key->onText = [note](char32_t c) { note(std::string("text ") + static_cast<char>(c)); };
        addKeyListener(std::move(key));
    }
};

class OverlayTest : public InputTest {
protected:
    void SetUp() override {
        auto scene = eng::Scene::create();
        scene->add(std::make_unique<Ear>(record, "scene"));
        h->runWithScene(std::move(scene));
    }
    // Posts the press and the release together, so that a single frame dispatches both in that
    // order.
    void key(int code) {
        h->post(eng::InputEvent::key(eng::InputEvent::Kind::KeyPressed, code));
        h->post(eng::InputEvent::key(eng::InputEvent::Kind::KeyReleased, code));
        h.frames(1);
    }
    void text(char c) {
        h->post(eng::InputEvent::text(static_cast<char32_t>(c)));
        h.frames(1);
    }
};

TEST_F(OverlayTest, TheOverlayHearsFirstAndWhileModalTheSceneHearsNothing) {
    h->overlay().add(std::make_unique<Ear>(record, "over"));
    h.tap({5, 5});
    key(eng::KeyCode::Enter);
    text('7');
    // Events are handled one at a time: the overlay and then the scene hear the press before
    // either hears the release. Both claim the touch, so both get its end.
    EXPECT_EQ(record, (std::vector<std::string>{"over.began", "scene.began", "over.ended", "scene.ended", "over.down13",
                                                "scene.down13", "over.up13", "scene.up13", "over.text 7",
                                                "scene.text 7"}));
    record.clear();
    h->setOverlayModal(true);
    h.tap({5, 5});
    key(eng::KeyCode::Back);
    text('x');
    EXPECT_EQ(record, (std::vector<std::string>{"over.began", "over.ended", "over.down6", "over.up6", "over.text x"}));
    record.clear();
    h->setOverlayModal(false);
    key(eng::KeyCode::Tab);
    EXPECT_EQ(record, (std::vector<std::string>{"over.down9", "scene.down9", "over.up9", "scene.up9"}));
}

TEST_F(OverlayTest, GoingModalCancelsTheScenesTouchesAndTheirEndsReachNobody) {
    h.down({5, 5});
    h.frames(1);
    h->setOverlayModal(true);
    h.move({6, 6});
    h.up({6, 6});
    h.frames(1);
    // The scene's claim ends with a cancel in place of an end, so a node can drop its pressed
    // state. The later move and up add nothing.
    EXPECT_EQ(record, (std::vector<std::string>{"scene.began", "scene.cancelled"}));
}

TEST_F(OverlayTest, AHandlerThatGoesModalLeavesTheRestOfTheSceneDeafToThatTouch) {
    // The front-most scene node asks a question on touch-down (as a button does).
    auto* scene = h->runningScene();
    // With z 1 the button is asked before the fixture's "scene" node at z 0, which lets its
    // reaction go modal while that node is still waiting for the touch.
    scene->add(std::make_unique<Ear>(record, "button", [this](const std::string& what) {
                   if (what == "began") {
                       h->overlay().add(std::make_unique<Ear>(record, "question"));
                       h->setOverlayModal(true);
                   }
               }),
               1);
    h.down({5, 5});
    h.frames(1);
    h.up({5, 5});
    h.frames(1);
    // The question came after the touch went down: it hears neither its end nor it.
    EXPECT_EQ(record, (std::vector<std::string>{"button.began", "button.cancelled"}));
}

TEST_F(OverlayTest, AKeysReleaseGoesWhereItsPressWent) {
    h->overlay().add(std::make_unique<Ear>(record, "over"));
    using Kind = eng::InputEvent::Kind;
    // Down while modal, up after: only the overlay hears the end.
    h->setOverlayModal(true);
    h->post(eng::InputEvent::key(Kind::KeyPressed, eng::KeyCode::Back));
    h.frames(1);
    h->setOverlayModal(false);
    h->post(eng::InputEvent::key(Kind::KeyReleased, eng::KeyCode::Back));
    h.frames(1);
    EXPECT_EQ(record, (std::vector<std::string>{"over.down6", "over.up6"}));
    record.clear();
    // Down before a question came, up while it is up: nobody hears the end.
    h->post(eng::InputEvent::key(Kind::KeyPressed, eng::KeyCode::Enter));
    h.frames(1);
    // The press above was heard by overlay and scene alike. Once the overlay is modal, its release
    // is withheld even from the overlay.
    h->setOverlayModal(true);
    h->post(eng::InputEvent::key(Kind::KeyReleased, eng::KeyCode::Enter));
    h.frames(1);
    EXPECT_EQ(record, (std::vector<std::string>{"over.down13", "scene.down13"}));
}

TEST_F(OverlayTest, TheOverlayOutlivesSceneChangesPlaysAndHearsThroughAFade) {
    auto* over = h->overlay().add(std::make_unique<Ear>(record, "over"));
    over->runAction(eng::ScaleTo::create(1.0f, 2.f, 2.f));
    h->setOverlayModal(true);
    h.down({5, 5}); // held by the overlay across the change
    h.frames(1);
    h->replaceScene(eng::FadeTransition::create(0.5f, eng::Scene::create()));
    h.frames(15);
    ASSERT_TRUE(h->isInTransition());
    h.up({5, 5});
    text('1');
    h.frames(20);
    EXPECT_FALSE(h->isInTransition());
    h->runWithScene(eng::Scene::create());
    // With 1 + 15 + 1 + 20 + 24 = 61 frames run explicitly or by text(), the 1.0 s scaling has its
    // 60 frames, spread over a fade and a direct scene change.
    h.frames(24);
    EXPECT_EQ(h->overlay().children().size(), 1u);
    EXPECT_FLOAT_EQ(over->scaleX(), 2.f); // a second of frames played its action
    EXPECT_EQ(record, (std::vector<std::string>{"over.began", "over.ended", "over.text 1"}));
}

TEST_F(OverlayTest, TheOverlayIsDrawnOverTheSceneAndOverAFade) {
    auto* scene = h->runningScene();
    auto floor = std::make_unique<eng::ColorRect>(eng::Color4B{0, 0, 255, 255});
    floor->setAnchorPoint({0, 0});
    floor->setContentSize({768, 1024});
    scene->add(std::move(floor));
    auto shade = std::make_unique<eng::ColorRect>(eng::Color4B{255, 0, 0, 128});
    shade->setAnchorPoint({0, 0});
    shade->setPosition(0, 512);
    shade->setContentSize({768, 512});
    auto* top = h->overlay().add(std::move(shade));
    h.frames(1);
    // Pixel rows count down from the top while node positions count up from the bottom, so the
    // shade from y 512 to 1024 covers rows 0 to 511.
    const eng::Color4B over = h.pixel(10, 10); // the upper half, under the red shade
    const eng::Color4B bare = h.pixel(10, 1000);
    // Red at alpha 128 over blue gives 255 * 128 / 255 = 128 red and leaves 255 - 128 = 127 blue.
    // The tolerance of 2 absorbs rounding in the blend.
    EXPECT_NEAR(over.r, 128, 2);
    EXPECT_NEAR(over.b, 127, 2);
    EXPECT_EQ(bare.r, 0);
    EXPECT_EQ(bare.b, 255);
    h->replaceScene(eng::FadeTransition::create(0.5f, eng::Scene::create()));
    h.frames(15); // black at half time, the shade still on top
    EXPECT_NEAR(h.pixel(10, 10).r, 128, 2);
    EXPECT_EQ(h.pixel(10, 1000).r, 0);
    top->setOpacity(0); // a rectangle at no opacity draws nothing
    h.frames(1);
    EXPECT_EQ(h.pixel(10, 10).r, 0);
}

} // namespace
