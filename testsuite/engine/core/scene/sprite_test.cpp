/*
 * Checks how a sprite gets its picture: by name through the texture cache of its context, from a
 * texture already loaded, or by swapping one picture for another. Each test has an engine and log
 * of its own. Failed loads are judged by the lines they leave in that log, cache behaviour by
 * contains() and by how far the count of live textures moves. The last test runs a scene and reads
 * the renderer's draw calls.
 */
#include "engine/engine.hpp"
#include "engine/sprite.hpp"
#include "support/headless.hpp"
#include "support/pictures.hpp"

#include <gtest/gtest.h>

namespace {

class SpriteTest : public ::testing::Test {
protected:
    // Must stay above the engine: members are built in declaration order and the engine's
    // initializer calls pictures.dir(). They are destroyed in reverse, so the engine goes first.
    testkit::TestPictures pictures;
    testkit::HeadlessEngine h{768, 1024, true, pictures.dir()};

    // A plain substring match, so asking for "red.png" would also count a line about "../red.png".
    // A line counts once however often it names the file.
    int linesNaming(const std::string& file) const {
        int n = 0;
        for (const auto& l : h.logs) {
            n += l.find(file) != std::string::npos ? 1 : 0;
        }
        return n;
    }
};

TEST_F(SpriteTest, SwappingThePictureKeepsPlaceAndTakesTheNewSize) {
    eng::Node parent;
    auto* s = parent.add(eng::Sprite::create(h->context(), "red.png"));
    s->setPosition(50, 60);
    s->setScale(0.75f, 1.f);
    s->setVisible(false);
    // The size is the picture's own, before scaling: 40 wide, not 40 * 0.75 = 30.
    EXPECT_EQ(s->contentSize(), eng::Size(40, 20));
    EXPECT_TRUE(s->setTexture("blue.png"));
    EXPECT_EQ(s->contentSize(), eng::Size(20, 40));
    EXPECT_EQ(s->fileName(), "blue.png");
    EXPECT_EQ(s->position(), eng::Vec2(50, 60));
    EXPECT_FLOAT_EQ(s->scaleX(), 0.75f);
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(s->parent(), &parent);
}

// A sprite loads through the context it was made with, which follows the
// engine to a new view (and its new texture cache); one made from a texture
// alone has nothing to load a file with and keeps its picture.
TEST_F(SpriteTest, PicturesByNameComeThroughTheSpritesContext) {
    auto s = eng::Sprite::create(h->context(), "red.png");
    h->setView(eng::View::createHeadless(768, 1024));
    ASSERT_TRUE(s->setTexture("blue.png"));
    EXPECT_TRUE(h->textures().contains("blue.png")) << "loaded into the new view's cache";

    auto bare = eng::Sprite::createWithTexture(s->texture());
    EXPECT_FALSE(bare->setTexture("red.png"));
    // The sprite was never given a name; it reports the one its texture was loaded under, and the
    // refused swap does not change it.
    EXPECT_EQ(bare->fileName(), "blue.png");
    EXPECT_EQ(bare->contentSize(), eng::Size(20, 40));
}

TEST_F(SpriteTest, BrokenPicturesAreLoggedOnceAndSurvived) {
    for (const char* file : {"missing.png", "corrupt.png", "empty.png", "../red.png"}) {
        SCOPED_TRACE(file);
        auto s = eng::Sprite::create(h->context(), file);
        // A failed load still gives a sprite, with no texture and zero size, so callers need not
        // handle null. The lines below dereference it, hence the ASSERT.
        ASSERT_TRUE(s);
        EXPECT_EQ(s->texture(), nullptr);
        EXPECT_EQ(s->contentSize(), eng::Size(0, 0));
        auto again = eng::Sprite::create(h->context(), file);
        // Two sprites asked for the same broken file, yet one line is logged: the second request
        // must not report the failure again.
        EXPECT_EQ(linesNaming(file), 1);
    }
    // A swap to a broken picture keeps the old one.
    auto s = eng::Sprite::create(h->context(), "red.png");
    EXPECT_FALSE(s->setTexture("corrupt.png"));
    EXPECT_EQ(s->fileName(), "red.png");
    EXPECT_EQ(s->contentSize(), eng::Size(40, 20));
}

TEST_F(SpriteTest, CacheSharesTexturesAndPurgeKeepsThoseOnScreen) {
    auto a = eng::Sprite::create(h->context(), "red.png");
    auto b = eng::Sprite::create(h->context(), "red.png");
    EXPECT_EQ(a->texture(), b->texture());
    { auto gone = eng::Sprite::create(h->context(), "blue.png"); }
    EXPECT_TRUE(h->textures().contains("blue.png"));
    // Taken while the cache still holds blue.png, whose sprite is gone, so the purge must lower it
    // by exactly one. red.png stays because two sprites use it.
    const std::size_t live = eng::Texture::liveCount();
    h->textures().purgeUnused();
    EXPECT_FALSE(h->textures().contains("blue.png"));
    EXPECT_TRUE(h->textures().contains("red.png"));
    EXPECT_EQ(eng::Texture::liveCount(), live - 1);
    h->textures().clear(); // even a full clear leaves sprites their pictures
    EXPECT_NE(a->texture(), nullptr);
    EXPECT_EQ(a->texture()->width(), 40);
}

TEST_F(SpriteTest, PreloadDecodesInParallelIntoTheCache) {
    h->textures().preload({"red.png", "blue.png", "green.png", "missing.png"});
    EXPECT_TRUE(h->textures().contains("red.png"));
    EXPECT_TRUE(h->textures().contains("green.png"));
    EXPECT_FALSE(h->textures().contains("missing.png"));
    EXPECT_EQ(linesNaming("missing.png"), 1);
    auto s = eng::Sprite::create(h->context(), "missing.png"); // no second line
    EXPECT_EQ(linesNaming("missing.png"), 1);
}

TEST_F(SpriteTest, OffScreenSpritesCostNoDrawCall) {
    auto scene = eng::Scene::create();
    scene->add(eng::Sprite::create(h->context(), "red.png"))->setPosition(100, 100);
    scene->add(eng::Sprite::create(h->context(), "red.png"))->setPosition(50000, 50000);
    // The picture is 40 wide, so from x = -690 it reaches -650 at most, still left of the view's
    // edge at 0.
    scene->add(eng::Sprite::create(h->context(), "red.png"))->setPosition(-690, 500);
    h->runWithScene(std::move(scene));
    h.frames(1);
    EXPECT_EQ(h->renderer().drawCalls(), 1);
}

} // namespace
