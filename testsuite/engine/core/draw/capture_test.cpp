// Render-to-texture capture and PNG saving: the picture is upright RGB, the
// screen's drawing state comes back after a capture, and a save either
// replaces the file completely or leaves the old one untouched.
#include "engine/capture.hpp"
#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/picture_needs.hpp"
#include "engine/renderer.hpp"
#include "support/headless.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <sstream>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A node that fills its content rectangle, for pictures with known pixels.
class Box : public eng::Node {
public:
    // With the anchor at (0, 0) the position is the box's lower-left corner, so `where` can be
    // read straight as design coordinates with y running up. Another anchor would shift the box by
    // part of its size and move the edges the tests probe.
    Box(eng::Rect where, eng::Color4B color) : color_(color) {
        setAnchorPoint({0.f, 0.f});
        setPosition(where.origin);
        setContentSize(where.size);
    }
    // The rectangle is built at the node's own origin and carried to the target by `world`. The
    // opacity argument is ignored: `color_` goes to the renderer as it was given, so a translucent
    // box gets its alpha from the colour alone.
    void draw(eng::Renderer& renderer, const eng::Transform& world, std::uint8_t) override {
        const eng::Size s = contentSize();
        renderer.fillRect(world.applyRect(eng::Rect{0, 0, s.width, s.height}), color_);
    }

private:
    eng::Color4B color_;
};

// Plain ints, not bytes, so that a failed check prints numbers rather than characters. The
// defaulted equality is what EXPECT_EQ compares with.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
// GoogleTest picks this up when it prints the two sides of a failed comparison.
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// Pixels are packed three bytes each, row after row from the top, with no padding between rows. In
// a picture 40 wide, (39, 3) starts at byte (3 * 40 + 39) * 3 = 477. Nothing is checked here: x
// and y must lie inside the picture and `rgb` must hold that row.
Rgb at(const eng::Image& image, int x, int y) {
    const auto w = static_cast<std::size_t>(image.width);
    const auto i = (static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)) * 3;
    return {image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]};
}

// A file that cannot be opened reads as empty, the same as one with no bytes, so callers find a
// missing file through the comparison that follows.
std::vector<char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// The stream closes when the function returns, so the bytes can be read back at once. Failures to
// open or write go unreported.
void writeFile(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The generator's sequence is set by the C++ standard, so a seed gives the same picture on each
// run. Random bytes also hardly compress: a 200 x 200 picture has 120000 bytes of pixels and its
// PNG stays far above the 4096-byte limit one of the failing saves runs under.
eng::Image noise(int w, int h, unsigned seed) {
    eng::Image image{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3)};
    std::mt19937 rng(seed);
    for (auto& b : image.rgb) {
        // Keeps the low eight bits of each number drawn, which covers the whole range 0 to 255.
        b = static_cast<std::uint8_t>(rng());
    }
    return image;
}

// Finds files a save began and did not tidy away, by the ".tmp-" in their names. Only `dir` itself
// is searched, not its subdirectories. A directory that is missing, or is really a file, gives an
// empty list through `ec` instead of an exception; the failing saves below depend on that.
std::vector<std::string> leftovers(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.find(".tmp-") != std::string::npos) {
            names.push_back(name);
        }
    }
    return names;
}

// --- capture --------------------------------------------------------------------------

class Capture : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so a viewport, clip or scale that one test
    // leaves set does not reach the next.
    testkit::HeadlessEngine headless{96, 128, false};
    SDL_Renderer* sdl() { return headless->renderer().sdl(); }
    eng::Renderer& ours() { return headless->renderer(); }
};

TEST_F(Capture, PictureIsUprightRgbOfTheTargetSize) {
    constexpr int kW = 40, kH = 30;
    eng::Node root;
    // Design y runs up: the red strip is at the top of the picture.
    root.add(std::make_unique<Box>(eng::Rect{0, kH - 4, kW, 4}, eng::Color4B{255, 0, 0, 255}));
    // The blue box covers design y 0 to 5, which are picture rows 24 to 29, and columns 0 to 9.
    // The last four probes stand on both sides of its edges: row 24 is blue and row 23 is not,
    // column 9 is blue and column 10 is not.
    root.add(std::make_unique<Box>(eng::Rect{0, 0, 10, 6}, eng::Color4B{0, 0, 255, 255}));
    auto target = eng::RenderTarget::create(headless->context(), kW, kH);
    ASSERT_NE(target, nullptr);
    // A capture runs begin(), visitTree(), end(), and the pixels are read only afterwards. The
    // tests here keep that order; MisuseIsLoggedAndHarmless covers calls made out of turn.
    ASSERT_TRUE(target->begin());
    target->visitTree(root);
    target->end();
    auto image = target->readImage();
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->width, kW);
    ASSERT_EQ(image->height, kH);
    ASSERT_EQ(image->rgb.size(), static_cast<std::size_t>(kW * kH * 3));

    // The strip is 4 high at the top of the design, so rows 0 to 3 are red. (39, 3) is its last
    // pixel and (39, 4) the first one below it. An upside-down picture would fail at the very
    // first probe.
    EXPECT_EQ(at(*image, 0, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(at(*image, kW - 1, 3), (Rgb{255, 0, 0}));
    EXPECT_EQ(at(*image, kW - 1, 4), (Rgb{0, 0, 0})); // cleared: transparent black
    EXPECT_EQ(at(*image, 0, kH - 1), (Rgb{0, 0, 255}));
    EXPECT_EQ(at(*image, 9, kH - 6), (Rgb{0, 0, 255}));
    EXPECT_EQ(at(*image, 10, kH - 1), (Rgb{0, 0, 0}));
    EXPECT_EQ(at(*image, 0, kH - 7), (Rgb{0, 0, 0}));
}

// A picture read a band at a time: each band lands at its rows, whether the
// picture grows by it (room only reserved) or already holds those rows; a
// band that would leave a gap, or does not fit, is refused with one line
// and the picture left as it was.
TEST_F(Capture, BandsReadIntoAPictureLandAtTheirRows) {
    constexpr int kW = 12, kH = 10;
    eng::Node root;
    root.add(std::make_unique<Box>(eng::Rect{0, 0, kW, kH}, eng::Color4B{10, 20, 30, 255}));
    root.add(std::make_unique<Box>(eng::Rect{0, kH - 3, kW, 3}, eng::Color4B{200, 0, 0, 255})); // rows 0-2
    root.add(std::make_unique<Box>(eng::Rect{0, 0, kW, 2}, eng::Color4B{0, 0, 250, 255}));      // rows 8-9
    auto target = eng::RenderTarget::create(headless->context(), kW, kH);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->begin());
    target->visitTree(root);
    target->end();
    const std::optional<eng::Image> whole = target->readImage();
    ASSERT_TRUE(whole.has_value());
    // Bytes in one row: 12 * 3 = 36, so the full picture has 360.
    const std::size_t row = kW * 3;

    eng::Image grown{kW, kH, {}};
    // Reserving leaves the size at 0, so readRows has to lengthen the vector itself. After the
    // three bands it must hold 144, 288 and then 360 bytes.
    grown.rgb.reserve(row * kH);
    for (const auto& [first, rows] : {std::pair{0, 4}, std::pair{4, 4}, std::pair{8, 2}}) {
        ASSERT_TRUE(target->readRows(first, rows, grown)) << "rows " << first << "+" << rows;
        EXPECT_EQ(grown.rgb.size(), row * static_cast<std::size_t>(first + rows));
    }
    EXPECT_EQ(grown.rgb, whole->rgb);

    // No box has a 77 in its colour, so a row that still reads 77 was not written. The bands come
    // out of order, rows 8 and 9 before rows 0 to 2, and rows 3 to 7 must keep the filler.
    eng::Image over{kW, kH, std::vector<std::uint8_t>(row * kH, 77)};
    ASSERT_TRUE(target->readRows(8, 2, over));
    ASSERT_TRUE(target->readRows(0, 3, over));
    for (int y = 0; y < kH; ++y) {
        const bool read = y < 3 || y >= 8;
        EXPECT_EQ(at(over, 5, y), read ? at(*whole, 5, y) : (Rgb{77, 77, 77})) << "row " << y;
    }

    struct Refused {
        const char* what;
        eng::Image image;
        int first, rows;
    };
    // Each case breaks one rule. Two rows are held and the band starts at 4, which would leave
    // rows 2 and 3 unfilled; 8 + 3 runs past the 10 rows; a band of 0 rows is empty; the picture
    // is 13 wide against the target's 12; and it holds 361 bytes where 360 fit.
    const Refused refused[] = {
        {"a gap before the band", eng::Image{kW, kH, std::vector<std::uint8_t>(row * 2)}, 4, 2},
        {"past the last row", eng::Image{kW, kH, std::vector<std::uint8_t>(row * 8)}, 8, 3},
        {"no rows", eng::Image{kW, kH, {}}, 0, 0},
        {"a picture of another size", eng::Image{kW + 1, kH, {}}, 0, 2},
        {"more bytes than the picture", eng::Image{kW, kH, std::vector<std::uint8_t>(row * kH + 1)}, 0, 2},
    };
    for (const Refused& r : refused) {
        std::vector<std::string> lines;
        eng::setLogSink([&](const std::string& line) { lines.push_back(line); });
        // The call gets a copy, which leaves `r.image` as the untouched original to compare with.
        eng::Image image = r.image;
        EXPECT_FALSE(target->readRows(r.first, r.rows, image)) << r.what;
        // The sink writes into `lines`, which ends with this turn of the loop, so it has to be
        // taken out before then.
        eng::setLogSink(nullptr);
        EXPECT_EQ(lines.size(), 1u) << r.what;
        EXPECT_EQ(image.rgb, r.image.rgb) << r.what << ": the picture changed";
    }
}

// A layer whose taps take photos: the engine draws its scene once into a
// picture ahead (what a photo draws), once a run, and never for a layer
// that takes none.
class Counted : public eng::Node {
public:
    // The counter belongs to the test and is held by reference, so it must outlive every drawing
    // of this node. Nothing is painted: a call to draw() leaves no trace but the count.
    explicit Counted(int& draws) : draws_(draws) { setContentSize({20.f, 20.f}); }
    void draw(eng::Renderer&, const eng::Transform&, std::uint8_t) override { ++draws_; }

private:
    int& draws_;
};

class PhotoLayer : public eng::Layer {
public:
    explicit PhotoLayer(bool photo) : photo_(photo) {}
    eng::TapNeeds tapNeeds() const override { return {.sounds = {}, .effects = {}, .photo = photo_}; }

private:
    bool photo_;
};

TEST(PhotoAhead, AScenesPhotoDrawingIsDoneOnceAheadWhenItsTapsTakePhotos) {
    for (const bool photo : {true, false}) {
        testkit::HeadlessEngine headless{96, 128, true};
        int draws = 0;
        auto scene = eng::Scene::create();
        auto layer = std::make_unique<PhotoLayer>(photo);
        layer->init();
        layer->add(std::make_unique<Counted>(draws))->setPosition(30.f, 30.f);
        scene->add(std::move(layer));
        headless->runWithScene(std::move(scene));
        const auto drawnBefore = headless->drawnFrameCount();
        headless.frames(30);
        const auto drawn = static_cast<int>(headless->drawnFrameCount() - drawnBefore);
        // Each frame drawn visits the node once, so what is left after subtracting the frames are
        // drawings made apart from them. With 30 frames drawn, 31 draws mean one picture made
        // ahead, and 30 mean none.
        EXPECT_EQ(draws - drawn, photo ? 1 : 0) << (photo ? "a layer that takes photos" : "one that takes none");
    }
}

// A studio-like layer: four sparkles to read ahead and photos last, until a
// tap finishes it; finished, its next taps take photos only. The photo's
// drawing then comes within a few frames of the tap, not after the reads.
class FinishingLayer : public eng::Layer {
public:
    // Set by the test's touch handler and read each time tapNeeds() is asked, so the answer can
    // change between two calls while the scene runs.
    bool finished = false;
    eng::TapNeeds tapNeeds() const override {
        if (finished) {
            return {.sounds = {}, .effects = {}, .photo = true};
        }
        return {.sounds = {},
                .effects = {"Hair_partical.plist", "dress_change_part.plist", "star_blue.plist", "star_earring.plist"},
                .photo = true};
    }
};

TEST(PhotoAhead, ATapThatChangesTheNextTapsNeedsPutsThePhotosDrawingFirst) {
    struct Case {
        const char* what;
        bool finishes; // the tap finishes the layer
    };
    // Four reads of a few steps each, then the drawing's four steps: the
    // drawing ahead of them all comes in its own four frames.
    constexpr int kFirstFrames = 8;
    for (const Case& c : {Case{"a tap that finishes", true}, Case{"a tap that changes nothing", false}}) {
        testkit::HeadlessEngine headless{96, 128, true};
        int draws = 0;
        auto layer = std::make_unique<FinishingLayer>();
        layer->init();
        layer->add(std::make_unique<Counted>(draws))->setPosition(30.f, 30.f);
        // The layer is about to be moved into the scene, which then owns it. The touch handler
        // changes it through this plain pointer, valid for as long as the scene lives.
        auto* raw = layer.get();
        auto touch = std::make_unique<eng::TouchListener>();
        touch->onTouchBegan = [raw, &c](eng::Touch&) {
            // Once finished the layer stays finished, whatever later touches do. In the second
            // case `c.finishes` is false and a touch leaves the needs as they were.
            raw->finished = raw->finished || c.finishes;
            return true;
        };
        touch->onTouchEnded = [](eng::Touch&) {};
        layer->addTouchListener(std::move(touch));
        auto scene = eng::Scene::create();
        scene->add(std::move(layer));
        headless->runWithScene(std::move(scene));
        headless.frames(2); // the first sparkle's read is under way
        headless.tap({5, 5});
        // Both counts are taken after the tap, so drawings and frames from before it cancel out
        // and `f` counts frames since the tap.
        const auto drawnBefore = headless->drawnFrameCount();
        const int drawsBefore = draws;
        int photoAt = -1;
        for (int f = 1; f <= 60 && photoAt < 0; ++f) {
            headless.frames(1);
            // The same surplus as in the test above: drawings of the node beyond one for each
            // frame drawn. It stays 0 until the photo's picture is made, and the first frame to
            // show more ends the loop.
            const int extra = (draws - drawsBefore) - static_cast<int>(headless->drawnFrameCount() - drawnBefore);
            photoAt = extra > 0 ? f : -1;
        }
        // `photoAt` is still -1 if 60 frames went by without the extra drawing. Without this
        // check, -1 would pass the "at most 8 frames" test below.
        ASSERT_GE(photoAt, 1) << c.what << ": the photo's drawing never came";
        if (c.finishes) {
            EXPECT_LE(photoAt, kFirstFrames) << c.what << ": the photo's drawing waited for the sparkles' reads";
        } else {
            // The other side of the bound: with the sparkles still wanted, their reads keep the
            // photo's drawing back beyond frame 8. If this failed, the case above would no longer
            // show that the changed needs made the difference.
            EXPECT_GT(photoAt, kFirstFrames) << c.what << ": the photo's drawing came before the sparkles still to read";
        }
    }
}

// A layer whose taps start a sparkle: the engine draws it once ahead on the
// screen itself, under the scene and into one pixel (a browser readies its
// first drawing of a sparkle on the screen then, not in the tap), and shows
// nothing of it.
class SparkleLayer : public eng::Layer {
public:
    // The test looks this picture up in the texture cache after its 60 frames, so the name here
    // and the one it asks for must stay the same.
    eng::PictureNeeds pictureNeeds() const override {
        return {.shown = {}, .next = {}, .aheadOfTap = {"particle_star.png"}};
    }
    eng::TapNeeds tapNeeds() const override {
        return {.sounds = {}, .effects = {"Hair_partical.plist"}, .photo = false};
    }
};

// Touched or not: the tap needs listed again after each touch keep a sparkle
// read and not yet drawn (a touch between the read and the drawing must not
// lose the drawing, nor make a second).
TEST(SparkleAhead, ATapsSparkleIsDrawnOnceOnTheScreenUnderTheSceneAndShowsNowhere) {
    for (const bool touched : {false, true}) {
        testkit::HeadlessEngine headless{96, 128, true};
        auto layer = std::make_unique<SparkleLayer>();
        ASSERT_TRUE(eng::buildLayer(headless->context(), *layer));
        auto touch = std::make_unique<eng::TouchListener>();
        touch->onTouchBegan = [](eng::Touch&) { return true; };
        touch->onTouchEnded = [](eng::Touch&) {};
        layer->addTouchListener(std::move(touch));
        auto scene = eng::Scene::create();
        scene->add(std::move(layer));
        headless->runWithScene(std::move(scene));
        int draws = 0, framesLit = 0;
        // Touch-down falls on even frames and touch-up on odd ones, so 60 frames hold 30 complete
        // taps and the run ends with no finger down.
        for (int f = 0; f < 60; ++f) {
            if (touched) {
                (f % 2 == 0 ? headless.down({90, 120}) : headless.up({90, 120})); // a tap every other frame
            }
            headless.frames(1);
            // The count is read after every frame and summed, so a second drawing in a later frame
            // would show in the total as well as two in the same frame.
            draws += headless->renderer().drawCalls(); // the scene itself draws nothing
            // Looks over the whole 96 x 128 screen and stops at the first pixel that is not black.
            // Alpha is left out of the test.
            bool lit = false;
            for (int y = 0; y < 128 && !lit; ++y) {
                for (int x = 0; x < 96 && !lit; ++x) {
                    const eng::Color4B c = headless.pixel(x, y);
                    lit = c.r != 0 || c.g != 0 || c.b != 0;
                }
            }
            framesLit += lit ? 1 : 0;
        }
        const char* what = touched ? "tapped every other frame" : "untouched";
        // A dark screen alone would also be the result if the sparkle had never been read or
        // drawn. The texture and the draw count rule that out, and only with them does the last
        // check mean that the drawing was hidden.
        EXPECT_TRUE(headless->textures().contains("particle_star.png")) << what;
        EXPECT_EQ(draws, 1) << what << ": the sparkle is drawn ahead once";
        EXPECT_EQ(framesLit, 0) << what << ": the sparkle drawn ahead showed on the screen";
    }
}

TEST_F(Capture, EachCaptureStartsFromAClearTarget) {
    auto target = eng::RenderTarget::create(headless->context(), 8, 8);
    ASSERT_NE(target, nullptr);
    auto allZero = [](const eng::Image& image) {
        return std::all_of(image.rgb.begin(), image.rgb.end(), [](std::uint8_t b) { return b == 0; });
    };
    // Whatever was on the screen does not show through a new target.
    headless->renderer().fillTarget(eng::Color4B{255, 255, 255, 255});
    // An empty node draws nothing, so whatever the picture shows comes from the target itself:
    // either cleared to zeros or left over from earlier.
    eng::Node nothing;
    ASSERT_TRUE(target->begin());
    target->visitTree(nothing);
    target->end();
    auto fresh = target->readImage();
    ASSERT_TRUE(fresh.has_value());
    EXPECT_TRUE(allZero(*fresh));

    // The target is first filled with green and then captured again with nothing in it. Were the
    // second begin() not to clear, the 255s of the green would still be there and allZero would
    // fail.
    eng::Node full;
    full.add(std::make_unique<Box>(eng::Rect{0, 0, 8, 8}, eng::Color4B{0, 255, 0, 255}));
    ASSERT_TRUE(target->begin());
    target->visitTree(full);
    target->end();
    ASSERT_TRUE(target->begin());
    target->visitTree(nothing);
    target->end();
    auto image = target->readImage();
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(allZero(*image));
}

// What the screen's drawing state was before a capture, as SDL and our renderer report it.
struct DrawState {
    // SDL reports null here while drawing goes to the screen.
    SDL_Texture* target;
    int logicalW, logicalH;
    float scaleX, scaleY;
    SDL_Rect viewport;
    bool clipOn;
    SDL_Rect clip;
    // From here on the values are the design mapping kept by the engine's renderer; those above
    // are SDL's own. A capture changes both, so both have to come back.
    float designScale;
    eng::Vec2 designOffset;
    int designW, designH;
};

// Calls getters only, so it can be used in the middle of a capture without disturbing it. SDL
// reports the viewport and the clip in units of the current scale, which makes two states
// comparable only as a whole, scale included.
DrawState stateOf(SDL_Renderer* sdl, const eng::Renderer& ours) {
    DrawState s{};
    s.target = SDL_GetRenderTarget(sdl);
    SDL_RenderGetLogicalSize(sdl, &s.logicalW, &s.logicalH);
    SDL_RenderGetScale(sdl, &s.scaleX, &s.scaleY);
    SDL_RenderGetViewport(sdl, &s.viewport);
    s.clipOn = SDL_RenderIsClipEnabled(sdl) == SDL_TRUE;
    SDL_RenderGetClipRect(sdl, &s.clip);
    s.designScale = ours.scale();
    s.designOffset = ours.offset();
    s.designW = ours.targetWidth();
    s.designH = ours.targetHeight();
    return s;
}

// EXPECT rather than ASSERT, so that one run lists all the fields that differ. The clip rectangle
// counts only when clipping is on in both; if it is on in one alone, the `clipOn` check has
// already failed.
void expectSame(const DrawState& a, const DrawState& b) {
    EXPECT_EQ(a.target, b.target);
    EXPECT_EQ(a.logicalW, b.logicalW);
    EXPECT_EQ(a.logicalH, b.logicalH);
    EXPECT_FLOAT_EQ(a.scaleX, b.scaleX);
    EXPECT_FLOAT_EQ(a.scaleY, b.scaleY);
    EXPECT_EQ(a.viewport.x, b.viewport.x);
    EXPECT_EQ(a.viewport.y, b.viewport.y);
    EXPECT_EQ(a.viewport.w, b.viewport.w);
    EXPECT_EQ(a.viewport.h, b.viewport.h);
    EXPECT_EQ(a.clipOn, b.clipOn);
    if (a.clipOn && b.clipOn) {
        EXPECT_EQ(a.clip.x, b.clip.x);
        EXPECT_EQ(a.clip.y, b.clip.y);
        EXPECT_EQ(a.clip.w, b.clip.w);
        EXPECT_EQ(a.clip.h, b.clip.h);
    }
    EXPECT_FLOAT_EQ(a.designScale, b.designScale);
    EXPECT_EQ(a.designOffset, b.designOffset);
    EXPECT_EQ(a.designW, b.designW);
    EXPECT_EQ(a.designH, b.designH);
}

// `name` becomes the last part of the test's name, so it has to be unique in the list and made of
// letters, digits and underscores.
struct ScreenSetup {
    const char* name;
    std::function<void(SDL_Renderer*)> apply;
};

// Found by GoogleTest through the argument's namespace; a failure then shows the setup's name
// instead of the bytes of the struct.
void PrintTo(const ScreenSetup& s, std::ostream* os) {
    *os << s.name;
}

// Capture is already a ::testing::Test, so the parameter comes in through WithParamInterface;
// deriving from TestWithParam would bring in a second Test base.
class CaptureRestores : public Capture, public ::testing::WithParamInterface<ScreenSetup> {};

TEST_P(CaptureRestores, TheScreensTargetViewportClipScaleAndMapping) {
    GetParam().apply(sdl());
    // A mapping that is neither the identity nor the one used during the capture: a capture that
    // put back default values, or left its own, would be noticed. The state is recorded before the
    // target is created, so create() must not disturb it either.
    ours().setDesignMapping(0.5f, eng::Vec2{3.f, 4.f}, 96, 128);
    const DrawState before = stateOf(sdl(), ours());

    auto target = eng::RenderTarget::create(headless->context(), 20, 10);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->begin());
    // Inside a capture, design units are the target's pixels: scale 1, no offset, and the target's
    // own 20 x 10 as the size.
    const DrawState during = stateOf(sdl(), ours());
    EXPECT_NE(during.target, nullptr);
    EXPECT_FLOAT_EQ(during.designScale, 1.f);
    EXPECT_EQ(during.designOffset, (eng::Vec2{0.f, 0.f}));
    EXPECT_EQ(during.designW, 20);
    EXPECT_EQ(during.designH, 10);
    eng::Node root;
    root.add(std::make_unique<Box>(eng::Rect{0, 0, 20, 10}, eng::Color4B{9, 9, 9, 255}));
    target->visitTree(root);
    target->end();
    {
        SCOPED_TRACE("after end()");
        expectSame(stateOf(sdl(), ours()), before);
    }
    ASSERT_TRUE(target->readImage().has_value());
    {
        // Reading the pixels comes after end(), so end() cannot put back anything readImage()
        // changes. Hence the second comparison, apart from the first.
        SCOPED_TRACE("after readImage()");
        expectSame(stateOf(sdl(), ours()), before);
    }
}

// Each setup disturbs a different part of SDL's state. With a logical size SDL works out scale and
// viewport itself: 48 x 48 on a 96 x 128 output gives scale 2 and a 96 x 96 area in the middle,
// though the test never set either.
INSTANTIATE_TEST_SUITE_P(Screen, CaptureRestores,
                         ::testing::Values(ScreenSetup{"Plain", [](SDL_Renderer*) {}},
                                           ScreenSetup{"ViewportAndClip",
                                                       [](SDL_Renderer* r) {
                                                           SDL_Rect vp{5, 6, 50, 40};
                                                           SDL_RenderSetViewport(r, &vp);
                                                           // SDL takes the clip relative to the viewport, so
                                                           // this one starts at (6, 8) on the screen. A capture
                                                           // that restored the clip without the viewport would
                                                           // cut in the wrong place.
                                                           SDL_Rect clip{1, 2, 30, 20};
                                                           SDL_RenderSetClipRect(r, &clip);
                                                       }},
                                           ScreenSetup{"Scaled",
                                                       [](SDL_Renderer* r) {
                                                           // The scale goes first because SDL multiplies a
                                                           // viewport by the scale in force when it is set: {2,
                                                           // 3, 20, 30} becomes 40 x 60 output pixels. Put back
                                                           // in the other order, the viewport would come out
                                                           // half as large.
                                                           SDL_RenderSetScale(r, 2.f, 2.f);
                                                           SDL_Rect vp{2, 3, 20, 30};
                                                           SDL_RenderSetViewport(r, &vp);
                                                       }},
                                           ScreenSetup{"LogicalSize",
                                                       [](SDL_Renderer* r) { SDL_RenderSetLogicalSize(r, 48, 48); }}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Capture, ACaptureInsideACaptureGivesTheOuterTargetBack) {
    auto outer = eng::RenderTarget::create(headless->context(), 16, 16);
    auto inner = eng::RenderTarget::create(headless->context(), 4, 4);
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    ASSERT_TRUE(outer->begin());
    // Whoever drew into the outer target set up its own viewport, clip and scale.
    SDL_RenderSetScale(sdl(), 2.f, 2.f);
    SDL_Rect vp{1, 1, 6, 6};
    SDL_RenderSetViewport(sdl(), &vp);
    SDL_Rect clip{0, 0, 4, 5};
    SDL_RenderSetClipRect(sdl(), &clip);
    // The recorded target is the outer texture, not null, so the comparison below fails if the
    // inner capture hands drawing back to the screen.
    const DrawState inOuter = stateOf(sdl(), ours());
    ASSERT_TRUE(inner->begin());
    inner->end();
    expectSame(stateOf(sdl(), ours()), inOuter);
    // Undoes the three settings so that the strip drawn next can reach the whole 16 x 16 target. A
    // null rectangle turns clipping off and makes the viewport the full target.
    SDL_RenderSetClipRect(sdl(), nullptr);
    SDL_RenderSetViewport(sdl(), nullptr);
    SDL_RenderSetScale(sdl(), 1.f, 1.f);

    // The outer capture still draws where it should.
    eng::Node root;
    // Design y 12 to 15 of 16 are picture rows 0 to 3, so row 0 has the colour and row 4 is still
    // clear.
    root.add(std::make_unique<Box>(eng::Rect{0, 12, 16, 4}, eng::Color4B{200, 100, 50, 255}));
    outer->visitTree(root);
    outer->end();
    EXPECT_EQ(SDL_GetRenderTarget(sdl()), nullptr);
    auto image = outer->readImage();
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(at(*image, 15, 0), (Rgb{200, 100, 50}));
    EXPECT_EQ(at(*image, 15, 4), (Rgb{0, 0, 0}));
}

TEST_F(Capture, TheNextFrameStillReachesTheScreen) {
    auto scene = eng::Scene::create();
    scene->add(std::make_unique<Box>(eng::Rect{0, 0, 96, 128}, eng::Color4B{10, 200, 30, 255}));
    // The scene is moved into the engine on the next line, and the capture below needs it too: the
    // very nodes the engine shows are drawn into the target.
    eng::Scene* raw = scene.get();
    headless->runWithScene(std::move(scene));
    auto target = eng::RenderTarget::create(headless->context(), 96, 128);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->begin());
    target->visitTree(*raw);
    target->end();
    // If the target were still bound after end(), this frame would land in the texture and the
    // screen would not show the box's colour.
    headless.frames(1);
    const eng::Color4B p = headless.pixel(50, 60);
    EXPECT_EQ(p.r, 10);
    EXPECT_EQ(p.g, 200);
    EXPECT_EQ(p.b, 30);
}

TEST_F(Capture, MisuseIsLoggedAndHarmless) {
    // No width, no height, and a negative width. Each must give null and exactly one line in the
    // log, which is emptied before each try.
    for (auto [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-3, 5}}) {
        headless.logs.clear();
        EXPECT_EQ(eng::RenderTarget::create(headless->context(), w, h), nullptr);
        EXPECT_EQ(headless.logs.size(), 1u) << w << " x " << h;
    }
    auto target = eng::RenderTarget::create(headless->context(), 4, 4);
    ASSERT_NE(target, nullptr);
    eng::Node root;
    headless.logs.clear();
    target->visitTree(root); // before begin()
    EXPECT_EQ(headless.logs.size(), 1u);
    target->end(); // nothing to end
    EXPECT_EQ(SDL_GetRenderTarget(sdl()), nullptr);

    ASSERT_TRUE(target->begin());
    headless.logs.clear();
    // A second begin() without an end() is refused, and the first capture stays open: the single
    // end() below is enough to give the screen back.
    EXPECT_FALSE(target->begin());
    EXPECT_EQ(headless.logs.size(), 1u);
    target->end();
    EXPECT_EQ(SDL_GetRenderTarget(sdl()), nullptr);
}

// A target belongs to the renderer of the view it was made with; a new view
// means a new renderer, and the old target must say so instead of drawing
// into (or freeing a texture of) a renderer that is gone.
TEST_F(Capture, TargetOfAReplacedViewKnowsItsRendererIsGone) {
    auto target = eng::RenderTarget::create(headless->context(), 4, 4);
    ASSERT_NE(target, nullptr);
    headless->setView(eng::View::createHeadless(96, 128));
    // Drops whatever changing the view logged, so that the two lines counted below are one from
    // begin() and one from readImage().
    headless.logs.clear();
    EXPECT_FALSE(target->begin());
    EXPECT_FALSE(target->readImage().has_value());
    ASSERT_EQ(headless.logs.size(), 2u);
    for (const std::string& line : headless.logs) {
        EXPECT_NE(line.find("renderer is gone"), std::string::npos) << line;
    }
    target.reset(); // must not free a texture through the old renderer (ASan would see it)

    auto fresh = eng::RenderTarget::create(headless->context(), 4, 4);
    ASSERT_NE(fresh, nullptr) << "the context follows the engine to its new view";
    EXPECT_TRUE(fresh->begin());
    fresh->end();
}

TEST_F(Capture, DestroyingATargetWhileDrawingGivesTheScreenBack) {
    const DrawState before = stateOf(sdl(), ours());
    {
        auto target = eng::RenderTarget::create(headless->context(), 4, 4);
        ASSERT_NE(target, nullptr);
        // end() is never called. The target goes away at the closing brace with its capture still
        // open, and its destructor has to put the screen's state back.
        ASSERT_TRUE(target->begin());
    }
    expectSame(stateOf(sdl(), ours()), before);
}

// --- PNG --------------------------------------------------------------------------

// Decodes PNG bytes with SDL_image: the reference reader, not ours.
struct Decoded {
    // Bytes that do not decode leave the sizes at 0, so a bad file fails the caller's checks on
    // width and height.
    int w = 0, h = 0, bytesPerPixel = 0;
    Uint32 alphaMask = 0;
    std::vector<std::uint8_t> rgb;
};

Decoded decode(const void* data, std::size_t size) {
    Decoded d;
    // The last argument has SDL_image close the stream whether loading works or not. The stream
    // reads `data` in place, so the bytes must stay alive until the call returns.
    SDL_Surface* s = IMG_Load_RW(SDL_RWFromConstMem(data, static_cast<int>(size)), 1);
    if (s == nullptr) {
        return d;
    }
    d.w = s->w;
    d.h = s->h;
    // The format is noted before the conversion. RGB24 has three bytes and no alpha whatever the
    // file held, so reading it afterwards would hide an alpha channel.
    d.bytesPerPixel = s->format->BytesPerPixel;
    d.alphaMask = s->format->Amask;
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB24, 0);
    for (int y = 0; rgb != nullptr && y < rgb->h; ++y) {
        // SDL may pad rows: at 17 pixels a row has 51 bytes and a pitch of 52. Copying row by row
        // leaves the padding out, so the result lines up with eng::Image. If the conversion
        // failed, the loop is skipped and freeing null does nothing.
        const auto* row = static_cast<const std::uint8_t*>(rgb->pixels) + y * rgb->pitch;
        d.rgb.insert(d.rgb.end(), row, row + rgb->w * 3);
    }
    SDL_FreeSurface(rgb);
    SDL_FreeSurface(s);
    return d;
}

TEST(Png, EncodesRgbWithoutAlphaThatDecodesToTheSamePixels) {
    for (auto [w, h] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{17, 5}, std::pair{64, 48}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        // Each size gets a seed of its own, for example 3 * 31 + 2 = 95 for 3 x 2, and the same
        // pixels on every run.
        const eng::Image image = noise(w, h, static_cast<unsigned>(w * 31 + h));
        const std::vector<std::uint8_t> png = eng::encodePng(image);
        // 33 bytes are the 8-byte signature and the whole IHDR chunk: 4 of length, 4 of type, 13
        // of data, 4 of checksum. The check stops the test before it reads offsets up to 28 in a
        // shorter result.
        ASSERT_GT(png.size(), 33u);
        // IHDR: bit depth 8, colour type 2 (RGB, no alpha), not interlaced.
        EXPECT_EQ(std::memcmp(png.data() + 12, "IHDR", 4), 0);
        // The chunk's data starts at byte 16 with four bytes each of width and height, which puts
        // the bit depth at 24, the colour type at 25 and the interlace method at 28.
        EXPECT_EQ(png[24], 8);
        EXPECT_EQ(png[25], 2);
        EXPECT_EQ(png[28], 0);
        const Decoded d = decode(png.data(), png.size());
        EXPECT_EQ(d.w, w);
        EXPECT_EQ(d.h, h);
        EXPECT_EQ(d.bytesPerPixel, 3);
        EXPECT_EQ(d.alphaMask, 0u);
        EXPECT_EQ(d.rgb, image.rgb);
    }
}

TEST(Png, RefusesImagesWithoutPixels) {
    std::vector<std::string> logs;
    eng::setLogSink([&](const std::string& l) { logs.push_back(l); });
    // No width, no height, and a 2 x 2 picture with 11 bytes where 12 are needed.
    const eng::Image bad[] = {{0, 4, {}}, {4, 0, {}}, {2, 2, std::vector<std::uint8_t>(11)}};
    testkit::TempDir dir;
    for (const eng::Image& image : bad) {
        EXPECT_TRUE(eng::encodePng(image).empty());
        std::string error;
        EXPECT_FALSE(eng::savePng(image, dir.path() + "/bad.png", &error));
        EXPECT_NE(error.find("bad.png"), std::string::npos);
    }
    eng::setLogSink({});
    // Six calls are refused but only three lines are wanted: encoding and then saving the same
    // picture must report it once, not twice.
    EXPECT_EQ(logs.size(), 3u);
    EXPECT_FALSE(fs::exists(dir.path() + "/bad.png"));
}

TEST_F(Capture, ASavedCaptureIsTheUprightPictureWithoutAlpha) {
    eng::Node root;
    // The strip is half transparent, so the test looks at alpha twice: the file must have no such
    // channel, and its pixels must equal those read from the target, already blended. Design y 20
    // to 23 of 24 are rows 0 to 3.
    root.add(std::make_unique<Box>(eng::Rect{0, 20, 32, 4}, eng::Color4B{250, 240, 10, 128}));
    auto target = eng::RenderTarget::create(headless->context(), 32, 24);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->begin());
    target->visitTree(root);
    target->end();
    auto image = target->readImage();
    ASSERT_TRUE(image.has_value());
    const std::string path = headless.writableDir() + "/Image_Save.png";
    std::string error;
    ASSERT_TRUE(eng::savePng(*image, path, &error)) << error;
    const std::vector<char> file = readFile(path);
    const Decoded d = decode(file.data(), file.size());
    EXPECT_EQ(d.w, 32);
    EXPECT_EQ(d.h, 24);
    EXPECT_EQ(d.bytesPerPixel, 3);
    EXPECT_EQ(d.alphaMask, 0u);
    ASSERT_EQ(d.rgb.size(), 32u * 24 * 3);
    EXPECT_NE(d.rgb[0], 0);     // the strip is in the first row
    EXPECT_EQ(d.rgb.back(), 0); // the bottom row is empty
    EXPECT_EQ(d.rgb, image->rgb);
    EXPECT_TRUE(leftovers(headless.writableDir()).empty());
}

TEST(Png, SavingOverAFileReplacesItCompletely) {
    testkit::TempDir dir;
    const std::string path = dir.path() + "/Image_Save.png";
    writeFile(path, std::vector<char>(300000, 'x')); // longer than the new picture
    const eng::Image first = noise(20, 10, 1);
    ASSERT_TRUE(eng::savePng(first, path));
    // Comparing with a separate encoding needs encodePng to give the same bytes for the same
    // picture. It also catches a tail of the old 300000 bytes, which many PNG readers would pass
    // over after the end of the image.
    const std::vector<std::uint8_t> expected = eng::encodePng(first);
    std::vector<char> onDisk = readFile(path);
    EXPECT_EQ(std::vector<std::uint8_t>(onDisk.begin(), onDisk.end()), expected);

    // This time the file replaced is a real PNG of another size, so pixels or dimensions left from
    // the first picture would show.
    const eng::Image second = noise(7, 9, 2);
    ASSERT_TRUE(eng::savePng(second, path));
    onDisk = readFile(path);
    const Decoded d = decode(onDisk.data(), onDisk.size());
    EXPECT_EQ(d.w, 7);
    EXPECT_EQ(d.rgb, second.rgb);
    EXPECT_TRUE(leftovers(dir.path()).empty());
}

// A save that cannot happen: where it goes, and what errno explains it.
struct Unwritable {
    const char* name;
    // Prepares the directory; returns the path to save to, or "" to skip
    // (with the reason in *skip).
    std::function<std::string(const std::string& dir, std::string* skip)> prepare;
    // The text strerror gives for this number must appear in the error message.
    int expectedErrno;
    // Null when there is no earlier file to keep, as with the missing directory.
    const char* earlier;      // a file (under the directory) that must stay as it was
    int side = 200;           // large pictures need many writes, small ones one
    rlim_t fileSizeLimit = 0; // saved in a child whose files cannot grow past this (0: here)
};

const std::vector<char> kEarlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};

// Finds out by creating a file, because permission bits do not bind root and looking at them would
// mislead. The probe is removed again, so a directory that allows it is left as it was.
bool canCreateIn(const std::string& dir) {
    const std::string probe = dir + "/probe";
    std::FILE* f = std::fopen(probe.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    std::fclose(f);
    std::remove(probe.c_str());
    return true;
}

// A full disk: the save runs in a child process whose files may not grow
// past a few bytes, so every write past them fails (EFBIG) as on a full disk.
std::string diskFull(const std::string& dir, std::string*) {
    const std::string path = dir + "/Image_Save.png";
    // Written here in the parent process, before and outside the child's size limit, so the
    // earlier file is complete when the save starts.
    writeFile(path, kEarlier);
    return path;
}

// The defaults are those of a failed save that said nothing; the reader of the child's report
// changes only what it finds there.
struct SaveOutcome {
    bool saved = false;
    std::string error;
    std::vector<std::string> logs;
};

// savePng in a forked child with RLIMIT_FSIZE at `limit` bytes; what it
// returned and logged comes back through a pipe, one item a line.
SaveOutcome saveWithFileSizeLimit(const eng::Image& image, const std::string& path, rlim_t limit) {
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        // Each process closes the end it does not use. The parent's close of the write end matters
        // most: while it stayed open, the parent's read would never see the end of the data and
        // would wait for good.
        close(fds[0]);
        signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead of killing
        rlimit lim{};
        getrlimit(RLIMIT_FSIZE, &lim);
        // Only the soft limit is lowered, in the child alone; the parent goes on writing files as
        // before.
        lim.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lim);
        std::string report;
        eng::setLogSink([&](const std::string& l) { report += "log " + l + "\n"; });
        std::string error;
        const bool saved = eng::savePng(image, path, &error);
        // The result and the error go in front of the log lines gathered so far. Each item takes
        // one line, so a message with a line break in it would lose everything after the break
        // when the parent reads it.
        report = std::string(saved ? "saved" : "failed") + "\nerror " + error + "\n" + report;
        // A write may take only part of the report, so the rest is sent again from `done`. The
        // size limit holds for files, not for the pipe, so the report gets through even with a
        // limit of 16 bytes.
        for (std::size_t done = 0; done < report.size();) {
            const ssize_t n = write(fds[1], report.data() + done, report.size() - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        // Leaves without running exit handlers or flushing the stdio buffers copied by fork(),
        // which would print the parent's pending test output a second time.
        _exit(0);
    }
    close(fds[1]);
    std::string text;
    char buffer[4096];
    // The pipe is emptied before waiting for the child. The other way round, a child with more to
    // say than the pipe holds would block in write() while the parent blocked in waitpid().
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child that crashed would report nothing, which looks like a save that returned false. The
    // exit status tells the two apart.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the saving child died: " << status;
    SaveOutcome out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // A "failed" line matches none of the branches and leaves `saved` false. The numbers below
        // are the lengths of the prefixes: 6 for "error " and 4 for "log ".
        if (line == "saved") {
            out.saved = true;
        } else if (line.rfind("error ", 0) == 0) {
            out.error = line.substr(6);
        } else if (line.rfind("log ", 0) == 0) {
            out.logs.push_back(line.substr(4));
        }
    }
    return out;
}

// The last two rows also set the picture's side and the limit. At 200 x 200 the 120000 bytes of
// noise pass 4096 part way through; at 8 x 8 the 192 bytes of pixels make a small file, yet one
// longer than 16 bytes.
const Unwritable kUnwritable[] = {
    {"MissingDirectory", [](const std::string& dir, std::string*) { return dir + "/no/such/Image_Save.png"; }, ENOENT,
     nullptr},
    {"ParentIsAFile",
     [](const std::string& dir, std::string*) {
         // The path runs through an ordinary file as if it were a directory, which the system
         // answers with ENOTDIR rather than ENOENT.
         writeFile(dir + "/plain", kEarlier);
         return dir + "/plain/Image_Save.png";
     },
     ENOTDIR, "plain"},
    {"TargetIsADirectory",
     [](const std::string& dir, std::string*) {
         fs::create_directory(dir + "/Image_Save.png");
         // The file inside keeps the directory from being empty and gives the test something to
         // compare after the save has failed.
         writeFile(dir + "/Image_Save.png/inside", kEarlier);
         return dir + "/Image_Save.png";
     },
     EISDIR, "Image_Save.png/inside"},
    {"ReadOnlyDirectory",
     [](const std::string& dir, std::string* skip) {
         const std::string ro = dir + "/ro";
         fs::create_directory(ro);
         writeFile(ro + "/Image_Save.png", kEarlier);
         // Takes away the right to create names in the directory; the earlier file keeps its own
         // write permission. A save that wrote straight into that file would succeed here and fail
         // the test.
         chmod(ro.c_str(), 0555);
         if (canCreateIn(ro)) {
             *skip = "permissions do not stop this user (root) from writing";
             return std::string();
         }
         return ro + "/Image_Save.png";
     },
     EACCES, "ro/Image_Save.png"},
    {"DiskFull", diskFull, EFBIG, "Image_Save.png", 200, 4096},
    {"DiskFullSmallPicture", diskFull, EFBIG, "Image_Save.png", 8, 16},
};

// Keeps GoogleTest from printing the struct's raw bytes, as for ScreenSetup.
void PrintTo(const Unwritable& u, std::ostream* os) {
    *os << u.name;
}

class PngSaveFails : public ::testing::TestWithParam<Unwritable> {};

TEST_P(PngSaveFails, ReturnsFalseNamesThePathAndLeavesTheEarlierFile) {
    testkit::TempDir dir;
    std::string skip;
    const std::string path = GetParam().prepare(dir.path(), &skip);
    if (path.empty()) {
        GTEST_SKIP() << skip;
    }
    const eng::Image image = noise(GetParam().side, GetParam().side, 3);
    SaveOutcome outcome;
    // A limit means a child process, since lowering it here would also bind every later test. Both
    // ways fill the same `outcome`, so the checks below serve both.
    if (GetParam().fileSizeLimit != 0) {
        outcome = saveWithFileSizeLimit(image, path, GetParam().fileSizeLimit);
    } else {
        eng::setLogSink([&](const std::string& l) { outcome.logs.push_back(l); });
        outcome.saved = eng::savePng(image, path, &outcome.error);
        eng::setLogSink({});
    }
    const bool saved = outcome.saved;
    const std::string& error = outcome.error;
    const std::vector<std::string>& logs = outcome.logs;

    EXPECT_FALSE(saved);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(std::strerror(GetParam().expectedErrno)), std::string::npos) << error;
    // ASSERT, because the next line reads logs[0].
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find(path), std::string::npos) << logs[0];
    if (GetParam().earlier != nullptr) {
        EXPECT_EQ(readFile(dir.path() + "/" + GetParam().earlier), kEarlier);
    }
    // Searches beside the target as well as at the top of the test's directory, since `leftovers`
    // does not go into subdirectories. For the missing directory the parent does not exist and the
    // list is simply empty.
    const std::string parent = fs::path(path).parent_path().string();
    EXPECT_TRUE(leftovers(parent).empty());
    EXPECT_TRUE(leftovers(dir.path()).empty());
    std::error_code ec;
    fs::permissions(parent, fs::perms::owner_all, fs::perm_options::add, ec); // so the directory can go
}

INSTANTIATE_TEST_SUITE_P(Where, PngSaveFails, ::testing::ValuesIn(kUnwritable),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
