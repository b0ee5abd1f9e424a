// The picture pipeline: the worker pool's order of work, a thread the
// system refuses, the one budget every decoded picture fits, the decoder
// seam with a decoder that delivers some frames later, and the pictures a
// layer declares.
#include "engine/capture.hpp"
#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/picture_pipeline.hpp"
#include "engine/sprite.hpp"
#include "engine/texture.hpp"
#include "support/headless.hpp"
#include "support/later_decoder.hpp"
#include "support/pictures.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <future>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

class PicturePipelineTest : public ::testing::Test {
protected:
    // Twelve pictures of 512 x 512 (1 MiB decoded each) and one of 4 MiB.
    PicturePipelineTest() {
        for (int i = 0; i < 12; ++i) {
            testkit::writeSolidPng(dir.path(), pic(i), 512, 512, eng::Color4B{20, 40, 60, 255});
        }
        testkit::writeSolidPng(dir.path(), "large.png", 1024, 1024, eng::Color4B{60, 40, 20, 255});
    }
    static std::string pic(int i) { return "p" + std::to_string(i) + ".png"; }
    std::string path(const std::string& name) const { return dir.path() + "/" + name; }
    eng::TextureCache& cache() { return h->textures(); }
    eng::PictureBudget& budget() { return *h->pictureBudget(); }

    int linesWith(const std::string& a, const std::string& b = {}) const {
        return static_cast<int>(std::count_if(h.logs.begin(), h.logs.end(), [&](const std::string& l) {
            return l.find(a) != std::string::npos && l.find(b) != std::string::npos;
        }));
    }
    // Frames' worth of uploads until nothing asked for is left.
    void uploadAll() {
        for (int i = 0; i < 5000 && cache().prefetchPending() > 0; ++i) {
            cache().uploadPrefetched(1.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    testkit::TempDir dir;
    testkit::HeadlessEngine h{768, 1024, true, dir.path()};
};

void release(eng::DecodedPicture& p, eng::PictureBudget& budget) {
    SDL_FreeSurface(p.surface);
    budget.release(p.bytes);
    p.surface = nullptr;
}

// --- the pool ---------------------------------------------------------------------------

// Without threads the decoder works a picture a frame, the most urgent
// first; a request made more urgent moves up.
TEST_F(PicturePipelineTest, WithoutThreadsTheMostUrgentPictureIsDecodedFirst) {
    auto shared = std::make_shared<eng::PictureBudget>();
    auto d = eng::makeWorkerPictureDecoder(shared, 0);
    EXPECT_FALSE(d->canWait());
    d->request(pic(0), path(pic(0)), eng::PictureNeed::AheadOfTap);
    d->request(pic(1), path(pic(1)), eng::PictureNeed::NextScene);
    d->request(pic(2), path(pic(2)), eng::PictureNeed::Now);
    d->request(pic(3), path(pic(3)), eng::PictureNeed::AheadOfTap);
    d->request(pic(3), path(pic(3)), eng::PictureNeed::NextScene);  // made more urgent
    d->request(pic(2), path(pic(2)), eng::PictureNeed::AheadOfTap); // not made less urgent
    EXPECT_EQ(d->pending(), 4u);
    std::vector<std::string> order;
    for (int frame = 0; frame < 10 && d->pending() > 0; ++frame) {
        d->pump();
        eng::DecodedPicture p;
        while (d->takeReady(&p)) {
            ASSERT_NE(p.surface, nullptr) << p.name;
            EXPECT_EQ(p.bytes, kMiB);
            order.push_back(p.name);
            release(p, *shared);
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{pic(2), pic(1), pic(3), pic(0)}));
    EXPECT_EQ(d->decodeCount(), 4u);
    EXPECT_EQ(shared->used(), 0u);
}

// One worker, held at its start until every request is in: the pictures
// needed now come first (and takeNow waits for them), then the next
// scene's before those ahead of a tap, and the pictures ahead stop once
// kPicturesAheadBytes of them wait to be taken.
TEST_F(PicturePipelineTest, ThePoolServesPicturesNeededNowFirstAndGoesOnlyAFewMegabytesAhead) {
    auto shared = std::make_shared<eng::PictureBudget>();
    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    auto d = eng::makeWorkerPictureDecoder(shared, 1, [gate](std::function<void()> body) {
        return std::thread([gate, body = std::move(body)] {
            gate.wait();
            body();
        });
    });
    d->request(pic(0), path(pic(0)), eng::PictureNeed::AheadOfTap);
    d->request("large.png", path("large.png"), eng::PictureNeed::NextScene);
    d->request(pic(1), path(pic(1)), eng::PictureNeed::Now);
    d->request(pic(2), path(pic(2)), eng::PictureNeed::Now);
    EXPECT_TRUE(d->canWait());
    EXPECT_EQ(d->decodeCount(), 0u);
    open.set_value();

    // One decoded picture needed now waits for each worker: the worker
    // holds there, starting nothing ahead meanwhile.
    for (int i = 0; i < 5000 && d->decodeCount() < 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // room to run on, were it not held
    EXPECT_EQ(d->decodeCount(), 1u);
    std::vector<std::string> now;
    eng::DecodedPicture p;
    while (d->takeNow(&p)) {
        now.push_back(p.name);
        release(p, *shared);
    }
    EXPECT_EQ(now, (std::vector<std::string>{pic(1), pic(2)}));

    // Ahead: the next scene's 4 MiB picture fills what may wait, so the
    // picture ahead of a tap is not started until it is taken.
    for (int i = 0; i < 5000 && d->decodeCount() < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(d->decodeCount(), 3u);
    EXPECT_EQ(d->pending(), 2u);
    ASSERT_TRUE(d->take("large.png", &p)); // waits for it, were it still being decoded
    EXPECT_EQ(p.name, "large.png");
    release(p, *shared);
    bool came = false;
    for (int i = 0; i < 5000 && !(came = d->takeReady(&p)); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(came);
    EXPECT_EQ(p.name, pic(0));
    release(p, *shared);
    EXPECT_EQ(d->pending(), 0u);
    EXPECT_EQ(shared->used(), 0u);
}

// A thread the system refuses (as pthread_create does at a process or
// memory limit): one line, no abort, and every picture still arrives, on
// the threads that did start or on the game thread.
TEST_F(PicturePipelineTest, ARefusedThreadIsOneLineAndPicturesStillArrive) {
    struct Case {
        const char* name;
        int startedBeforeRefusal;
    };
    for (const Case c : {Case{"none started", 0}, Case{"two started", 2}}) {
        SCOPED_TRACE(c.name);
        testkit::HeadlessEngine& e = h;
        e.logs.clear();
        e->textures().clear();
        e->setPictureDecoder(eng::makeWorkerPictureDecoder(
            e->pictureBudget(), 4, [n = 0, limit = c.startedBeforeRefusal](std::function<void()> body) mutable {
                if (n++ >= limit) {
                    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                            "pthread_create");
                }
                return std::thread(std::move(body));
            }));
        eng::TextureCache& textures = e->textures();
        textures.preload({pic(0), pic(1), pic(2), pic(3), pic(4)});
        EXPECT_EQ(textures.contains(pic(0)), c.startedBeforeRefusal > 0)
            << "decoded side by side only where threads started";
        std::vector<std::unique_ptr<eng::Sprite>> shown;
        for (int i = 0; i < 5; ++i) {
            shown.push_back(eng::Sprite::create(e->context(), pic(i)));
            ASSERT_NE(shown.back()->texture(), nullptr) << pic(i);
            EXPECT_EQ(shown.back()->texture()->width(), 512);
        }
        textures.prefetch({pic(5), pic(6)});
        for (int i = 0; i < 5000 && textures.prefetchPending() > 0; ++i) {
            textures.uploadPrefetched(1.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(textures.contains(pic(5)));
        EXPECT_TRUE(textures.contains(pic(6)));
        const std::string count = std::to_string(c.startedBeforeRefusal) + " of 4 started";
        int lines = 0, counted = 0;
        for (const std::string& l : e.logs) {
            lines += l.find("refused a decoding thread") != std::string::npos ? 1 : 0;
            counted += l.find(count) != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(lines, 1);
        EXPECT_EQ(counted, 1) << "no line names the count";
    }
}

// --- the budget ------------------------------------------------------------------------

// Twelve pictures of 1 MiB against a budget of 6: a preload on every worker
// and the sprites after it never hold more than the budget, pictures being
// decoded counted; each picture that does not fit is one line and no
// texture; once pictures are let go, one that did not fit comes.
TEST_F(PicturePipelineTest, EveryDecodedPictureFitsTheBudgetAndOneThatDoesNotIsOneLine) {
    budget().setLimit(6 * kMiB);
    budget().resetPeak();
    cache().setUnusedBudget(0);
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
        names.push_back(pic(i));
    }
    cache().preload(names);
    EXPECT_LE(budget().peak(), 6 * kMiB);
    std::vector<std::unique_ptr<eng::Sprite>> shown;
    int refused = 0;
    for (const std::string& name : names) {
        shown.push_back(eng::Sprite::create(h->context(), name));
        if (shown.back()->texture() == nullptr) {
            ++refused;
            EXPECT_EQ(linesWith("'" + name + "'", "does not fit the budget"), 1) << name;
        }
    }
    EXPECT_EQ(refused, 6);
    EXPECT_LE(budget().peak(), 6 * kMiB);
    EXPECT_EQ(budget().used(), cache().bytes());
    // The workers finish in any order: which six fit is theirs to say.
    auto holder = std::find_if(shown.begin(), shown.end(), [](const auto& s) { return s->texture() != nullptr; });
    auto refusedOne = std::find_if(shown.begin(), shown.end(), [](const auto& s) { return s->texture() == nullptr; });
    ASSERT_NE(holder, shown.end());
    ASSERT_NE(refusedOne, shown.end());
    const std::string lateName = names[static_cast<std::size_t>(refusedOne - shown.begin())];
    // Asked for again: still no room, and no second line.
    EXPECT_EQ(eng::Sprite::create(h->context(), lateName)->texture(), nullptr);
    EXPECT_EQ(linesWith("'" + lateName + "'"), 1);

    holder->reset(); // let go, and dropped (no unused budget)
    auto late = eng::Sprite::create(h->context(), lateName);
    ASSERT_NE(late->texture(), nullptr);
    EXPECT_EQ(budget().used(), 6 * kMiB);
    shown.clear();
    late.reset();
    EXPECT_EQ(budget().used(), 0u);
}

// A picture needed now takes the room of pictures decoded ahead and of
// those kept for a quick return, the least recently let go first.
TEST_F(PicturePipelineTest, PicturesAheadAndKeptGiveWayToOneNeededNow) {
    budget().setLimit(3 * kMiB);
    { auto first = eng::Sprite::create(h->context(), pic(0)); }
    { auto second = eng::Sprite::create(h->context(), pic(1)); }
    cache().prefetch({pic(2)});
    uploadAll();
    ASSERT_TRUE(cache().contains(pic(2)));
    EXPECT_EQ(budget().used(), 3 * kMiB);

    auto needed = eng::Sprite::create(h->context(), pic(3));
    ASSERT_NE(needed->texture(), nullptr);
    EXPECT_FALSE(cache().contains(pic(0))) << "the least recently let go goes first";
    EXPECT_TRUE(cache().contains(pic(1)));
    EXPECT_TRUE(cache().contains(pic(2)));
    EXPECT_EQ(budget().used(), 3 * kMiB);
    EXPECT_EQ(linesWith("does not fit"), 0);

    EXPECT_EQ(budget().used(), cache().bytes());
}

// Pictures decoded ahead and not made textures yet (no frame ran) are in the
// budget too, and are the first to give way.
TEST_F(PicturePipelineTest, PicturesDecodedAheadAreTheFirstToGiveWay) {
    budget().setLimit(3 * kMiB);
    auto shown = eng::Sprite::create(h->context(), pic(0));
    cache().prefetch({pic(1), pic(2)});
    for (int i = 0; i < 5000 && budget().used() < 3 * kMiB; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Held from its header on: the second may still be decoding; let it land.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(budget().used(), 3 * kMiB) << "both decoded ahead, waiting for a frame";
    EXPECT_EQ(cache().size(), 1u);
    auto needed = eng::Sprite::create(h->context(), pic(3));
    ASSERT_NE(needed->texture(), nullptr);
    EXPECT_EQ(cache().prefetchPending(), 0u) << "the pictures ahead were let go";
    EXPECT_EQ(budget().used(), 2 * kMiB);
    EXPECT_LE(budget().peak(), 3 * kMiB);
    EXPECT_EQ(linesWith("does not fit"), 0);
}

// Pictures embedded in particle descriptions are in the same budget.
TEST_F(PicturePipelineTest, AnEmbeddedPictureThatDoesNotFitIsOneLine) {
    budget().setLimit(2 * kMiB);
    std::string bytes;
    {
        std::FILE* f = std::fopen(path("large.png").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buffer[4096];
        for (std::size_t n = 0; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
            bytes.append(buffer, n);
        }
        std::fclose(f);
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    EXPECT_EQ(cache().getFromMemory("embedded", data, bytes.size()), nullptr);
    EXPECT_EQ(cache().getFromMemory("embedded", data, bytes.size()), nullptr);
    EXPECT_EQ(linesWith("'embedded'", "does not fit the budget"), 1);
    EXPECT_EQ(budget().used(), 0u);
    budget().setLimit(8 * kMiB);
    EXPECT_NE(cache().getFromMemory("embedded", data, bytes.size()), nullptr);
    EXPECT_EQ(budget().used(), 4 * kMiB);
}

// --- the decoder seam -------------------------------------------------------------------

using testkit::LaterDecoder;

TEST_F(PicturePipelineTest, ADecoderThatDeliversFramesLaterServesTheCache) {
    h->setPictureDecoder(std::make_unique<LaterDecoder>(h->pictureBudget()));
    cache().preload({pic(0)});
    EXPECT_FALSE(cache().contains(pic(0))) << "a build cannot wait for it: its sprite decodes it";
    cache().prefetch({pic(1), pic(2)}, eng::PictureNeed::NextScene);
    cache().uploadPrefetched(1.0);
    cache().uploadPrefetched(1.0);
    EXPECT_FALSE(cache().contains(pic(1)));
    cache().uploadPrefetched(1.0);
    EXPECT_TRUE(cache().contains(pic(1)));
    EXPECT_TRUE(cache().contains(pic(2)));
    const std::size_t decoded = cache().decodeCount();
    auto s = eng::Sprite::create(h->context(), pic(1));
    ASSERT_NE(s->texture(), nullptr);
    EXPECT_EQ(cache().decodeCount(), decoded) << "decoded again";

    // Wanted before it came: decoded here, and the late copy never lands.
    cache().prefetch({pic(3)}, eng::PictureNeed::AheadOfTap);
    auto now = eng::Sprite::create(h->context(), pic(3));
    ASSERT_NE(now->texture(), nullptr);
    for (int i = 0; i < 5; ++i) {
        cache().uploadPrefetched(1.0);
    }
    EXPECT_EQ(cache().prefetchPending(), 0u);
    EXPECT_EQ(now->texture(), eng::Sprite::create(h->context(), pic(3))->texture());
    EXPECT_EQ(budget().used(), cache().bytes());
}

// A picture decoded ahead goes up in bands of rows, one a frame when the
// frame's share is spent at once: it is in the cache only once whole, the
// next waits its turn, the budget counts each picture once throughout; one
// wanted meanwhile is made whole at once, with every row where it belongs.
TEST_F(PicturePipelineTest, APictureAheadGoesUpInBandsAndOneWantedMeanwhileIsMadeWholeAtOnce) {
    constexpr int kW = 256, kH = 600; // 1 KiB rows: 128 rows a band
    eng::Image rows{kW, kH, std::vector<std::uint8_t>(static_cast<std::size_t>(kW) * kH * 3)};
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            std::uint8_t* px = &rows.rgb[(static_cast<std::size_t>(y) * kW + x) * 3];
            px[0] = static_cast<std::uint8_t>(y % 256);
            px[1] = static_cast<std::uint8_t>(y / 256 * 60);
            px[2] = static_cast<std::uint8_t>(x);
        }
    }
    ASSERT_TRUE(eng::savePng(rows, path("rows.png")));
    h->setPictureDecoder(std::make_unique<LaterDecoder>(h->pictureBudget()));
    cache().prefetch({"large.png", "rows.png"}, eng::PictureNeed::AheadOfTap);
    cache().uploadPrefetched(0.0);
    cache().uploadPrefetched(0.0);
    const std::size_t both = 4 * kMiB + eng::pictureBytes(kW, kH);
    const int bands = static_cast<int>(4 * kMiB / eng::TextureCache::kUploadBandBytes);
    int calls = 0;
    while (!cache().contains("large.png") && calls < 10 * bands) {
        cache().uploadPrefetched(0.0);
        ++calls;
        EXPECT_FALSE(cache().contains("rows.png")) << "two pictures went up side by side";
        EXPECT_EQ(budget().used(), both) << "after " << calls << " bands";
    }
    EXPECT_EQ(calls, bands) << "the large picture did not go up a band a frame";
    EXPECT_EQ(cache().prefetchPending(), 1u);

    cache().uploadPrefetched(0.0); // the first of its five bands
    EXPECT_FALSE(cache().contains("rows.png"));
    const std::size_t decoded = cache().decodeCount();
    auto sprite = eng::Sprite::create(h->context(), "rows.png");
    ASSERT_NE(sprite->texture(), nullptr);
    EXPECT_EQ(cache().decodeCount(), decoded) << "decoded again, not finished";
    EXPECT_EQ(cache().prefetchPending(), 0u);
    EXPECT_EQ(budget().used(), cache().bytes());
    EXPECT_EQ(budget().used(), both);

    sprite->setPosition(kW / 2.f, kH / 2.f);
    auto target = eng::RenderTarget::create(h->context(), kW, kH);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->begin());
    target->visitTree(*sprite);
    target->end();
    const auto image = target->readImage();
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->rgb.size(), rows.rgb.size());
    int wrongRows = 0;
    for (int y = 0; y < kH; ++y) {
        const auto row = static_cast<std::ptrdiff_t>(y) * kW * 3;
        wrongRows +=
            std::equal(rows.rgb.begin() + row, rows.rgb.begin() + row + kW * 3, image->rgb.begin() + row) ? 0 : 1;
    }
    EXPECT_EQ(wrongRows, 0);
}

// --- what a layer declares ------------------------------------------------------------

class DeclaringLayer : public eng::Layer {
public:
    explicit DeclaringLayer(const eng::Context& context) : context_(context) {}
    eng::PictureNeeds pictureNeeds() const override {
        return {.shown = {"p0.png"}, .next = {"p1.png"}, .aheadOfTap = {"p" + std::to_string(2 + taps) + ".png"}};
    }
    bool init() override {
        if (!eng::Layer::init()) {
            return false;
        }
        shownWasCached = context_.textures->contains("p0.png");
        add(eng::Sprite::create(context_, "p0.png"));
        auto listener = std::make_unique<eng::TouchListener>();
        listener->onTouchBegan = [](eng::Touch&) { return true; };
        listener->onTouchEnded = [this](eng::Touch&) { ++taps; };
        addTouchListener(std::move(listener));
        return true;
    }
    const eng::Context& context_;
    bool shownWasCached = false;
    int taps = 0;
};

// The engine reads a layer's declaration: what it shows before its build,
// what is next, and what is ahead of a tap after the build and each touch.
TEST_F(PicturePipelineTest, TheEngineAsksForWhatALayerDeclares) {
    auto layer = std::make_unique<DeclaringLayer>(h->context());
    ASSERT_TRUE(eng::buildLayer(h->context(), *layer));
    EXPECT_TRUE(layer->shownWasCached) << "the shown picture was not decoded before the build";
    DeclaringLayer* declared = layer.get();
    auto scene = eng::Scene::create();
    scene->add(std::move(layer));
    h->runWithScene(std::move(scene));
    h.frames(1);
    uploadAll();
    EXPECT_TRUE(cache().contains("p1.png")) << "the next scene's";
    EXPECT_TRUE(cache().contains("p2.png")) << "ahead of the first tap";
    EXPECT_FALSE(cache().contains("p3.png"));
    h.tap({100, 100});
    ASSERT_EQ(declared->taps, 1);
    uploadAll();
    EXPECT_TRUE(cache().contains("p3.png")) << "ahead of the second tap";
}

// The frame that hears a touch does only the touch: the next tap's pictures
// are asked for in the frame after it (a touch every frame still has them
// asked, see above: the work ahead never waits two frames in a row).
TEST_F(PicturePipelineTest, TheFrameThatHearsATouchLeavesThePicturesAheadToTheNext) {
    auto layer = std::make_unique<DeclaringLayer>(h->context());
    ASSERT_TRUE(eng::buildLayer(h->context(), *layer));
    DeclaringLayer* declared = layer.get();
    auto scene = eng::Scene::create();
    scene->add(std::move(layer));
    h->runWithScene(std::move(scene));
    h.frames(1);
    uploadAll();
    ASSERT_TRUE(cache().contains("p2.png"));
    h.down({100, 100}); // each with the frame that hears it
    h.frames(3);
    h.up({100, 100});
    ASSERT_EQ(declared->taps, 1);
    EXPECT_EQ(cache().prefetchPending(), 0u) << "asked for in the frame of the touch";
    EXPECT_FALSE(cache().contains("p3.png"));
    h.frames(1);
    uploadAll();
    EXPECT_TRUE(cache().contains("p3.png")) << "not asked for in the frame after the touch";
}

} // namespace
