// Photo and share: the saved picture (format, size, orientation, what it
// shows), the host calls that follow it, and a picture that can't be saved.
#include "studio_test.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "engine/png_saver_queue.hpp"

namespace studiotest {
namespace {

namespace fs = std::filesystem;

struct PngHeader {
    bool ok = false;
    int width = 0, height = 0, bitDepth = 0, colorType = -1;
};

PngHeader readHeader(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 29> b{};
    PngHeader h;
    if (!in.read(reinterpret_cast<char*>(b.data()), b.size())) {
        return h;
    }
    const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!std::equal(sig, sig + 8, b.begin()) || std::string(b.begin() + 12, b.begin() + 16) != "IHDR") {
        return h;
    }
    auto be32 = [&](int at) { return (b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]; };
    h.ok = true;
    h.width = be32(16);
    h.height = be32(20);
    h.bitDepth = b[24];
    h.colorType = b[25];
    return h;
}

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// A picture decoded to 32-bit RGBA so pixels can be read the same way.
SurfacePtr load(const std::string& path) {
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (raw == nullptr) {
        return {nullptr, SDL_FreeSurface};
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    return {rgba, SDL_FreeSurface};
}

eng::Color4B at(const SDL_Surface* s, int x, int y) {
    const auto* p = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

int distance(eng::Color4B a, eng::Color4B b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// What a photo hides and brings back.
std::vector<const eng::Node*> photoControls(const DressUpScene* s) {
    return {s->homeItem, s->musicItem, s->restartItem, s->cameraButton, s->shareButton};
}

class PhotoTest : public StudioTest {
protected:
    std::string photoPath() const { return game.writableDir() + "/Image_Save.png"; }

    // Finished studio, records cleared, sparkles from the build long gone.
    void openFinished() {
        openStudio();
        finish();
        game.seconds(0.5);
        jvmtest::reset();
        game.clearRecords();
    }

    // The photo's pixel that shows a design point (photo rows top first).
    static eng::Color4B photoAt(const SDL_Surface* photo, eng::Vec2 p) {
        return at(photo, static_cast<int>(p.x), photo->h - 1 - static_cast<int>(p.y));
    }
};

struct Shot {
    Frame frame;
    int photoWidth, photoHeight;
};

void PrintTo(const Shot& s, std::ostream* os) {
    *os << frameName(s.frame);
}

class PhotoFileTest : public gametest::GameSession, public testing::WithParamInterface<Shot> {};

// An RGB PNG (no alpha) of the window in design points, written before the
// host hears of it.
TEST_P(PhotoFileTest, PhotoIsAnRgbPngOfTheWindowBeforeTheHostIsCalled) {
    const Shot shot = GetParam();
    Studio s(shot.frame.width, shot.frame.height);
    ASSERT_NE(s.open(), nullptr);
    s.finish();
    jvmtest::reset();
    s.game.clearRecords();
    const std::string path = s.game.writableDir() + "/Image_Save.png";
    ASSERT_FALSE(fs::exists(path));

    s.tapNode(s.studio->cameraButton);
    EXPECT_EQ(jvmtest::calls(), Lines{"SaveImageAndroidJNI true"});
    EXPECT_EQ(s.game.audioEvents, Lines{"playEffect Camera.mp3"});

    const PngHeader h = readHeader(path);
    ASSERT_TRUE(h.ok);
    EXPECT_EQ(h.width, shot.photoWidth);
    EXPECT_EQ(h.height, shot.photoHeight);
    EXPECT_EQ(h.bitDepth, 8);
    EXPECT_EQ(h.colorType, 2) << "truecolour without alpha";
    SurfacePtr photo = load(path);
    ASSERT_NE(photo, nullptr) << "the whole file decodes";

    // The host read the file while it was being called: it was whole then.
    const auto seen = jvmtest::lastSavedFileSize();
    EXPECT_EQ(seen, static_cast<long long>(fs::file_size(path)));

    // No temporary file is left beside it.
    int files = 0;
    for (const auto& e : fs::directory_iterator(s.game.writableDir())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

INSTANTIATE_TEST_SUITE_P(Frames, PhotoFileTest,
                         testing::Values(Shot{{768, 1024, 1.f}, 768, 1024}, Shot{{1080, 1920, 0.75f}, 576, 1024},
                                         Shot{{600, 800, 1.f}, 768, 1024}),
                         [](const auto& p) { return frameName(p.param.frame); });

// The photo shows the background and the character, upright, and none of
// the controls, which are back on screen right after.
TEST_F(PhotoTest, PhotoShowsTheCharacterAndNoControls) {
    openFinished();
    SurfacePtr bg = load(std::string(DRESSUP_RESOURCES) + "/dressup_bg.png");
    ASSERT_NE(bg, nullptr);
    ASSERT_EQ(bg->w, 768);
    ASSERT_EQ(bg->h, 1024);

    // Where each control stands, in design points.
    const std::vector<const eng::Node*> controls = photoControls(studio);
    for (const eng::Node* c : controls) {
        const eng::Vec2 p = Studio::centreOf(c);
        const eng::Vec2 v = game.toView(p);
        ASSERT_GT(distance(game.pixel(static_cast<int>(v.x), static_cast<int>(v.y)),
                           at(bg.get(), static_cast<int>(p.x), 1023 - static_cast<int>(p.y))),
                  60)
            << "the control must show on screen for this check to mean anything";
    }

    tapNode(studio->cameraButton);
    SurfacePtr photo = load(photoPath());
    ASSERT_NE(photo, nullptr);

    for (const eng::Node* c : controls) {
        SCOPED_TRACE(testing::Message() << "control at " << Studio::centreOf(c).x << "," << Studio::centreOf(c).y);
        EXPECT_TRUE(c->isVisible()) << "shown again after the photo";
        const eng::Vec2 p = Studio::centreOf(c);
        EXPECT_LT(distance(photoAt(photo.get(), p), at(bg.get(), static_cast<int>(p.x), 1023 - static_cast<int>(p.y))),
                  12);
    }

    // The character: most of the body's box differs from the bare background.
    const eng::Rect body = studio->bodySprite->boundingBox();
    ASSERT_GT(body.size.width, 20.f);
    int differing = 0, total = 0;
    // The body's box may reach past the frame's edge: sample only inside it.
    const int y0 = std::max(0, static_cast<int>(body.minY()) + 2),
              y1 = std::min(1023, static_cast<int>(body.maxY()) - 2);
    const int x0 = std::max(0, static_cast<int>(body.minX()) + 2),
              x1 = std::min(767, static_cast<int>(body.maxX()) - 2);
    for (int y = y0; y < y1; y += 8) {
        for (int x = x0; x < x1; x += 8) {
            ++total;
            differing += distance(photoAt(photo.get(), {float(x), float(y)}), at(bg.get(), x, 1023 - y)) > 30 ? 1 : 0;
        }
    }
    EXPECT_GT(differing * 5, total) << differing << " of " << total << " samples show the character";

    // Upright: the top rows match the background's top, not its bottom.
    int flippedCloser = 0;
    for (int x = 10; x < 200; x += 20) {
        const eng::Color4B top = at(photo.get(), x, 5);
        if (distance(top, at(bg.get(), x, 1018)) < distance(top, at(bg.get(), x, 5))) {
            ++flippedCloser;
        }
    }
    EXPECT_EQ(flippedCloser, 0);
}

// Two photos leave one file: the second picture.
TEST_F(PhotoTest, SecondPhotoReplacesTheFirst) {
    openFinished();
    tapNode(studio->cameraButton);
    const eng::Vec2 bodyAt = studio->bodySprite->position();
    SurfacePtr first = load(photoPath());
    ASSERT_NE(first, nullptr);

    // Change what is on screen, then take the second.
    for (eng::Sprite* s :
         {studio->bodySprite, studio->dressLayer, studio->handSprite, studio->eyeBackSprite, studio->bagLayer}) {
        s->setVisible(false);
    }
    game.seconds(0.5);
    tapNode(studio->cameraButton);
    SurfacePtr second = load(photoPath());
    ASSERT_NE(second, nullptr);
    EXPECT_GT(distance(photoAt(first.get(), bodyAt), photoAt(second.get(), bodyAt)), 30);
    EXPECT_EQ(jvmtest::calls(), (Lines{"SaveImageAndroidJNI true", "SaveImageAndroidJNI true"}));
    int files = 0;
    for (const auto& e : fs::directory_iterator(game.writableDir())) {
        EXPECT_EQ(e.path().filename(), "Image_Save.png");
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(PhotoTest, ShareWritesTheSameFileAndCallsShare) {
    openFinished();
    tapNode(studio->cameraButton);
    const auto firstTime = fs::last_write_time(photoPath());
    game.seconds(0.2);
    tapNode(studio->shareButton);
    EXPECT_EQ(jvmtest::calls(), (Lines{"SaveImageAndroidJNI true", "shareGame true"}));
    EXPECT_EQ(game.audioEvents, (Lines{"playEffect Camera.mp3", "playEffect Click_2.mp3"}));
    EXPECT_GE(fs::last_write_time(photoPath()), firstTime);
    EXPECT_EQ(jvmtest::lastSavedFileSize(), static_cast<long long>(fs::file_size(photoPath())));
    EXPECT_EQ(readHeader(photoPath()).colorType, 2);
    for (const eng::Node* c : photoControls(studio)) {
        EXPECT_TRUE(c->isVisible());
    }
}

// Where photo, share and finish meet, one touch works all three, in that
// order: the photo's picture and host call, then the share's, then the
// finish (its interstitial first).
TEST_F(PhotoTest, ATouchWherePhotoShareAndFinishMeetWorksThemInThatOrder) {
    openFinished();
    const eng::Vec2 meet = studio->cameraButton->position();
    studio->shareButton->setPosition(meet);
    studio->doneButton->setPosition(meet);
    tapNode(studio->cameraButton);
    EXPECT_EQ(jvmtest::calls(), (Lines{"SaveImageAndroidJNI true", "shareGame true", "showInterstitial"}));
    EXPECT_EQ(game.audioEvents, (Lines{"playEffect Camera.mp3", "playEffect Click_2.mp3", "playEffect Click_2.mp3"}));
}

// A photo leaves the texture cache with what the wardrobe decoded: after
// it and a restart, a whole round of the dresses (the largest category) and
// the taps on the other categories the player made before decode nothing.
TEST_F(PhotoTest, APhotoKeepsThePicturesTheWardrobeDecoded) {
    const std::vector<eng::Sprite* DressUpScene::*> others = {&DressUpScene::hairButton, &DressUpScene::topBottomButton,
                                                              &DressUpScene::capButton};
    openStudio();
    eng::TextureCache& cache = game->textures();
    auto play = [&] {
        for (int tap = 0; tap < 10; ++tap) { // every dress, and back to the first
            settlePrefetch(cache);
            tapNode(studio->dressButton);
        }
        for (auto button : others) {
            tapNode(studio->*button);
        }
        settlePrefetch(cache);
        EXPECT_EQ(studio->dressLayer->fileName(), "dressup_saree_01.png");
        EXPECT_EQ(studio->hairLayer->fileName(), "dressup_hair_02.png");
    };
    play();
    finish();
    game.seconds(0.5);
    settlePrefetch(cache);
    const std::size_t decoded = cache.decodeCount();

    tapNode(studio->cameraButton);
    ASSERT_EQ(jvmtest::calls().back(), "SaveImageAndroidJNI true");
    tapNode(studio->restartItem);
    game.seconds(1.5); // the change of scene
    studio = runningLayer<DressUpScene>(game.engine());
    ASSERT_NE(studio, nullptr);
    settlePrefetch(cache);
    EXPECT_EQ(cache.decodeCount(), decoded) << "the restart decoded pictures again";
    play();
    EXPECT_EQ(cache.decodeCount(), decoded) << "taps decoded pictures again after the photo";
}

// Sound off: no click, no shutter; the picture and the host calls all the same.
TEST_F(PhotoTest, SoundOffStillSavesAndCallsTheHost) {
    MUSIC = 0;
    openStudio();
    finish();
    tapNode(studio->cameraButton);
    tapNode(studio->shareButton);
    EXPECT_TRUE(game.audioEvents.empty());
    EXPECT_EQ(jvmtest::calls(), (Lines{"showInterstitial", "SaveImageAndroidJNI true", "shareGame true"}));
    EXPECT_TRUE(readHeader(photoPath()).ok);
}

// A writable directory that can't take the file: one log line, the controls
// back, no host call, and the game goes on.
enum class Unwritable { MissingDirectory, UnderARegularFile };
const char* nameOf(Unwritable u) {
    return u == Unwritable::MissingDirectory ? "MissingDirectory" : "UnderARegularFile";
}
void PrintTo(Unwritable u, std::ostream* os) {
    *os << nameOf(u);
}

class UnwritableTest : public PhotoTest, public testing::WithParamInterface<Unwritable> {};

TEST_P(UnwritableTest, NoHostCallAndTheGameGoesOn) {
    testkit::TempDir scratch;
    std::string dir = scratch.path() + "/no/such/dir";
    if (GetParam() == Unwritable::UnderARegularFile) {
        std::ofstream(scratch.path() + "/plain") << "not a folder";
        dir = scratch.path() + "/plain/sub";
    }
    openFinished();
    game->files().setWritableDir(dir);
    for (eng::Sprite* button : {studio->cameraButton, studio->shareButton}) {
        SCOPED_TRACE(button->fileName());
        game.clearRecords();
        tapNode(button);
        EXPECT_TRUE(jvmtest::calls().empty());
        int lines = 0;
        for (const std::string& line : game.logs) {
            lines += line.find("Image_Save.png") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(lines, 1) << "one clear line about the picture";
        for (const eng::Node* n : photoControls(studio)) {
            EXPECT_TRUE(n->isVisible());
        }
    }
    EXPECT_FALSE(fs::exists(dir));
    // Still playing: the sound item switches, frames run.
    tapNode(studio->musicItem);
    EXPECT_EQ(MUSIC, 0);
    tapNode(studio->musicItem);
    EXPECT_EQ(MUSIC, 1);
    game.seconds(0.2);
    EXPECT_EQ(runningLayer<DressUpScene>(game.engine()), studio);

    // Once the folder is usable again, photos reach the host.
    game->files().setWritableDir(game.writableDir());
    jvmtest::reset();
    tapNode(studio->cameraButton);
    EXPECT_EQ(jvmtest::calls(), Lines{"SaveImageAndroidJNI true"});
    EXPECT_TRUE(readHeader(photoPath()).ok);
}

INSTANTIATE_TEST_SUITE_P(Dirs, UnwritableTest,
                         testing::Values(Unwritable::MissingDirectory, Unwritable::UnderARegularFile),
                         [](const auto& p) { return std::string(nameOf(p.param)); });

// Where the platform makes the PNG elsewhere (the browser): the PNG is written
// whole in the frame after it came back, and the host called in the frame
// after that (each a frame's work on a slow phone).
class PhotoMadeElsewhereTest : public PhotoTest {
protected:
    struct Encoder {
        std::vector<std::pair<unsigned, eng::Image>> handed;
        eng::QueuedPngSaver* saver = nullptr;
    };

    void useEncoderElsewhere() {
        auto saver = std::make_unique<eng::QueuedPngSaver>([e = encoder](unsigned ticket, const eng::Image& image, unsigned) {
            e->handed.emplace_back(ticket, image);
            return true;
        });
        encoder->saver = saver.get();
        game->setPngSaver(std::move(saver));
    }
    // The PNG of the picture being made comes back (between frames).
    void answer() { encoder->saver->encoded(encoder->handed.back().first, eng::encodePng(encoder->handed.back().second)); }

    static std::vector<char> bytesOf(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::shared_ptr<Encoder> encoder = std::make_shared<Encoder>();
};

TEST_F(PhotoMadeElsewhereTest, TheHostHearsOnlyOnceTheFileIsWhole) {
    openFinished();
    useEncoderElsewhere();
    tapNode(studio->cameraButton);
    game.seconds(1.0);
    EXPECT_TRUE(jvmtest::calls().empty()) << "called before the PNG came back";
    EXPECT_FALSE(fs::exists(photoPath()));
    ASSERT_EQ(encoder->handed.size(), 1u);
    EXPECT_EQ(encoder->handed[0].second.width, 768);
    for (const eng::Node* c : photoControls(studio)) {
        EXPECT_TRUE(c->isVisible()) << "the controls are back while the photo is made";
    }

    answer();
    EXPECT_TRUE(jvmtest::calls().empty()) << "called between frames";
    game.frames(1);
    EXPECT_TRUE(jvmtest::calls().empty()) << "called in the frame that checked the PNG";
    EXPECT_FALSE(fs::exists(photoPath())) << "in place in the frame that checked it";
    game.frames(1);
    EXPECT_TRUE(jvmtest::calls().empty()) << "called in the frame that wrote the file";
    EXPECT_FALSE(fs::exists(photoPath())) << "in place in the frame that wrote it";
    game.frames(1);
    EXPECT_TRUE(jvmtest::calls().empty()) << "called in the frame that put the file in place";
    EXPECT_NE(load(photoPath()), nullptr) << "not in place three frames after the PNG came back";
    game.frames(1);
    EXPECT_EQ(jvmtest::calls(), Lines{"SaveImageAndroidJNI true"});
    EXPECT_EQ(jvmtest::lastSavedFileSize(), static_cast<long long>(fs::file_size(photoPath())));
    EXPECT_EQ(readHeader(photoPath()).width, 768);
    EXPECT_NE(load(photoPath()), nullptr);
}

// Share tapped while the photo is made: both reach the host, in tap order,
// each once a whole file is there; the file ends as the share's picture.
TEST_F(PhotoMadeElsewhereTest, ASecondTapWhileOneIsMadeIsHeardAfterIt) {
    openFinished();
    useEncoderElsewhere();
    tapNode(studio->cameraButton);
    studio->bodySprite->setVisible(false); // so the two pictures differ
    tapNode(studio->shareButton);
    game.seconds(2.0);
    EXPECT_TRUE(jvmtest::calls().empty());
    ASSERT_EQ(encoder->handed.size(), 1u) << "one photo made at a time";

    answer();
    game.frames(4);
    EXPECT_EQ(jvmtest::calls(), Lines{"SaveImageAndroidJNI true"});
    game.frames(1);
    ASSERT_EQ(encoder->handed.size(), 2u);
    const std::vector<char> first = bytesOf(photoPath());
    answer();
    game.frames(4);
    EXPECT_EQ(jvmtest::calls(), (Lines{"SaveImageAndroidJNI true", "shareGame true"}));
    EXPECT_EQ(jvmtest::lastSavedFileSize(), static_cast<long long>(fs::file_size(photoPath())));
    EXPECT_NE(bytesOf(photoPath()), first);
    EXPECT_EQ(game->pngSaver().pending(), 0u);
}

// Home while the photo is made: the studio goes, the photo still reaches
// the host, and the title plays on.
TEST_F(PhotoMadeElsewhereTest, LeavingTheStudioMeanwhileStillDeliversThePhoto) {
    openFinished();
    useEncoderElsewhere();
    tapNode(studio->cameraButton);
    tapNode(studio->homeItem);
    game.seconds(1.5);
    ASSERT_EQ(runningLayer<DressUpScene>(game.engine()), nullptr) << "the studio is gone";
    EXPECT_TRUE(jvmtest::calls().empty());
    answer();
    game.frames(4);
    EXPECT_EQ(jvmtest::calls(), Lines{"SaveImageAndroidJNI true"});
    EXPECT_NE(load(photoPath()), nullptr);
    game.seconds(0.5);
}

// The encoder fails: one line, no host call, and the earlier photo is there whole.
TEST_F(PhotoMadeElsewhereTest, AFailedEncodingKeepsTheEarlierPhotoAndTheHostOutOfIt) {
    openFinished();
    tapNode(studio->cameraButton); // today's way, at once
    ASSERT_EQ(jvmtest::calls(), Lines{"SaveImageAndroidJNI true"});
    const std::vector<char> earlier = bytesOf(photoPath());
    useEncoderElsewhere();
    jvmtest::reset();
    game.clearRecords();
    studio->bodySprite->setVisible(false);
    tapNode(studio->shareButton);
    game.seconds(1.0);
    ASSERT_EQ(encoder->handed.size(), 1u);
    encoder->saver->encoded(encoder->handed.back().first, {}, "the browser gave up");
    game.frames(3);
    EXPECT_TRUE(jvmtest::calls().empty());
    int lines = 0;
    for (const std::string& line : game.logs) {
        lines += line.find("Image_Save.png") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(bytesOf(photoPath()), earlier);
}

} // namespace
} // namespace studiotest
