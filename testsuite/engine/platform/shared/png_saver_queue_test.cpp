// Photos saved through the savers: at once on the desktop; through an
// encoder elsewhere, written only in the frame after the PNG came back (its
// callers told in the frame after that), one
// picture encoded at a time, the newest waiting, every caller told in order,
// and a failure telling the caller no with the earlier file left whole.
#include "engine/png_saver_queue.hpp"

#include "engine/log.hpp"
#include "engine/renderer.hpp"
#include "support/headless.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A w x h picture of one grey.
eng::Image grey(int w, int h, std::uint8_t value) {
    eng::Image image;
    image.width = w;
    image.height = h;
    image.rgb.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3, value);
    return image;
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The encoder elsewhere: keeps what it was handed, answers when told.
struct Elsewhere {
    bool takes = true;
    std::vector<std::pair<unsigned, eng::Image>> handed;
    std::vector<unsigned> gathered; // what each hand-over said the encoder holds
    int readied = 0;                // times the encoder was readied
    eng::QueuedPngSaver saver{[this](unsigned ticket, const eng::Image& image, unsigned rows) {
                                  if (takes) {
                                      handed.emplace_back(ticket, image);
                                      gathered.push_back(rows);
                                  }
                                  return takes;
                              },
                              [this] { ++readied; }};
    // The last picture handed, encoded as the encoder would.
    void answer() { saver.encoded(handed.back().first, eng::encodePng(handed.back().second)); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            saver.pump();
        }
    }
};

class PngSavers : public testing::Test {
protected:
    void SetUp() override {
        listen();
        path = dir.path() + "/Image_Save.png";
    }
    // The log into `logs` (a headless engine takes it while it lives).
    void listen() {
        eng::setLogSink([this](const std::string& line) { logs.push_back(line); });
    }
    void TearDown() override { eng::setLogSink(nullptr); }

    // Whether the folder holds the photo and nothing else (no temporary file).
    bool onlyThePhoto() const {
        int n = 0;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            n += e.path().filename() == "Image_Save.png" ? 1 : 100;
        }
        return n == 1;
    }

    testkit::TempDir dir;
    std::string path;
    std::vector<std::string> logs;
    std::vector<std::string> told; // what each caller heard, in order
    eng::PngSaver::Done tell(const std::string& who) {
        return [this, who](bool saved) { told.push_back(who + (saved ? " saved" : " failed")); };
    }
};

TEST_F(PngSavers, TheImmediateSaverWritesAndTellsWithinTheCall) {
    auto saver = eng::makeImmediatePngSaver();
    saver->save(grey(8, 6, 10), path, tell("photo"));
    EXPECT_EQ(told, std::vector<std::string>{"photo saved"});
    EXPECT_EQ(readFile(path), eng::encodePng(grey(8, 6, 10)));
    EXPECT_EQ(saver->pending(), 0u);

    // A path it cannot write: told no, the earlier file untouched.
    const std::string folder = dir.path() + "/a-folder";
    fs::create_directory(folder);
    saver->save(grey(8, 6, 20), folder, tell("into a folder"));
    EXPECT_EQ(told.back(), "into a folder failed");
    EXPECT_EQ(logs.size(), 1u);
    EXPECT_EQ(readFile(path), eng::encodePng(grey(8, 6, 10)));
}

// The frame after the PNG came back checks it and clears stale temporary
// files, the next writes it under a temporary name, the next renames it
// into place, and the one after that tells the caller.
TEST_F(PngSavers, ThePngIsWrittenInTheFrameAfterItArrivesPutInPlaceAndTheCallerToldAfter) {
    Elsewhere e;
    e.saver.save(grey(8, 6, 10), path, tell("photo"));
    ASSERT_EQ(e.handed.size(), 1u);
    EXPECT_EQ(e.handed[0].second.rgb, grey(8, 6, 10).rgb);
    e.saver.pump();
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(e.saver.pending(), 1u);

    // Left by a save killed before its rename, long ago.
    const std::string stale = path + ".tmp-killedEarlier";
    std::ofstream(stale) << "half a PNG";
    fs::last_write_time(stale, fs::last_write_time(stale) - std::chrono::hours(1));
    e.answer();
    EXPECT_TRUE(told.empty()) << "told between frames";
    EXPECT_FALSE(fs::exists(path)) << "written between frames";
    e.saver.pump();
    EXPECT_FALSE(fs::exists(stale)) << "the stale file kept";
    EXPECT_TRUE(fs::is_empty(dir.path())) << "written in the frame that checked it";
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("interrupted save"), std::string::npos) << logs[0];
    logs.clear();
    e.saver.pump();
    EXPECT_FALSE(fs::exists(path)) << "in place in the frame that wrote it";
    std::vector<fs::path> written;
    for (const auto& f : fs::directory_iterator(dir.path())) {
        written.push_back(f.path());
    }
    ASSERT_EQ(written.size(), 1u) << "the PNG under a temporary name";
    EXPECT_EQ(readFile(written[0].string()), eng::encodePng(grey(8, 6, 10)));
    EXPECT_EQ(e.saver.pending(), 1u);
    e.saver.pump();
    EXPECT_EQ(readFile(path), eng::encodePng(grey(8, 6, 10)));
    EXPECT_TRUE(onlyThePhoto()) << "renamed, not copied";
    EXPECT_TRUE(told.empty()) << "told in the frame that put the file in place";
    EXPECT_EQ(e.saver.pending(), 1u);
    e.saver.pump();
    EXPECT_EQ(told, std::vector<std::string>{"photo saved"});
    EXPECT_TRUE(onlyThePhoto());
    EXPECT_EQ(e.saver.pending(), 0u);
    EXPECT_TRUE(logs.empty());
}

// Taps while one is made: the newest waits (replacing an older waiting
// one), and every caller hears, in tap order, of a file at least as new.
TEST_F(PngSavers, TapsWhileOneIsMadeWaitForItNewestPictureWins) {
    Elsewhere e;
    e.saver.save(grey(4, 4, 1), path, tell("first"));
    e.saver.save(grey(4, 4, 2), path, tell("second"));
    e.saver.save(grey(4, 4, 3), path, tell("third"));
    ASSERT_EQ(e.handed.size(), 1u) << "one picture encoded at a time";
    EXPECT_EQ(e.saver.pending(), 3u);

    e.answer();
    e.frames(4);
    EXPECT_EQ(told, std::vector<std::string>{"first saved"});
    EXPECT_EQ(readFile(path), eng::encodePng(grey(4, 4, 1)));
    EXPECT_EQ(e.handed.size(), 1u) << "handed over in the frame the callers were told";
    e.saver.pump();
    ASSERT_EQ(e.handed.size(), 2u) << "the waiting picture goes once the first is done";
    EXPECT_EQ(e.handed[1].second.rgb, grey(4, 4, 3).rgb) << "the newest picture, not the one it replaced";

    e.answer();
    e.frames(4);
    EXPECT_EQ(told, (std::vector<std::string>{"first saved", "second saved", "third saved"}));
    EXPECT_EQ(readFile(path), eng::encodePng(grey(4, 4, 3)));
    EXPECT_EQ(e.saver.pending(), 0u);
    EXPECT_TRUE(onlyThePhoto());
}

// What can come back wrong: the caller is told no in one line naming the
// file, the earlier photo stays whole, and the next photo goes on.
struct WrongAnswer {
    const char* name;
    std::function<void(Elsewhere&)> answer;
    const char* says;
};
void PrintTo(const WrongAnswer& w, std::ostream* os) {
    *os << w.name;
}

class WrongAnswers : public PngSavers, public testing::WithParamInterface<WrongAnswer> {};

TEST_P(WrongAnswers, TellNoAndKeepTheEarlierPhoto) {
    eng::makeImmediatePngSaver()->save(grey(8, 6, 10), path, nullptr);
    const Bytes earlier = readFile(path);
    Elsewhere e;
    e.saver.save(grey(8, 6, 99), path, tell("photo"));
    GetParam().answer(e);
    e.frames(2);
    EXPECT_EQ(told, std::vector<std::string>{"photo failed"});
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find(path), std::string::npos) << logs[0];
    EXPECT_NE(logs[0].find(GetParam().says), std::string::npos) << logs[0];
    EXPECT_EQ(readFile(path), earlier);
    EXPECT_TRUE(onlyThePhoto());

    // The encoder is still used for the next one.
    e.saver.save(grey(8, 6, 50), path, tell("next"));
    ASSERT_EQ(e.handed.size(), 2u);
    e.answer();
    e.frames(5);
    EXPECT_EQ(told.back(), "next saved");
    EXPECT_EQ(readFile(path), eng::encodePng(grey(8, 6, 50)));
}

Bytes pngOf(int w, int h) {
    return eng::encodePng(grey(w, h, 7));
}

const WrongAnswer kWrong[] = {
    {"EncoderFailed", [](Elsewhere& e) { e.saver.encoded(e.handed.back().first, {}, "out of luck"); }, "out of luck"},
    {"NotAPng", [](Elsewhere& e) { e.saver.encoded(e.handed.back().first, Bytes(200, 'x')); }, "not a PNG"},
    {"CutShort",
     [](Elsewhere& e) {
         Bytes png = pngOf(8, 6);
         png.resize(png.size() - 6);
         e.saver.encoded(e.handed.back().first, png);
     },
     "ends early"},
    {"JustTheHeader",
     [](Elsewhere& e) {
         Bytes png = pngOf(8, 6);
         png.resize(20);
         e.saver.encoded(e.handed.back().first, png);
     },
     "not a PNG"},
    {"OtherSize", [](Elsewhere& e) { e.saver.encoded(e.handed.back().first, pngOf(6, 8)); }, "6x8, not 8x6"},
};
INSTANTIATE_TEST_SUITE_P(Answers, WrongAnswers, testing::ValuesIn(kWrong),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(PngSavers, AnAnswerForAnotherPhotoIsIgnored) {
    Elsewhere e;
    e.saver.save(grey(4, 4, 1), path, tell("photo"));
    e.saver.encoded(e.handed.back().first + 1, pngOf(4, 4));
    e.saver.pump();
    EXPECT_TRUE(told.empty());
    e.answer();
    e.answer(); // twice: the first answer counts
    e.frames(4);
    EXPECT_EQ(told, std::vector<std::string>{"photo saved"});
}

// No encoder after all: the photo is made on this thread (today's way) with
// one line, and so is every later photo, without asking the encoder again.
TEST_F(PngSavers, WithoutTheEncoderPhotosAreMadeHere) {
    {
        SCOPED_TRACE("the encoder says it cannot");
        Elsewhere e;
        e.saver.save(grey(4, 4, 1), path, tell("first"));
        e.saver.save(grey(4, 4, 2), path, tell("second"));
        e.saver.cannotEncode(e.handed.back().first, "no canvas there");
        e.frames(3);
        EXPECT_EQ(told, (std::vector<std::string>{"first saved", "second saved"}));
        EXPECT_EQ(readFile(path), eng::encodePng(grey(4, 4, 2)));
        e.saver.save(grey(4, 4, 3), path, tell("third"));
        EXPECT_EQ(told.back(), "third saved") << "at once";
        EXPECT_EQ(e.handed.size(), 1u);
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_NE(logs[0].find("no canvas there"), std::string::npos) << logs[0];
    }
    told.clear();
    logs.clear();
    {
        SCOPED_TRACE("the encoder does not take the picture");
        Elsewhere e;
        e.takes = false;
        e.saver.save(grey(4, 4, 4), path, tell("photo"));
        EXPECT_EQ(told, std::vector<std::string>{"photo saved"}) << "within the call";
        EXPECT_EQ(readFile(path), eng::encodePng(grey(4, 4, 4)));
        EXPECT_EQ(logs.size(), 1u);
    }
    told.clear();
    logs.clear();
    {
        SCOPED_TRACE("the page says there is no encoder before any photo");
        Elsewhere e;
        e.saver.noEncoder("no OffscreenCanvas");
        e.saver.noEncoder("no OffscreenCanvas"); // said once
        e.saver.save(grey(4, 4, 5), path, tell("photo"));
        EXPECT_EQ(told, std::vector<std::string>{"photo saved"}) << "within the call";
        EXPECT_TRUE(e.handed.empty()) << "the encoder is not asked";
        EXPECT_EQ(readFile(path), eng::encodePng(grey(4, 4, 5)));
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_NE(logs[0].find("no OffscreenCanvas"), std::string::npos) << logs[0];
    }
}

TEST_F(PngSavers, PhotosStillBeingMadeAtTheEndAreDroppedWithOneLine) {
    {
        Elsewhere e;
        e.saver.save(grey(4, 4, 1), path, tell("first"));
        e.saver.save(grey(4, 4, 2), path, tell("second"));
    }
    EXPECT_TRUE(told.empty());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("2 photos"), std::string::npos) << logs[0];
    EXPECT_FALSE(fs::exists(path));

    // Ended between writing a PNG and renaming it: no temporary file stays.
    logs.clear();
    {
        Elsewhere e;
        e.saver.save(grey(4, 4, 3), path, tell("third"));
        e.answer();
        e.frames(2);
        EXPECT_FALSE(fs::is_empty(dir.path())) << "the PNG written under a temporary name";
    }
    EXPECT_TRUE(told.empty());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].find("1 photo "), std::string::npos) << logs[0];
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// A node that fills its box with one colour.
class Fill : public eng::Node {
public:
    Fill(eng::Size size, eng::Color4B color) : color_(color) {
        setAnchorPoint({0.f, 0.f});
        setContentSize(size);
    }
    void draw(eng::Renderer& renderer, const eng::Transform& world, std::uint8_t) override {
        const eng::Size s = contentSize();
        renderer.fillRect(world.applyRect(eng::Rect{0, 0, s.width, s.height}), color_);
    }

private:
    eng::Color4B color_;
};

// Three bands of rows in `red`, the bottom four rows blue, drawn into a
// target in this frame.
constexpr int kBandedRows = 2 * eng::QueuedPngSaver::kRowsPerFrame + 10;
std::unique_ptr<eng::RenderTarget> drawnBands(testkit::HeadlessEngine& headless, std::uint8_t red) {
    auto target = eng::RenderTarget::create(headless->context(), 16, kBandedRows);
    Fill all({16.f, float(kBandedRows)}, {red, 40, 10, 255});
    all.addChild(std::make_unique<Fill>(eng::Size{16.f, 4.f}, eng::Color4B{0, 0, 250, 255})); // the bottom rows
    target->setPosition(8.f, kBandedRows / 2.f);
    EXPECT_TRUE(target->begin());
    target->visitTree(all);
    target->end();
    return target;
}

// A target drawn in this frame is read a few frames later (the GPU has
// drawn it by then), a band of rows a frame; the immediate saver reads it at
// once. Both the same pixels, upright.
TEST_F(PngSavers, ATargetIsReadAFewFramesLaterABandAFrame) {
    constexpr int kRows = kBandedRows; // three bands
    testkit::HeadlessEngine headless{16, 12, false};
    listen();
    auto drawn = [&] { return drawnBands(headless, 200); };
    Elsewhere e;
    e.saver.pump();
    e.saver.saveTarget(drawn(), path, tell("photo"));
    for (unsigned long long frame = 0; frame < eng::QueuedPngSaver::kFramesBeforeRead + 3; ++frame) {
        e.saver.pump(); // the frame it was drawn in, those after, making room, and two bands
        ASSERT_TRUE(e.handed.empty()) << "handed on " << frame << " frames after it was drawn";
        // The encoder readied once, half-way, in a frame before any read.
        EXPECT_EQ(e.readied, frame < eng::QueuedPngSaver::kFramesBeforeRead / 2 ? 0 : 1) << "frame " << frame;
    }
    EXPECT_EQ(e.saver.pending(), 1u);
    e.saver.pump(); // the last band
    EXPECT_TRUE(e.handed.empty()) << "handed over in the frame of the last band";
    e.saver.pump(); // handed over
    ASSERT_EQ(e.handed.size(), 1u);
    EXPECT_EQ(e.gathered, std::vector<unsigned>{0}) << "no encoder gathered its rows";
    const eng::Image& image = e.handed[0].second;
    ASSERT_EQ(image.width, 16);
    ASSERT_EQ(image.rgb.size(), 16u * kRows * 3u);
    const std::size_t lastRow = 16u * (kRows - 1) * 3u;
    EXPECT_EQ((std::vector<int>{image.rgb[0], image.rgb[1], image.rgb[2]}), (std::vector<int>{200, 40, 10}));
    EXPECT_EQ((std::vector<int>{image.rgb[lastRow], image.rgb[lastRow + 1], image.rgb[lastRow + 2]}),
              (std::vector<int>{0, 0, 250}));
    e.answer();
    e.frames(4);
    EXPECT_EQ(told, std::vector<std::string>{"photo saved"});
    const Bytes elsewhere = readFile(path);

    auto now = eng::makeImmediatePngSaver();
    now->saveTarget(drawn(), path, tell("at once"));
    EXPECT_EQ(told.back(), "at once saved");
    EXPECT_EQ(readFile(path), elsewhere);
    EXPECT_TRUE(logs.empty());
}

// An encoder that gathers the rows as they are read (the page): each band
// reaches it once, in order, as the GPU gives it (R, G, B, A), the hand-over
// names the picture whose rows it holds and carries no pixels of its own,
// and a picture taken again while another is encoded, replacing the waiting
// one, is handed over under its own name, the rows of the one it replaced
// let go.
struct Gathering {
    struct Band {
        unsigned picture;
        int firstRow, rows;
        int frame;
    };
    bool refuseGathered = false; // the hand-over of gathered rows fails
    int loseAt = -1;             // the band starting at this row is lost
    int slowAt = -1;             // the band starting at this row takes long (a busy GPU)
    int frame = 0;
    std::vector<Band> bands;
    std::map<unsigned, Bytes> held; // each picture's rows as they came
    std::vector<unsigned> started, dropped;
    std::vector<std::pair<unsigned, eng::Image>> handed;
    std::vector<unsigned> names;
    eng::QueuedPngSaver saver{
        [this](unsigned ticket, const eng::Image& image, unsigned gathered) {
            if (gathered != 0 && refuseGathered) {
                return false;
            }
            handed.emplace_back(ticket, image);
            names.push_back(gathered);
            return true;
        },
        {},
        eng::QueuedPngSaver::Gather{[this](unsigned picture, int width, int height) {
                                        EXPECT_EQ(width, 16);
                                        EXPECT_EQ(height, kBandedRows);
                                        started.push_back(picture);
                                        held[picture].clear();
                                        return true;
                                    },
                                    [this](unsigned picture, int firstRow, int rows, const std::uint8_t* rgba) {
                                        bands.push_back({picture, firstRow, rows, frame});
                                        if (firstRow == slowAt) {
                                            std::this_thread::sleep_for(std::chrono::milliseconds(
                                                static_cast<int>(eng::QueuedPngSaver::kSlowBandSeconds * 3000)));
                                        }
                                        if (firstRow == loseAt) {
                                            return false;
                                        }
                                        Bytes& mine = held[picture];
                                        EXPECT_EQ(mine.size(), 16u * 4u * static_cast<std::size_t>(firstRow))
                                            << "a band out of order";
                                        mine.insert(mine.end(), rgba, rgba + 16 * 4 * rows);
                                        return true;
                                    },
                                    [this](unsigned picture) { dropped.push_back(picture); }}};
    void frames(int n) {
        for (int i = 0; i < n; ++i, ++frame) {
            saver.pump();
        }
    }
    // The answer to the last picture handed, from the pixels it held.
    Bytes answer(const eng::Image& pixels) {
        Bytes png = eng::encodePng(pixels);
        saver.encoded(handed.back().first, png);
        return png;
    }
};

// A target drawn by drawnBands, as the GPU gives it.
Bytes rgbaOfBands(std::uint8_t red) {
    Bytes rgba;
    for (int y = 0; y < kBandedRows; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool bottom = y >= kBandedRows - 4;
            rgba.insert(rgba.end(), {bottom ? std::uint8_t{0} : red, std::uint8_t(bottom ? 0 : 40),
                                     std::uint8_t(bottom ? 250 : 10), 255});
        }
    }
    return rgba;
}
eng::Image rgbOf(const Bytes& rgba) {
    eng::Image image;
    image.width = 16;
    image.height = kBandedRows;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        image.rgb.insert(image.rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    }
    return image;
}

TEST_F(PngSavers, AnEncoderThatGathersTheRowsIsToldWhichPictureItHolds) {
    testkit::HeadlessEngine headless{16, 12, false};
    listen();
    Gathering g;
    // Drawn, waited for, room made, three bands, handed over.
    const int kToHandOver = static_cast<int>(eng::QueuedPngSaver::kFramesBeforeRead) + 5;

    g.saver.saveTarget(drawnBands(headless, 200), path, tell("first"));
    g.frames(kToHandOver);
    ASSERT_EQ(g.handed.size(), 1u);
    ASSERT_EQ(g.bands.size(), 3u);
    const unsigned first = g.bands[0].picture;
    EXPECT_NE(first, 0u);
    EXPECT_EQ(g.started, std::vector<unsigned>{first});
    for (std::size_t i = 0; i < g.bands.size(); ++i) {
        EXPECT_EQ(g.bands[i].picture, first);
        EXPECT_EQ(g.bands[i].firstRow, static_cast<int>(i) * eng::QueuedPngSaver::kRowsPerFrame);
    }
    EXPECT_EQ(g.names[0], first);
    EXPECT_EQ(g.held[first], rgbaOfBands(200)) << "the rows gathered are the picture, as the GPU gave them";
    EXPECT_EQ(g.handed[0].second.width, 16);
    EXPECT_EQ(g.handed[0].second.height, kBandedRows);
    EXPECT_TRUE(g.handed[0].second.rgb.empty()) << "the picture copied again at the hand-over";

    // Two more taps while the first is encoded: the third replaces the second.
    g.saver.saveTarget(drawnBands(headless, 120), path, tell("second"));
    g.saver.saveTarget(drawnBands(headless, 60), path, tell("third"));
    g.frames(2 * kToHandOver);
    ASSERT_EQ(g.handed.size(), 1u) << "one picture encoded at a time";
    ASSERT_EQ(g.bands.size(), 9u);
    const unsigned second = g.bands[3].picture;
    const unsigned third = g.bands.back().picture;
    EXPECT_NE(third, second) << "each picture read under a name of its own";
    EXPECT_EQ(g.dropped, std::vector<unsigned>{second}) << "the replaced picture's rows kept";
    g.answer(rgbOf(g.held[first]));
    g.frames(5); // checked, written, put in place, told, the next handed over
    ASSERT_EQ(g.handed.size(), 2u);
    EXPECT_EQ(g.names[1], third) << "named as the picture it is, not the one it replaced";
    EXPECT_EQ(g.held[third], rgbaOfBands(60)) << "the newest picture";
    const Bytes newest = g.answer(rgbOf(g.held[third]));
    g.frames(4);
    EXPECT_EQ(readFile(path), newest);

    // A picture given whole never went through the rows: nothing to name.
    g.saver.save(grey(4, 4, 9), path, tell("whole"));
    ASSERT_EQ(g.handed.size(), 3u);
    EXPECT_EQ(g.names[2], 0u);
    EXPECT_EQ(g.handed[2].second.rgb, grey(4, 4, 9).rgb);
    EXPECT_EQ(told, (std::vector<std::string>{"first saved", "second saved", "third saved"}));
    EXPECT_TRUE(logs.empty());
}

// While the first photo waits to be read, its file steps are rehearsed on a
// scratch file (a browser runs its file system's code slowly the first
// time), each in a frame of its own, before the encoder is readied; the
// folder is left as it was, with nothing logged, and later photos rehearse
// no more. A target it cannot write is said once, by the save itself.
TEST_F(PngSavers, TheFirstPhotoRehearsesItsFileStepsWhileItWaits) {
    testkit::HeadlessEngine headless{16, 12, false};
    listen();
    const std::string folder = dir.path() + "/a-folder";
    fs::create_directory(folder); // where the photo cannot go
    auto scratchFiles = [&] {
        int n = 0;
        for (const auto& f : fs::directory_iterator(dir.path())) {
            n += f.path().filename().string().find(".tmp-") != std::string::npos ? 1 : 0;
        }
        return n;
    };
    Elsewhere e;
    constexpr int kHalfWait = static_cast<int>(eng::QueuedPngSaver::kFramesBeforeRead / 2);
    for (const std::string& target : {folder, path}) {
        SCOPED_TRACE(target);
        e.saver.saveTarget(drawnBands(headless, 200), target, tell("photo"));
        const int readied = e.readied;
        std::vector<int> steps, withScratch;
        for (int frame = 0; frame < kHalfWait; ++frame) {
            if (e.saver.pump()) {
                steps.push_back(frame);
            }
            if (scratchFiles() > 0) {
                withScratch.push_back(frame);
            }
        }
        EXPECT_EQ(e.readied, readied) << "readied before the rehearsal was over";
        EXPECT_TRUE(logs.empty()) << logs.front();
        if (target == folder) {
            // The drawing's frame, one more, then looked at, cleared, made,
            // written, renamed, removed.
            EXPECT_EQ(steps, (std::vector<int>{2, 3, 4, 5, 6, 7}));
            EXPECT_EQ(withScratch, (std::vector<int>{4, 5, 6}));
        } else {
            EXPECT_TRUE(steps.empty()) << "rehearsed again, frame " << steps.front();
            EXPECT_TRUE(withScratch.empty());
        }
        e.frames(kHalfWait + 8); // readied, read, handed over
        ASSERT_FALSE(e.handed.empty());
        e.answer();
        e.frames(5);
        if (target == folder) {
            EXPECT_EQ(told, std::vector<std::string>{"photo failed"});
            ASSERT_EQ(logs.size(), 1u);
            EXPECT_NE(logs[0].find("it is a folder"), std::string::npos) << logs[0];
            logs.clear();
        } else {
            EXPECT_EQ(told.back(), "photo saved");
            EXPECT_TRUE(logs.empty()) << logs.front();
        }
        EXPECT_EQ(scratchFiles(), 0);
    }
    std::vector<std::string> left;
    for (const auto& f : fs::directory_iterator(dir.path())) {
        left.push_back(f.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Image_Save.png", "a-folder"}));
}

// The frame that draws a photo spends its time on that: no band of an
// earlier photo is read in it, nor any other step.
TEST_F(PngSavers, TheFrameThatTakesAPhotoDoesNothingElseForPhotos) {
    testkit::HeadlessEngine headless{16, 12, false};
    listen();
    Gathering g;
    const int firstBand = static_cast<int>(eng::QueuedPngSaver::kFramesBeforeRead) + 1; // after the room's frame
    const std::vector<int> takes{0, firstBand, firstBand + 2};
    for (int f = 0; f < 3 * static_cast<int>(eng::QueuedPngSaver::kFramesBeforeRead); ++f) {
        if (std::find(takes.begin(), takes.end(), f) != takes.end()) {
            g.saver.saveTarget(drawnBands(headless, static_cast<std::uint8_t>(100 + f)), path, tell("photo"));
        }
        g.frames(1);
    }
    ASSERT_GE(g.bands.size(), 6u) << "the photos were read";
    for (const Gathering::Band& b : g.bands) {
        EXPECT_EQ(std::find(takes.begin(), takes.end(), b.frame), takes.end())
            << "a band read in frame " << b.frame << ", which took a photo";
    }
    // The later taps' buttons pop too: the first band waits past the last.
    EXPECT_EQ(g.bands[0].frame, takes.back() + static_cast<int>(eng::QueuedPngSaver::kFramesBeforeRead));
}

// A band that waited for the GPU (the screen moves, the GPU is slow) has
// the next one wait a frame that draws nothing new; a quick one does not.
// The frame that makes room, before the first band, draws nothing new too.
TEST_F(PngSavers, AfterABandThatWaitedTheNextWaitsAQuietFrame) {
    testkit::HeadlessEngine headless{16, 12, false};
    listen();
    Gathering g;
    g.slowAt = eng::QueuedPngSaver::kRowsPerFrame; // the second band
    g.saver.saveTarget(drawnBands(headless, 200), path, tell("photo"));
    std::vector<int> quiet;
    for (int f = 0; f < 2 * static_cast<int>(eng::QueuedPngSaver::kFramesBeforeRead); ++f) {
        g.frames(1);
        if (g.saver.takeQuietFrame()) {
            quiet.push_back(g.frame - 1);
        }
        EXPECT_FALSE(g.saver.takeQuietFrame()) << "asked once, a frame stays quiet no longer";
    }
    ASSERT_EQ(g.bands.size(), 3u);
    EXPECT_EQ(g.bands[1].frame, g.bands[0].frame + 1) << "a quick band kept the next waiting";
    // The frame that made room for the picture, and the one after the slow band.
    EXPECT_EQ(quiet, (std::vector<int>{g.bands[0].frame - 1, g.bands[1].frame + 1}));
    EXPECT_EQ(g.bands[2].frame, g.bands[1].frame + 2) << "the band after the slow one, after the quiet frame";
    EXPECT_EQ(g.held[g.names.at(0)], rgbaOfBands(200));
}

// A second photo tapped while the first waits to be read (share after the
// camera): its button pops too, so the first picture's reads wait past it,
// whether they had begun or not.
TEST_F(PngSavers, AnotherTapPutsOffTheReadsOfThePicturesWaiting) {
    testkit::HeadlessEngine headless{16, 12, false};
    listen();
    const int wait = static_cast<int>(eng::QueuedPngSaver::kFramesBeforeRead);
    for (const int secondAt : {10, wait + 2}) {
        SCOPED_TRACE("the second tap " + std::to_string(secondAt) + " frames after the first");
        Gathering g;
        g.saver.saveTarget(drawnBands(headless, 200), path, tell("photo"));
        g.frames(secondAt);
        const std::size_t bandsBefore = g.bands.size();
        g.saver.saveTarget(drawnBands(headless, 100), path, tell("share"));
        g.frames(wait);
        EXPECT_EQ(g.bands.size(), bandsBefore) << "a band read while the second button popped";
        g.frames(2 * wait);
        ASSERT_FALSE(g.bands.empty());
        EXPECT_EQ(g.bands[bandsBefore].firstRow, bandsBefore == 0 ? 0 : eng::QueuedPngSaver::kRowsPerFrame)
            << "the reads did not go on where they were";
        EXPECT_GE(g.bands[bandsBefore].frame, secondAt + wait);
        EXPECT_EQ(g.handed.size(), 1u);
        EXPECT_EQ(g.held[g.names[0]], rgbaOfBands(200)) << "the first picture is not the one handed over";
    }
}

// Should the encoder lose the rows part way, the picture is read again here
// and handed over whole; should it refuse the gathered rows at the hand-
// over, or find it cannot encode after it took them, the pixels are read
// again from the target: the file is the picture either way.
TEST_F(PngSavers, APictureTheEncoderDidNotKeepIsReadAgainFromItsTarget) {
    testkit::HeadlessEngine headless{16, 12, false};
    listen();
    const Bytes expected = eng::encodePng(rgbOf(rgbaOfBands(200)));
    const int kToHandOver = static_cast<int>(eng::QueuedPngSaver::kFramesBeforeRead) + 5;
    {
        Gathering lost;
        lost.loseAt = eng::QueuedPngSaver::kRowsPerFrame;
        lost.saver.saveTarget(drawnBands(headless, 200), path, tell("lost"));
        lost.frames(kToHandOver + 3); // two bands, then the three read here
        ASSERT_EQ(lost.handed.size(), 1u);
        EXPECT_EQ(lost.names[0], 0u) << "handed as gathered, though the rows were lost";
        EXPECT_EQ(lost.dropped, std::vector<unsigned>{lost.started[0]});
        EXPECT_EQ(lost.handed[0].second.rgb, rgbOf(rgbaOfBands(200)).rgb);
    }
    {
        Gathering refused;
        refused.refuseGathered = true;
        refused.saver.saveTarget(drawnBands(headless, 200), path, tell("refused"));
        refused.frames(kToHandOver);
        ASSERT_EQ(refused.handed.size(), 1u);
        EXPECT_EQ(refused.names[0], 0u);
        EXPECT_EQ(refused.handed[0].second.rgb, rgbOf(rgbaOfBands(200)).rgb);
    }
    {
        fs::remove(path);
        Gathering cannot;
        cannot.saver.saveTarget(drawnBands(headless, 200), path, tell("cannot"));
        cannot.frames(kToHandOver);
        ASSERT_EQ(cannot.handed.size(), 1u);
        ASSERT_TRUE(cannot.handed[0].second.rgb.empty());
        cannot.saver.cannotEncode(cannot.handed[0].first, "no canvas in its workers");
        cannot.frames(2);
        EXPECT_EQ(readFile(path), expected);
        EXPECT_EQ(told, std::vector<std::string>{"cannot saved"});
        EXPECT_TRUE(onlyThePhoto());
    }
    // The two first savers end with their photos still being made; only the
    // third meets an encoder that cannot.
    ASSERT_EQ(logs.size(), 3u);
    EXPECT_NE(logs[0].find("still being made dropped"), std::string::npos) << logs[0];
    EXPECT_NE(logs[1].find("still being made dropped"), std::string::npos) << logs[1];
    EXPECT_NE(logs[2].find("no PNG encoder off the game thread"), std::string::npos) << logs[2];
}

// Its renderer gone before the read: the caller is told no, in one line.
TEST_F(PngSavers, ATargetWhoseRendererWentIsNotSaved) {
    Elsewhere e;
    {
        testkit::HeadlessEngine headless{16, 12, false};
        e.saver.saveTarget(eng::RenderTarget::create(headless->context(), 16, 12), path, tell("photo"));
    }
    listen();
    for (unsigned long long frame = 0; frame < eng::QueuedPngSaver::kFramesBeforeRead + 1; ++frame) {
        e.saver.pump(); // the frame it was drawn in, those after, and making room
    }
    EXPECT_TRUE(told.empty());
    e.saver.pump();
    EXPECT_EQ(told, std::vector<std::string>{"photo failed"});
    EXPECT_EQ(logs.size(), 1u);
    EXPECT_TRUE(e.handed.empty());
    EXPECT_FALSE(fs::exists(path));
}

} // namespace
