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
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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

// A trim counts the preloaded pictures no sprite took as let go before any
// other: they go first, and the one a sprite let go stays (1 MiB fits).
TEST_F(TextureCacheTest, ATrimLetsPreloadedPicturesNoSpriteTookGoFirst) {
    cache().preload({big(0), big(1), big(2), "small.png"});
    { auto s = eng::Sprite::create(h->context(), big(0)); }
    EXPECT_EQ(cache().size(), 4u) << "waiting for their sprites, outside the budget";
    cache().trimUnused();
    EXPECT_TRUE(cache().contains(big(0)));
    EXPECT_EQ(cache().size(), 1u);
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

// More pictures than the preload's workers and its window of decoded ones
// waiting, the broken ones among them: each good one becomes one texture,
// each broken one is named once, and nothing waits for ever.
TEST_F(TextureCacheTest, APreloadOfManyPicturesMakesEachOnceAndNamesEachBrokenOne) {
    std::vector<std::string> names;
    const std::size_t count = 3 * eng::defaultPictureThreads() + 5;
    for (std::size_t i = 0; i < count; ++i) {
        names.push_back("many" + std::to_string(i) + ".png");
        if (i % 7 == 3) {
            testkit::writeBytes(dir.path() + "/" + names.back(), "\x89PNG\r\n\x1a\nnot a picture");
        } else if (i % 7 != 5) { // every 7th from the 6th is missing
            testkit::writeSolidPng(dir.path(), names.back(), 16 + static_cast<int>(i), 8, {1, 2, 3, 255});
        }
    }
    names.push_back(names.front()); // listed twice: made once
    const std::size_t live = eng::Texture::liveCount();
    cache().preload(names);
    std::size_t good = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const bool ok = i % 7 != 3 && i % 7 != 5;
        good += ok ? 1 : 0;
        EXPECT_EQ(cache().contains(names[i]), ok) << names[i];
        EXPECT_EQ(linesNaming(h.logs, "'" + names[i] + "'"), ok ? 0 : 1) << names[i];
    }
    EXPECT_EQ(eng::Texture::liveCount(), live + good);
    auto s = eng::Sprite::create(h->context(), names[1]);
    ASSERT_NE(s->texture(), nullptr);
    EXPECT_EQ(s->texture()->width(), 17);
    EXPECT_EQ(eng::Texture::liveCount(), live + good) << "the sprite decoded its picture again";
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

// While no frame makes textures (a fade), the background decoder stops once
// its decoded pictures fill kPrefetchAheadBytes; the frames after take them
// and it goes on, each picture decoded once.
TEST_F(TextureCacheTest, ThePrefetchGoesOnlyAFewMegabytesAheadOfTheUploads) {
    cache().setUnusedBudget(16u << 20);
    const std::size_t ahead = eng::TextureCache::kPrefetchAheadBytes / (1u << 20); // 1 MiB pictures
    std::vector<std::string> names;
    for (std::size_t i = 0; i < ahead + 4; ++i) {
        names.push_back("ahead" + std::to_string(i) + ".png");
        testkit::writeSolidPng(dir.path(), names.back(), 512, 512, eng::Color4B{9, 9, 9, 255});
    }
    cache().prefetch(names);
    for (int i = 0; i < 5000 && cache().decodeCount() < ahead; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // room to run on, were it not held
    EXPECT_EQ(cache().decodeCount(), ahead);
    EXPECT_EQ(cache().prefetchPending(), names.size());
    uploadAll(cache());
    EXPECT_EQ(cache().decodeCount(), names.size());
    for (const std::string& name : names) {
        EXPECT_TRUE(cache().contains(name)) << name;
    }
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

TEST_F(TextureCacheTest, APictureBothPrefetchedAndPreloadedIsDecodedOnce) {
    cache().setUnusedBudget(8u << 20);
    cache().prefetch({big(0), big(1)});
    cache().preload({big(0), "small.png"});
    uploadAll(cache());
    EXPECT_EQ(cache().size(), 3u);
    EXPECT_EQ(cache().decodeCount(), 3u);
}

// What a trim (the photo's) keeps: the pictures on screen, those let go
// within the budget and those being prefetched; none is decoded again.
TEST_F(TextureCacheTest, ATrimKeepsTheBudgetAndThePrefetchesSoNothingIsDecodedAgain) {
    cache().setUnusedBudget(8u << 20);
    auto shown = eng::Sprite::create(h->context(), big(0));
    { auto cycledPast = eng::Sprite::create(h->context(), big(1)); }
    cache().prefetch({big(2), big(3)});
    cache().trimUnused(); // the prefetches are queued or being decoded
    uploadAll(cache());
    EXPECT_EQ(cache().size(), 4u);
    EXPECT_EQ(cache().decodeCount(), 4u);
    std::vector<std::unique_ptr<eng::Sprite>> again;
    for (int i = 0; i < 4; ++i) {
        again.push_back(eng::Sprite::create(h->context(), big(i)));
        ASSERT_NE(again.back()->texture(), nullptr) << big(i);
    }
    EXPECT_EQ(again[0]->texture(), shown->texture());
    EXPECT_EQ(cache().decodeCount(), 4u) << "a picture came back decoded again";
}

TEST_F(TextureCacheTest, PicturesDecodedBeforeTheRendererWaitForTheirSprites) {
    cache().setUnusedBudget(0); // only pictures waiting for sprites stay
    const std::vector<std::string> first{big(0), "missing.png", "small.png"};
    h->requestPictures(first, eng::PictureNeed::Now);
    cache().preload(first); // the first build takes what was decoded early
    EXPECT_EQ(cache().decodeCount(), 3u) << "decoded again";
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
    h->setPictureDecoder(eng::makeWorkerPictureDecoder(h->pictureBudget(), 0));
    h->requestPictures({big(0)}, eng::PictureNeed::Now);
    cache().preload({big(1)});
    cache().prefetch({big(2)});
    EXPECT_EQ(cache().size(), 0u) << "nothing decoded off the game thread";
    cache().uploadPrefetched(1.0); // one decoded here a frame, the most urgent first
    EXPECT_TRUE(cache().contains(big(0)));
    EXPECT_FALSE(cache().contains(big(2)));
    cache().uploadPrefetched(1.0);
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

// A PNG of `kind` written with libpng: a pattern in which neighbouring
// pixels differ in every channel, at an odd width.
struct PngKind {
    const char* name;
    int colorType;
    int depth;
    bool interlaced;
    bool transparentEntry; // a palette with a tRNS chunk
};

std::string writeKind(const std::string& dir, const PngKind& k, int w, int h) {
    const std::string path = dir + "/" + k.name + ".png";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), k.depth, k.colorType,
                 k.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    if (k.colorType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < 16; ++i) {
            palette.push_back(
                {static_cast<png_byte>(i * 16), static_cast<png_byte>(255 - i * 13), static_cast<png_byte>(i * 7 + 3)});
        }
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        if (k.transparentEntry) {
            png_byte alpha[3] = {0, 90, 200};
            png_set_tRNS(png, info, alpha, 3, nullptr);
        }
    }
    png_write_info(png, info);
    const int channels = png_get_channels(png, info);
    const int bytesPerSample = k.depth == 16 ? 2 : 1;
    std::vector<png_byte> row(static_cast<std::size_t>(w) * channels * bytesPerSample + 8);
    for (int pass = 0, passes = k.interlaced ? png_set_interlace_handling(png) : 1; pass < passes; ++pass) {
        for (int y = 0; y < h; ++y) {
            std::fill(row.begin(), row.end(), 0);
            for (int x = 0; x < w; ++x) {
                for (int c = 0; c < channels; ++c) {
                    const int v = (x * 37 + y * 11 + c * 71) % 256;
                    if (k.colorType == PNG_COLOR_TYPE_PALETTE) {
                        const int index = (x + 2 * y) % 16;
                        const int shift = 8 - k.depth * (x % (8 / k.depth) + 1);
                        row[static_cast<std::size_t>(x / (8 / k.depth))] |= static_cast<png_byte>(index << shift);
                    } else if (k.depth == 16) {
                        row[static_cast<std::size_t>((x * channels + c) * 2)] = static_cast<png_byte>(v);
                        row[static_cast<std::size_t>((x * channels + c) * 2 + 1)] = static_cast<png_byte>(255 - v);
                    } else {
                        row[static_cast<std::size_t>(x * channels + c)] = static_cast<png_byte>(v);
                    }
                }
            }
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return path;
}

// Every kind of PNG, through both of the cache's decoders (straight into a
// texture for a sprite's own load; to a surface for a preload), comes out as
// SDL_image reads it. Odd widths: the last pixel of a row is turned in place.
TEST(TextureDecode, EveryKindOfPngMatchesSdlImageOnBothWays) {
    const PngKind kinds[] = {
        {"rgb", PNG_COLOR_TYPE_RGB, 8, false, false},
        {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false},
        {"grey", PNG_COLOR_TYPE_GRAY, 8, false, false},
        {"grey_alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
        {"palette4", PNG_COLOR_TYPE_PALETTE, 4, false, false},
        {"palette_trns", PNG_COLOR_TYPE_PALETTE, 8, false, true},
        {"rgb16", PNG_COLOR_TYPE_RGB, 16, false, false},
        {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false},
        {"rgb_interlaced", PNG_COLOR_TYPE_RGB, 8, true, false},
        {"rgba_interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false},
    };
    testkit::TempDir dir;
    for (const PngKind& k : kinds) {
        writeKind(dir.path(), k, 37, 13);
    }
    for (const int width : {1, 2, 3}) { // the narrowest rows
        writeKind(dir.path(),
                  {width == 1   ? "rgb_w1"
                   : width == 2 ? "rgb_w2"
                                : "rgb_w3",
                   PNG_COLOR_TYPE_RGB, 8, false},
                  width, 5);
    }
    testkit::HeadlessEngine h(768, 1024, true, dir.path());
    SDL_Renderer* r = h->view()->renderer();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    for (const bool preloaded : {false, true}) {
        SCOPED_TRACE(preloaded ? "preloaded" : "straight into a texture");
        h->textures().clear();
        if (preloaded) {
            h->textures().preload(names);
        }
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            EXPECT_EQ(h->textures().contains(name), preloaded);
            SDL_Surface* theirs = IMG_Load((dir.path() + "/" + name).c_str());
            ASSERT_NE(theirs, nullptr);
            SDL_Texture* reference = SDL_CreateTextureFromSurface(r, theirs);
            const auto expected = drawnPixels(r, reference, theirs->w, theirs->h);
            SDL_DestroyTexture(reference);
            eng::TexturePtr ours = h->textures().get(name);
            ASSERT_NE(ours, nullptr);
            ASSERT_EQ(ours->width(), theirs->w);
            ASSERT_EQ(ours->height(), theirs->h);
            EXPECT_EQ(drawnPixels(r, ours->sdl(), theirs->w, theirs->h), expected);
            SDL_FreeSurface(theirs);
        }
    }
    EXPECT_TRUE(h.logs.empty());
}

// The decoders skip the zlib stream's own checksum; a byte damaged on disk
// is still caught, by the CRC of the chunk it is in, on both ways.
TEST(TextureDecode, ADamagedPictureIsCaughtByItsChunkCrc) {
    testkit::TempDir dir;
    const std::string path = writeKind(dir.path(), {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false}, 37, 13);
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::size_t idat = bytes.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    bytes[idat + 4 + 10] = static_cast<char>(bytes[idat + 4 + 10] ^ 0x10); // inside the pixel data
    testkit::writeBytes(dir.path() + "/damaged.png", bytes);
    for (const bool preload : {false, true}) {
        SCOPED_TRACE(preload ? "preloaded" : "straight into a texture");
        testkit::HeadlessEngine h(768, 1024, true, dir.path());
        if (preload) {
            h->textures().preload({"damaged.png"});
        }
        EXPECT_EQ(h->textures().get("damaged.png"), nullptr);
        int lines = 0;
        for (const auto& l : h.logs) {
            lines += l.find("damaged.png") != std::string::npos && l.find("CRC") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(lines, 1);
    }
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
