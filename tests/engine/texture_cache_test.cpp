// The texture cache: pictures in use are shared and kept; of those nothing
// uses, only the most recently let go stay, within the budget; preloaded
// pictures wait for their sprites.
#include "engine/sprite.hpp"
#include "engine/texture.hpp"
#include "support/headless.hpp"
#include "support/pictures.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <string>
#include <thread>
#include <vector>

namespace {

class TextureCacheTest : public ::testing::Test {
protected:
    // Pictures of 512 x 512 (1 MiB decoded each) and a budget of 1 MiB, so a
    // few overflow it.
    TextureCacheTest() {
        cache().setUnusedBudget(1u << 20);
        for (int i = 0; i < 4; ++i) {
            testkit::writeSolidPng(dir.path(), big(i), 512, 512, eng::Color4B{200, 10, 10, 255});
        }
        testkit::writeSolidPng(dir.path(), "small.png", 8, 8, eng::Color4B{0, 0, 200, 255});
    }
    static std::string big(int i) { return "big" + std::to_string(i) + ".png"; }

    testkit::TempDir dir;
    testkit::HeadlessEngine h{768, 1024, true, dir.path()};
    eng::TextureCache& cache() { return h->textures(); }
};

TEST_F(TextureCacheTest, PicturesInUseStayWhateverTheirSize) {
    std::vector<std::unique_ptr<eng::Sprite>> shown;
    for (int i = 0; i < 4; ++i) {
        shown.push_back(eng::Sprite::create(h->context(), big(i)));
    }
    ASSERT_GT(cache().bytes(), cache().unusedBudget());
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(cache().contains(big(i))) << big(i);
    }
    // A second sprite of a picture on screen shares its texture.
    auto again = eng::Sprite::create(h->context(), big(0));
    EXPECT_EQ(again->texture(), shown[0]->texture());
}

TEST_F(TextureCacheTest, UnusedPicturesBeyondTheBudgetGoLeastRecentlyReleasedFirst) {
    const std::size_t liveBefore = eng::Texture::liveCount();
    std::vector<std::unique_ptr<eng::Sprite>> shown;
    for (int i = 0; i < 4; ++i) {
        shown.push_back(eng::Sprite::create(h->context(), big(i)));
    }
    auto small = eng::Sprite::create(h->context(), "small.png");
    // Let go in the order 2, 0, 3, 1: only 1 (the last, 1 MiB) fits the budget.
    for (int i : {2, 0, 3, 1}) {
        shown[static_cast<std::size_t>(i)].reset();
    }
    EXPECT_TRUE(cache().contains(big(1)));
    for (int i : {0, 2, 3}) {
        EXPECT_FALSE(cache().contains(big(i))) << big(i);
    }
    EXPECT_TRUE(cache().contains("small.png")); // still on screen
    EXPECT_EQ(eng::Texture::liveCount(), liveBefore + 2);
    EXPECT_LE(cache().bytes() - small->texture()->bytes(), cache().unusedBudget());
}

TEST_F(TextureCacheTest, AKeptPictureComesBackWithoutADecode) {
    const eng::Texture* first = nullptr;
    {
        auto s = eng::Sprite::create(h->context(), "small.png");
        first = s->texture().get();
    }
    auto back = eng::Sprite::create(h->context(), "small.png");
    EXPECT_EQ(back->texture().get(), first);
}

TEST_F(TextureCacheTest, PreloadedPicturesWaitForTheirSpritesAndPurgeDropsThem) {
    cache().preload({big(0), big(1), big(2), "small.png"});
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(cache().contains(big(i))) << "preloaded but not yet shown";
    }
    // Taking one and letting it go again counts it as released: the budget
    // applies to it, and purge drops what no sprite holds.
    { auto s = eng::Sprite::create(h->context(), big(0)); }
    cache().purgeUnused();
    EXPECT_EQ(cache().size(), 0u);
}

// Uploads prefetched pictures as frames would, until none is left to do.
void uploadAll(eng::TextureCache& cache) {
    for (int i = 0; i < 5000 && cache.prefetchPending() > 0; ++i) {
        cache.uploadPrefetched(1.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int linesNaming(const std::vector<std::string>& logs, const std::string& what) {
    int n = 0;
    for (const auto& l : logs) {
        n += l.find(what) != std::string::npos ? 1 : 0;
    }
    return n;
}

TEST_F(TextureCacheTest, PrefetchedPicturesBecomeTexturesThatSpritesTakeAsTheyAre) {
    cache().setUnusedBudget(8u << 20);
    cache().prefetch({big(0), "small.png"});
    uploadAll(cache());
    EXPECT_EQ(cache().prefetchPending(), 0u);
    ASSERT_TRUE(cache().contains(big(0)));
    ASSERT_TRUE(cache().contains("small.png"));
    const std::size_t live = eng::Texture::liveCount();
    auto s = eng::Sprite::create(h->context(), big(0));
    ASSERT_NE(s->texture(), nullptr);
    EXPECT_EQ(s->texture()->width(), 512);
    EXPECT_EQ(eng::Texture::liveCount(), live) << "the sprite decoded its picture again";
}

TEST_F(TextureCacheTest, PrefetchedPicturesNothingTakesStayWithinTheBudget) {
    cache().prefetch({big(0), big(1), big(2), big(3)});
    uploadAll(cache());
    std::size_t kept = 0;
    for (int i = 0; i < 4; ++i) {
        kept += cache().contains(big(i)) ? 1 : 0;
    }
    EXPECT_EQ(kept, 1u) << "1 MiB of unused pictures fits one";
    EXPECT_TRUE(cache().contains(big(3))) << "the newest stays";
    EXPECT_LE(cache().bytes(), cache().unusedBudget());
}

TEST_F(TextureCacheTest, APictureAskedForWhileItIsPrefetchedComesAtOnceAndOnlyOnce) {
    cache().setUnusedBudget(8u << 20);
    cache().prefetch({big(0), big(1), big(2), big(3)});
    // No frame has run: each is queued, being decoded or decoded, not a texture yet.
    std::vector<std::unique_ptr<eng::Sprite>> shown;
    for (int i : {3, 0, 2, 1}) {
        shown.push_back(eng::Sprite::create(h->context(), big(i)));
        ASSERT_NE(shown.back()->texture(), nullptr) << big(i);
        EXPECT_EQ(shown.back()->texture()->height(), 512);
    }
    uploadAll(cache());
    EXPECT_EQ(cache().size(), 4u) << "one texture a picture";
    for (int i = 0; i < 4; ++i) {
        auto again = eng::Sprite::create(h->context(), big(i));
        EXPECT_EQ(again->texture()->sdl(), eng::Sprite::create(h->context(), big(i))->texture()->sdl());
    }
}

TEST_F(TextureCacheTest, APrefetchedPictureThatIsNotThereIsLoggedOnce) {
    cache().prefetch({"missing.png", "small.png"});
    uploadAll(cache());
    cache().prefetch({"missing.png"}); // known bad: not tried again
    EXPECT_EQ(cache().prefetchPending(), 0u);
    EXPECT_EQ(eng::Sprite::create(h->context(), "missing.png")->texture(), nullptr);
    EXPECT_EQ(linesNaming(h.logs, "missing.png"), 1);
    EXPECT_TRUE(cache().contains("small.png"));
}

TEST_F(TextureCacheTest, PreloadTakesWhatPrefetchDecodedAndPurgeForgetsTheRest) {
    cache().setUnusedBudget(8u << 20);
    cache().prefetch({big(0), big(1)});
    cache().preload({big(0), "small.png"});
    EXPECT_TRUE(cache().contains(big(0)));
    EXPECT_TRUE(cache().contains("small.png"));
    const std::size_t live = eng::Texture::liveCount();
    cache().prefetch({big(2), big(3)});
    cache().purgeUnused();
    EXPECT_EQ(cache().prefetchPending(), 0u);
    uploadAll(cache());
    EXPECT_EQ(cache().size(), 0u);
    EXPECT_LE(eng::Texture::liveCount(), live);
}

TEST_F(TextureCacheTest, PicturesDecodedBeforeTheRendererWaitForTheirSprites) {
    cache().setUnusedBudget(0); // only pictures waiting for sprites stay
    eng::EarlyPictures early(h->files(), {big(0), "missing.png", "small.png"});
    cache().adopt(early);
    EXPECT_TRUE(cache().contains(big(0)));
    EXPECT_TRUE(cache().contains("small.png"));
    EXPECT_FALSE(cache().contains("missing.png"));
    const std::size_t live = eng::Texture::liveCount();
    auto s = eng::Sprite::create(h->context(), big(0));
    EXPECT_EQ(s->texture()->width(), 512);
    EXPECT_EQ(eng::Texture::liveCount(), live) << "decoded again";
    // The missing one is named once, by the load that wanted it.
    EXPECT_EQ(eng::Sprite::create(h->context(), "missing.png")->texture(), nullptr);
    EXPECT_EQ(linesNaming(h.logs, "missing.png"), 1);
}

TEST_F(TextureCacheTest, WithoutWorkerThreadsPicturesAreDecodedWhereTheyAreWanted) {
    eng::TextureCache::setDecodeOnWorkerThreads(false);
    struct Restore {
        ~Restore() { eng::TextureCache::setDecodeOnWorkerThreads(true); }
    } restore;
    eng::EarlyPictures early(h->files(), {big(0)});
    cache().adopt(early);
    cache().preload({big(1)});
    cache().prefetch({big(2)});
    EXPECT_EQ(cache().size(), 0u) << "nothing decoded off the game thread";
    cache().uploadPrefetched(1.0); // one decoded here, a frame's worth
    EXPECT_TRUE(cache().contains(big(2)));
    auto s = eng::Sprite::create(h->context(), big(1));
    ASSERT_NE(s->texture(), nullptr);
    EXPECT_EQ(s->texture()->width(), 512);
}

TEST_F(TextureCacheTest, SpritesKeepTheirPicturesThroughAClear) {
    const std::size_t liveBefore = eng::Texture::liveCount();
    auto s = eng::Sprite::create(h->context(), big(0));
    cache().clear();
    EXPECT_EQ(s->texture()->width(), 512);
    auto fresh = eng::Sprite::create(h->context(), big(0)); // decoded anew after the clear
    EXPECT_NE(fresh->texture(), s->texture());
    fresh.reset(); // within the budget: kept
    s.reset();     // no longer cached: freed, and no stale entry is touched
    EXPECT_TRUE(cache().contains(big(0)));
    EXPECT_EQ(eng::Texture::liveCount(), liveBefore + 1);
}

} // namespace

namespace {

// The pixels a texture draws, read back from a cleared 1:1 target.
std::vector<Uint32> drawnPixels(SDL_Renderer* r, SDL_Texture* tex, int w, int h) {
    SDL_Texture* target = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    SDL_SetRenderTarget(r, target);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
    SDL_RenderClear(r);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(r, tex, nullptr, nullptr);
    std::vector<Uint32> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4);
    SDL_SetRenderTarget(r, nullptr);
    SDL_DestroyTexture(target);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    return px;
}

// The cache reads PNG files straight into textures; every picture the game
// ships (palette, grey, RGB and RGBA ones) must come out as SDL_image reads it.
TEST(TextureDecode, EveryGamePictureMatchesSdlImage) {
    testkit::HeadlessEngine h;
    SDL_Renderer* r = h->view()->renderer();
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(DRESSUP_RESOURCES)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".png") {
            continue;
        }
        SCOPED_TRACE(name);
        eng::TexturePtr ours = h->textures().get(name);
        SDL_Surface* theirs = IMG_Load(entry.path().c_str());
        ASSERT_NE(ours, nullptr);
        ASSERT_NE(theirs, nullptr);
        ASSERT_EQ(ours->width(), theirs->w);
        ASSERT_EQ(ours->height(), theirs->h);
        SDL_Texture* reference = SDL_CreateTextureFromSurface(r, theirs);
        EXPECT_EQ(drawnPixels(r, ours->sdl(), theirs->w, theirs->h), drawnPixels(r, reference, theirs->w, theirs->h));
        SDL_DestroyTexture(reference);
        SDL_FreeSurface(theirs);
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// Broken and odd files still go the general way: one log line, no texture.
TEST(TextureDecode, ABrokenPngIsLoggedOnceAndGivesNoTexture) {
    testkit::TempDir dir;
    testkit::writeSolidPng(dir.path(), "good.png", 4, 4, eng::Color4B{1, 2, 3, 255});
    std::ifstream in(dir.path() + "/good.png", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    testkit::writeBytes(dir.path() + "/cut.png", bytes.substr(0, bytes.size() / 2));
    testkit::HeadlessEngine h(768, 1024, true, dir.path());
    EXPECT_EQ(h->textures().get("cut.png"), nullptr);
    EXPECT_EQ(h->textures().get("cut.png"), nullptr);
    int lines = 0;
    for (const auto& l : h.logs) {
        lines += l.find("cut.png") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(lines, 1);
    EXPECT_NE(h->textures().get("good.png"), nullptr);
}

} // namespace
