// Small hostile files cannot make the game ask for gigabytes or wait for
// ever: a picture whose header claims 60000 x 60000 pixels is refused from
// its header on every path a picture takes (a sprite's file, the studio's
// preload, a picture embedded in a particle description), once, with a line
// that says why; a failed picture is not decoded again; a pipe in the
// resource folder is refused without waiting for a writer.
#include "engine/picture_limits.hpp"
#include "engine/renderer.hpp"
#include "robustness/hostile_files.hpp"
#include "robustness/robust_kit.hpp"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace robust {
namespace {

// A PNG header claiming w x h RGBA pixels, with a few rows of real data.
std::string pngClaiming(std::uint32_t w, std::uint32_t h, bool interlaced = false) {
    const std::string ihdr = be32(w) + be32(h) + std::string("\x08\x06\x00\x00", 4) + std::string(1, interlaced);
    return kPngSignature + chunk("IHDR", ihdr) + chunk("IDAT", zlibOf(std::string(4096, '\0'))) + chunk("IEND", "");
}

// A JPEG whose frame header claims w x h.
std::string jpegClaiming(std::uint16_t w, std::uint16_t h) {
    std::string s = "\xff\xd8\xff\xc0";
    s += std::string("\x00\x11\x08", 3);
    s += {static_cast<char>(h >> 8), static_cast<char>(h), static_cast<char>(w >> 8), static_cast<char>(w)};
    s += std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    return s + "\xff\xd9";
}

// One of the game's real descriptions, its picture replaced by `picture`.
std::string descriptionEmbedding(const std::string& picture) {
    std::string real = ResourceFolder::original("star_blue.plist");
    const std::size_t end = real.rfind("</dict>");
    return real.substr(0, end) + "<key>textureFileName</key><string>absent.png</string>" +
           "<key>textureImageData</key><string>" + base64(picture) + "</string>" + real.substr(end);
}

// --- a picture that claims gigabytes, on every path a picture takes ----------------------

struct HostilePicture {
    const char* name;
    std::string file;  // written into the resource folder
    std::string bytes; // what it holds
    std::string claim; // the size the log line quotes
    std::string named; // what the log line names
    // Asks for the picture the way the game would; true when a texture came back.
    std::function<bool(eng::Engine&, const std::string& file)> ask;
};

void PrintTo(const HostilePicture& c, std::ostream* os) {
    *os << c.name;
}

bool bySprite(eng::Engine& e, const std::string& file) {
    return e.textures().get(file) != nullptr;
}

bool byPreload(eng::Engine& e, const std::string& file) {
    e.textures().preload({file, "star.png"});
    return e.textures().contains(file);
}

bool byParticles(eng::Engine& e, const std::string& file) {
    auto system = eng::ParticleSystem::create(e.context(), file);
    return system != nullptr && system->texture() != nullptr;
}

std::vector<HostilePicture> hostilePictures() {
    return {
        {"Png", "dressup_hair_02.png", pngClaiming(60000, 60000), "60000 x 60000", "dressup_hair_02.png", bySprite},
        {"InterlacedPng", "dressup_hair_02.png", pngClaiming(60000, 60000, true), "60000 x 60000",
         "dressup_hair_02.png", bySprite},
        {"JustOverASide", "dressup_hair_02.png", pngClaiming(eng::kMaxPictureSide + 1, 16), "4097 x 16",
         "dressup_hair_02.png", bySprite},
        {"Jpeg", "dressup_hair_02.png", jpegClaiming(60000, 60000), "60000 x 60000", "dressup_hair_02.png", bySprite},
        {"Preloaded", "dressup_hair_02.png", pngClaiming(60000, 60000), "60000 x 60000", "dressup_hair_02.png",
         byPreload},
        {"EmbeddedInParticles", "star_blue.plist", descriptionEmbedding(pngClaiming(60000, 60000)), "60000 x 60000",
         "star_blue.plist", byParticles},
        {"EmbeddedInterlaced", "star_blue.plist", descriptionEmbedding(pngClaiming(60000, 60000, true)),
         "60000 x 60000", "star_blue.plist", byParticles},
    };
}

class HostilePictures : public ::testing::TestWithParam<HostilePicture> {};

TEST_P(HostilePictures, AreRefusedFromTheHeaderOnceWithTheReasonAndCostNoMemory) {
    const HostilePicture& c = GetParam();
    ResourceFolder folder;
    folder.write(c.file, c.bytes);
    testkit::HeadlessEngine h(768, 1024, true, folder.path());
    const long before = residentKb();
    for (int attempt = 0; attempt < 10; ++attempt) {
        EXPECT_FALSE(c.ask(h.engine(), c.file)) << "attempt " << attempt;
    }
    const long grown = residentKb() - before;

    ASSERT_EQ(linesNaming(h.logs, c.named), 1) << ::testing::PrintToString(h.logs);
    for (const std::string& line : h.logs) {
        if (line.find(c.named) != std::string::npos) {
            EXPECT_NE(line.find(c.claim), std::string::npos) << line;
            EXPECT_EQ(line.find("is not a picture"), std::string::npos) << line;
        }
    }
    // Refused before any pixel buffer: a few MB at most, not gigabytes.
    EXPECT_LT(grown, 32 * 1024) << "resident memory grew by " << grown << " kB";
    // The rest of the game's pictures still load.
    EXPECT_NE(h->textures().get("star.png"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Paths, HostilePictures, ::testing::ValuesIn(hostilePictures()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(PictureLimits, TheGamesOwnLargestPictureFitsWithRoomToSpare) {
    for (const auto& e : fs::directory_iterator(DRESSUP_RESOURCES)) {
        if (e.path().extension() != ".png") {
            continue;
        }
        const std::string bytes = readFile(e.path());
        std::string why;
        const auto header =
            eng::checkPictureHeader(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &why);
        ASSERT_TRUE(header.has_value()) << e.path() << ": " << why;
        EXPECT_LE(header->width * 4, eng::kMaxPictureSide) << e.path();
        EXPECT_LE(header->height * 2, eng::kMaxPictureSide) << e.path();
    }
}

// A PNG whose header is fine and whose text chunk has a bad checksum (libpng
// warns) and whose pixels are cut off (libpng fails).
std::string pngThatWarnsThenFails() {
    std::string text = chunk("tEXt", std::string("Comment\0hello", 13));
    text[text.size() - 1] ^= 0x55; // the checksum
    const std::string ihdr = be32(16) + be32(16) + std::string("\x08\x06\x00\x00\x00", 5);
    const std::string idat = zlibOf(std::string(16 * 65, '\x01')).substr(0, 12);
    return kPngSignature + chunk("IHDR", ihdr) + text + chunk("IDAT", idat);
}

TEST(FailedPicture, IsNotDecodedAgainUntilItsFileChangesAndLibpngSpeaksThroughTheLog) {
    ResourceFolder folder;
    folder.write("dressup_hair_02.png", pngThatWarnsThenFails());
    testkit::HeadlessEngine h(768, 1024, true, folder.path());
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(h->textures().get("dressup_hair_02.png"), nullptr);
    }
    // Each decode would warn again: one warning means one decode.
    int warnings = 0, failures = 0;
    for (const std::string& line : h.logs) {
        warnings += line.find("libpng") != std::string::npos && line.find("CRC") != std::string::npos;
        if (line.find("cannot load picture 'dressup_hair_02.png'") != std::string::npos) {
            ++failures;
            EXPECT_NE(line.find("ends early"), std::string::npos) << "not the decoder's reason: " << line;
        }
    }
    EXPECT_EQ(warnings, 1) << ::testing::PrintToString(h.logs);
    EXPECT_EQ(failures, 1) << ::testing::PrintToString(h.logs);

    // A mended file is a new file: it is read.
    folder.write("dressup_hair_02.png", ResourceFolder::original("star.png"));
    EXPECT_NE(h->textures().get("dressup_hair_02.png"), nullptr);
}

// --- pictures that cost more than their size ----------------------------------------------

// A small picture after `count` text chunks each inflating to 8 MiB.
std::string pngAfterTextChunks(int count) {
    const std::string text = chunk("zTXt", std::string("Comment\0\0", 9) + zlibOf(std::string(8 << 20, '\0')));
    std::string png = kPngSignature + chunk("IHDR", be32(16) + be32(16) + std::string("\x08\x06\x00\x00\x00", 5));
    for (int i = 0; i < count; ++i) {
        png += text;
    }
    return png + chunk("IDAT", zlibOf(rgbaRows(16, 16))) + chunk("IEND", "");
}

// A 16 x 16 grey progressive JPEG of `scans` scans: the DC scan, then AC
// scans of nothing but end-of-band codes.
std::string jpegOfScans(int scans) {
    std::string j = "\xff\xd8";
    j += std::string("\xff\xdb\x00\x43\x00", 5) + std::string(64, '\x01');                  // quantisation
    j += std::string("\xff\xc2\x00\x0b\x08\x00\x10\x00\x10\x01\x01\x11\x00", 13);             // 16 x 16, one component
    j += std::string("\xff\xc4\x00\x14\x00\x01", 6) + std::string(15, '\0') + std::string(1, '\0'); // DC: one code
    j += std::string("\xff\xc4\x00\x14\x10\x01", 6) + std::string(15, '\0') + std::string(1, '\0'); // AC: end of band
    j += std::string("\xff\xda\x00\x08\x01\x01\x00\x00\x00\x00", 10) + "\x0f";                // DC of four blocks
    for (int i = 1; i < scans; ++i) {
        j += std::string("\xff\xda\x00\x08\x01\x01\x00\x01\x3f\x00", 10) + "\x0f";
    }
    return j + "\xff\xd9";
}

struct CostlyPicture {
    const char* name;
    std::string file;
    std::function<std::string()> bytes;
    bool loads;         // the picture is used
    const char* reason; // in the one line naming it ("" for no line)
    std::function<bool(eng::Engine&, const std::string& file)> ask;
};

void PrintTo(const CostlyPicture& c, std::ostream* os) {
    *os << c.name;
}

std::vector<CostlyPicture> costlyPictures() {
    const std::string hair = "dressup_hair_02.png", star = "star_blue.plist";
    auto goingOn = [] { return pngGoingOn(96, 64, 64); };
    return {
        {"GoingOnAsASprite", hair, goingOn, true, "Extra compressed data", bySprite},
        {"GoingOnPreloaded", hair, goingOn, true, "Extra compressed data", byPreload},
        {"GoingOnEmbedded", star, [&] { return descriptionEmbedding(goingOn()); }, true, "Extra compressed data",
         byParticles},
        {"AfterTextChunks", hair, [] { return pngAfterTextChunks(1100); }, true, "", bySprite},
        {"AfterTextChunksEmbedded", star, [] { return descriptionEmbedding(pngAfterTextChunks(200)); }, true, "",
         byParticles},
        {"JpegOfTenScans", hair, [] { return jpegOfScans(10); }, true, "", bySprite},
        {"JpegOfTooManyScans", hair, [] { return jpegOfScans(eng::kMaxJpegScans + 1); }, false,
         "more than 256 scans", bySprite},
        {"JpegOfTooManyScansPreloaded", hair, [] { return jpegOfScans(68000); }, false, "more than 256 scans",
         byPreload},
    };
}

class CostlyPictures : public ::testing::TestWithParam<CostlyPicture> {};

// Each is decoded no further than its image (or refused from what it holds),
// once, with at most one line; the rest of the game's pictures still load.
TEST_P(CostlyPictures, AreDecodedOnlyAsFarAsTheirImageWithOneLineAtMost) {
    const CostlyPicture& c = GetParam();
    ResourceFolder folder;
    folder.write(c.file, c.bytes());
    testkit::HeadlessEngine h(768, 1024, true, folder.path());
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_EQ(c.ask(h.engine(), c.file), c.loads) << "attempt " << attempt << ::testing::PrintToString(h.logs);
    }
    const bool said = c.reason[0] != '\0';
    ASSERT_EQ(linesNaming(h.logs, c.file), said ? 1 : 0) << ::testing::PrintToString(h.logs);
    for (const std::string& line : h.logs) {
        if (line.find(c.file) != std::string::npos) {
            EXPECT_NE(line.find(c.reason), std::string::npos) << line;
        }
    }
    EXPECT_NE(h->textures().get("star.png"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Files, CostlyPictures, ::testing::ValuesIn(costlyPictures()),
                         [](const auto& param) { return std::string(param.param.name); });

// --- particle descriptions that cost more than one sparkle ------------------------------------

// A description larger than its bound is refused from its size: not read.
TEST(CostlyDescriptions, ALargeOneIsRefusedBeforeItIsRead) {
    ResourceFolder folder;
    folder.write("star_blue.plist", ResourceFolder::original("star_blue.plist"));
    fs::resize_file(fs::path(folder.path()) / "star_blue.plist", std::uintmax_t{200} << 20);
    testkit::HeadlessEngine h(768, 1024, true, folder.path());
    const long before = residentKb();
    EXPECT_EQ(eng::ParticleSystem::create(h->context(), "star_blue.plist"), nullptr);
    EXPECT_LT(residentKb() - before, 16 * 1024) << "the description was read";
    ASSERT_EQ(linesNaming(h.logs, "star_blue.plist"), 1) << ::testing::PrintToString(h.logs);
    EXPECT_NE(h.logs.back().find("more than the 33554432 allowed"), std::string::npos) << h.logs.back();
}

// A picture key given many times: only the last value is decoded, so the
// bombs before it cost nothing and say nothing.
TEST(CostlyDescriptions, OnlyTheLastEmbeddedPictureIsDecoded) {
    const std::string bomb = base64(zlibOf(std::string((16 << 20) + 1, '\0')));
    std::string body;
    for (int i = 0; i < 40; ++i) {
        body += "<key>textureImageData</key><string>" + bomb + "</string>";
    }
    std::string real = ResourceFolder::original("star_blue.plist");
    const std::size_t end = real.rfind("</dict>");
    ResourceFolder folder;
    folder.write("star_blue.plist", real.substr(0, end) + body +
                                        "<key>textureImageData</key><string>" +
                                        base64(ResourceFolder::original("star.png")) + "</string>" + real.substr(end));
    testkit::HeadlessEngine h(768, 1024, true, folder.path());
    auto system = eng::ParticleSystem::create(h->context(), "star_blue.plist");
    ASSERT_NE(system, nullptr);
    EXPECT_NE(system->texture(), nullptr);
    EXPECT_EQ(linesNaming(h.logs, "star_blue.plist"), 0) << ::testing::PrintToString(h.logs);
}

// Systems of one description share its one decoded description, embedded
// picture and all; taps past the bound start none, with one line, and once
// the effects end a tap starts one again.
TEST(CostlyDescriptions, SystemsShareTheirDescriptionAndAreBounded) {
    ResourceFolder folder;
    std::string real = ResourceFolder::original("star_blue.plist");
    const std::size_t end = real.rfind("</dict>");
    folder.write("star_blue.plist", real.substr(0, end) + "<key>textureImageData</key><string>" +
                                        base64(ResourceFolder::original("star.png")) + "</string>" + real.substr(end));
    testkit::HeadlessEngine h(768, 1024, true, folder.path());
    eng::Node parent;
    std::vector<eng::ParticleSystem*> systems;
    for (std::size_t tap = 0; tap < eng::ParticleSystem::kMaxLiveSystems + 20; ++tap) {
        auto system = eng::ParticleSystem::create(h->context(), "star_blue.plist");
        EXPECT_EQ(system != nullptr, tap < eng::ParticleSystem::kMaxLiveSystems) << "tap " << tap;
        if (system) {
            systems.push_back(system.get());
            parent.addChild(std::move(system));
        }
    }
    ASSERT_EQ(systems.size(), eng::ParticleSystem::kMaxLiveSystems);
    for (eng::ParticleSystem* s : systems) {
        EXPECT_EQ(&s->config(), &systems.front()->config());
        EXPECT_EQ(s->config().textureImageData.data(), systems.front()->config().textureImageData.data());
    }
    ASSERT_EQ(linesNaming(h.logs, "star_blue.plist"), 1) << ::testing::PrintToString(h.logs);
    EXPECT_NE(h.logs.back().find("64 particle systems are alive"), std::string::npos) << h.logs.back();
    for (int frame = 0; frame < 60 * 30 && !parent.children().empty(); ++frame) {
        parent.advance(1.f / 60.f); // finished systems remove themselves
    }
    EXPECT_EQ(eng::ParticleSystem::liveCount(), 0u);
    EXPECT_NE(eng::ParticleSystem::create(h->context(), "star_blue.plist"), nullptr);
}

// --- sounds that would decode to minutes -------------------------------------------------

// `frames` silent MPEG-1 layer III frames, mono, 32 kbit/s at 44.1 kHz:
// 104 bytes and 26 ms each.
std::string silentMp3(std::size_t frames) {
    std::string frame(104, '\0');
    frame[0] = '\xff';
    frame[1] = '\xfb';
    frame[2] = '\x10';
    frame[3] = '\xc0';
    std::string out;
    out.reserve(frames * frame.size());
    for (std::size_t i = 0; i < frames; ++i) {
        out += frame;
    }
    return out;
}

struct HostileSound {
    const char* name;
    std::string bytes;
    const char* reason; // in the log line
};

void PrintTo(const HostileSound& c, std::ostream* os) {
    *os << c.name;
}

std::vector<HostileSound> hostileSounds() {
    return {
        // The camera sound replaced by 10 MB of silence: over an hour.
        {"TenMegabytesOfSilence", silentMp3(100000), "bytes, more than"},
        // Small enough a file, a minute of sound.
        {"AMinuteOfSilence", silentMp3(2300), "lasts more than 10.0 s"},
        {"WavOfAMinute", wav(60, 8000, 8000), "lasts 60.0 s"},
        // Its header says a hundred megabytes a second: a moment, were the
        // byte rate believed; the samples make over an hour, which the
        // mixer would turn into gigabytes at its own rate.
        {"WavLyingAboutItsByteRate", wav(3900, 1000, 100000000), "lasts 3900.0 s"},
        {"WavOfCompressedSamples",
         [] {
             std::string w = wav(0.5, 8000, 8000);
             w[20] = 2; // an ADPCM encoding: its bytes are not its samples
             return w;
         }(),
         "encoding 0x2"},
        {"NotASound", "just some words, no sound", "not an MP3 or WAV"},
    };
}

class HostileSounds : public ::testing::TestWithParam<HostileSound> {};

TEST_P(HostileSounds, AsTheCameraSoundAreRefusedWithALineAndThePhotoIsStillTaken) {
    ResourceFolder folder;
    folder.write("Camera.mp3", GetParam().bytes);
    resetGameGlobals();
    testkit::HeadlessEngine h(768, 1024, true, folder.path());
    Player p{h};
    h->runWithScene(DressUpScene::createScene());
    p.frames(1);
    auto* studio = layerOf<DressUpScene>(h.engine());
    ASSERT_NE(studio, nullptr);
    p.tap(studio->doneButton);
    // The studio reads its taps' sounds ahead of them: those lines count too.
    std::vector<std::string> logs = h.logs;
    h.clearRecords();

    const long before = residentKb();
    for (int i = 0; i < 3; ++i) {
        p.tap(studio->cameraButton);
    }
    const long grown = residentKb() - before;

    logs.insert(logs.end(), h.logs.begin(), h.logs.end());
    ASSERT_EQ(linesNaming(logs, "Camera.mp3"), 1) << ::testing::PrintToString(logs);
    for (const std::string& line : logs) {
        if (line.find("Camera.mp3") != std::string::npos) {
            EXPECT_NE(line.find(GetParam().reason), std::string::npos) << line;
        }
    }
    EXPECT_EQ(h.countAudio("playEffect Camera.mp3"), 3);
    EXPECT_GT(fs::file_size(h.writableDir() + "/Image_Save.png"), 1000u) << "no photo";
    EXPECT_LT(grown, 64 * 1024) << "resident memory grew by " << grown << " kB";
    resetGameGlobals();
}

INSTANTIATE_TEST_SUITE_P(Files, HostileSounds, ::testing::ValuesIn(hostileSounds()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(BoundedSounds, EveryEffectOfTheGameStillPlays) {
    testkit::HeadlessEngine h;
    for (const auto& e : fs::directory_iterator(DRESSUP_RESOURCES)) {
        const std::string name = e.path().filename().string();
        if (e.path().extension() != ".mp3" || name == "BG.mp3") {
            continue;
        }
        EXPECT_GE(h->audio().playEffect(name), 0) << name << ": " << ::testing::PrintToString(h.logs);
    }
    EXPECT_EQ(h.logs, std::vector<std::string>{});
}

// A WAV is judged by what it holds: one that is short plays, whatever its
// header claims beyond its bytes, and costs what it holds.
TEST(BoundedSounds, ShortWavsPlayWhateverTheirHeadersClaim) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"honest", wav(0.5, 22050, 22050)},
        {"data claimed as 4 GB", wav(0.5, 22050, 22050, 0xfffff000u)},
        {"byte rate of 1", wav(0.5, 22050, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResourceFolder folder;
        folder.write("Camera.mp3", c.bytes);
        testkit::HeadlessEngine h(768, 1024, true, folder.path());
        const long before = residentKb();
        EXPECT_GE(h->audio().playEffect("Camera.mp3"), 0) << ::testing::PrintToString(h.logs);
        EXPECT_EQ(h->audio().cachedEffectCount(), 1u);
        EXPECT_EQ(h.logs, std::vector<std::string>{});
        EXPECT_LT(residentKb() - before, 16 * 1024);
    }
}

// Standard error while `body` runs.
std::string standardErrorOf(const std::function<void()>& body) {
    testkit::TempDir dir;
    const std::string file = dir.path() + "/stderr";
    std::fflush(stderr);
    const int saved = dup(2);
    const int into = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(into, 2);
    close(into);
    body();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    return readFile(file);
}

// Music is the game's MP3: a larger file is refused from its size (never
// read), another format with a line of its own (a MIDI file would start a
// synthesiser); the game's own music plays.
TEST(BoundedMusic, OnlyAnMp3WithinTheBoundPlays) {
    struct Case {
        const char* name;
        std::function<void(const ResourceFolder&)> make;
        const char* reason; // empty: it plays, with no line
    };
    const Case cases[] = {
        {"the game's own", [](const ResourceFolder&) {}, ""},
        {"a MIDI file", [](const ResourceFolder& f) { f.write("BG.mp3", midiFile()); }, "not an MP3"},
        {"an Ogg file", [](const ResourceFolder& f) { f.write("BG.mp3", "OggS" + std::string(4000, '\0')); },
         "not an MP3"},
        {"an MP3 past the bound",
         [](const ResourceFolder& f) {
             f.write("BG.mp3", silentMp3(10));
             // 16 MiB is the bound; sparse, so there is nothing to read anyway
             fs::resize_file(fs::path(f.path()) / "BG.mp3", (std::uintmax_t{16} << 20) + 1);
         },
         "more than the 16777216 allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResourceFolder folder;
        c.make(folder);
        testkit::HeadlessEngine h(768, 1024, true, folder.path());
        const std::string said = standardErrorOf([&] {
            h->audio().playBackgroundMusic("BG.mp3", true);
            h.seconds(0.2);
        });
        EXPECT_EQ(said, "");
        if (std::string(c.reason).empty()) {
            EXPECT_TRUE(h->audio().isBackgroundMusicPlaying());
            EXPECT_EQ(h.logs, std::vector<std::string>{});
            continue;
        }
        EXPECT_FALSE(h->audio().isBackgroundMusicPlaying());
        ASSERT_EQ(linesNaming(h.logs, "BG.mp3"), 1) << ::testing::PrintToString(h.logs);
        for (const std::string& line : h.logs) {
            if (line.find("BG.mp3") != std::string::npos) {
                EXPECT_NE(line.find(c.reason), std::string::npos) << line;
            }
        }
        // What the game plays next still plays.
        h->audio().playEffect("Camera.mp3");
        EXPECT_EQ(h->audio().cachedEffectCount(), 1u);
    }
}


TEST(BoundedSounds, Mpg123SaysNothingOfItsOwnOnStandardError) {
    // Bytes that are no MP3 frame in the middle of a real sound: libmpg123
    // notes each resync, on standard error, unless told to be quiet.
    const std::string real = ResourceFolder::original("Camera.mp3");
    std::string mangled = real.substr(0, real.size() / 2);
    for (int i = 0; i < 50; ++i) {
        mangled += std::string("\xff\xfb\x00\x00garbage", 11);
    }
    mangled += real.substr(real.size() / 2);
    ResourceFolder folder;
    folder.write("Camera.mp3", mangled);
    folder.write("BG.mp3", mangled);
    testkit::HeadlessEngine h(768, 1024, true, folder.path());
    const std::string said = standardErrorOf([&] {
        h->audio().playEffect("Camera.mp3");
        h->audio().playBackgroundMusic("BG.mp3", false);
        h.seconds(0.5);
        h->audio().stopBackgroundMusic();
    });
    EXPECT_EQ(said.find("libmpg123"), std::string::npos) << said;
    EXPECT_EQ(said.find("Note:"), std::string::npos) << said;
    EXPECT_EQ(said.find("resync"), std::string::npos) << said;
}

// --- particles that would cover the screen thousands of times ------------------------------
//
// What particles may cover is bounded per drawing pass, across systems, so
// the frame stays a frame: the heaviest description the caps allow, tapped
// ten times, covers at most the bound, and the game's own sparkles never
// reach it.

void systemsUnder(eng::Node& node, std::vector<eng::ParticleSystem*>& out) {
    if (auto* ps = dynamic_cast<eng::ParticleSystem*>(&node)) {
        out.push_back(ps);
    }
    for (const auto& child : node.children()) {
        systemsUnder(*child, out);
    }
}

std::vector<eng::ParticleSystem*> liveSystems(eng::Engine& engine) {
    std::vector<eng::ParticleSystem*> out;
    if (engine.runningScene() != nullptr) {
        systemsUnder(*engine.runningScene(), out);
    }
    return out;
}

// The studio's hair sparkle made as heavy as the caps allow: 2000 particles
// of 1024 points living 10 s, emitting for as long as it may.
std::string heaviestSparkle() {
    std::string real = ResourceFolder::original("Hair_partical.plist");
    const std::size_t end = real.rfind("</dict>");
    return real.substr(0, end) +
           "<key>maxParticles</key><integer>2000</integer>"
           "<key>startParticleSize</key><real>1024</real><key>startParticleSizeVariance</key><real>0</real>"
           "<key>finishParticleSize</key><real>1024</real><key>finishParticleSizeVariance</key><real>0</real>"
           "<key>particleLifespan</key><real>10</real><key>particleLifespanVariance</key><real>0</real>"
           "<key>duration</key><real>-1</real>"
           "<key>startColorAlpha</key><real>1</real><key>finishColorAlpha</key><real>1</real>" +
           real.substr(end);
}

TEST(HeavyParticles, TenTapsOnTheHeaviestDescriptionStayWithinTheFramesPixels) {
    ResourceFolder folder;
    folder.write("Hair_partical.plist", heaviestSparkle());
    resetGameGlobals();
    testkit::HeadlessEngine h(768, 1024, true, folder.path());
    Player p{h, 1}; // every frame drawn
    h->runWithScene(DressUpScene::createScene());
    p.frames(1);
    auto* studio = layerOf<DressUpScene>(h.engine());
    ASSERT_NE(studio, nullptr);
    const double budget = eng::Renderer::kParticleScreens * 768 * 1024;
    double most = 0;
    std::size_t undrawn = 0;
    for (int tap = 0; tap < 10; ++tap) {
        p.tap(studio->hairButton);
        for (int f = 0; f < 3; ++f) {
            p.frames(1);
            most = std::max(most, h->renderer().particlePixelsDrawn());
        }
    }
    for (eng::ParticleSystem* ps : liveSystems(h.engine())) {
        undrawn += ps->particlesOverBudget();
    }
    EXPECT_LE(most, budget);
    EXPECT_GT(most, budget / 2) << "the sparkles were hardly drawn at all";
    EXPECT_GT(undrawn, 0u) << "the heavy sparkle never reached the bound";
    resetGameGlobals();
}

TEST(HeavyParticles, TheGamesOwnSparklesAreDrawnWhole) {
    resetGameGlobals();
    testkit::HeadlessEngine h;
    Player p{h, 1};
    h->runWithScene(DressUpScene::createScene());
    p.frames(1);
    auto* studio = layerOf<DressUpScene>(h.engine());
    ASSERT_NE(studio, nullptr);
    double most = 0;
    std::size_t systems = 0;
    for (eng::Sprite* button : page1(*studio)) {
        p.tap(button);
        p.frames(2);
        most = std::max(most, h->renderer().particlePixelsDrawn());
        systems = std::max(systems, liveSystems(h.engine()).size());
    }
    for (eng::ParticleSystem* ps : liveSystems(h.engine())) {
        EXPECT_EQ(ps->particlesOverBudget(), 0u);
    }
    EXPECT_GE(systems, 2u);
    EXPECT_GT(most, 0.0);
    EXPECT_LT(most, eng::Renderer::kParticleScreens * 768 * 1024 * 0.75) << "the game's sparkles are near the bound";
    resetGameGlobals();
}

// --- pipes in the resource folder ----------------------------------------------------------

struct PipedResource {
    const char* name;
    const char* file;
    std::function<void(testkit::HeadlessEngine&)> load;
};

void PrintTo(const PipedResource& c, std::ostream* os) {
    *os << c.name;
}

class PipeInTheResources : public ::testing::TestWithParam<PipedResource> {};

TEST_P(PipeInTheResources, IsRefusedAtOnceWithALine) {
    ResourceFolder folder;
    folder.remove(GetParam().file);
    const std::string fifo = folder.path() + "/" + GetParam().file;
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Were the game to open the pipe and wait for a writer, this thread
    // would free it after a while and the check below would fail.
    std::atomic<bool> done{false}, wrote{false};
    std::thread unblock([&] {
        for (int i = 0; i < 200 && !done; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!done) {
            wrote = true;
            std::ofstream(fifo) << "x"; // a writer, so a blocked open returns
        }
    });
    // Not even opened: its type is checked first (opening a device can act).
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);
    {
        testkit::HeadlessEngine h(768, 1024, true, folder.path());
        GetParam().load(h);
        done = true;
        EXPECT_EQ(linesNaming(h.logs, GetParam().file), 1) << ::testing::PrintToString(h.logs);
    }
    alignas(inotify_event) char events[4096];
    EXPECT_LT(read(watch, events, sizeof events), 0) << "the game opened the pipe";
    close(watch);
    unblock.join();
    EXPECT_FALSE(wrote) << "the game waited on the pipe";
    struct stat st {};
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

const PipedResource kPipedResources[] = {
    {"Picture", "dressup_hair_02.png",
     [](testkit::HeadlessEngine& h) { EXPECT_EQ(h->textures().get("dressup_hair_02.png"), nullptr); }},
    {"PreloadedPicture", "dressup_hair_02.png",
     [](testkit::HeadlessEngine& h) {
         h->textures().preload({"dressup_hair_02.png"});
         EXPECT_FALSE(h->textures().contains("dressup_hair_02.png"));
     }},
    {"ParticleDescription", "star_blue.plist",
     [](testkit::HeadlessEngine& h) {
         EXPECT_EQ(eng::ParticleSystem::create(h->context(), "star_blue.plist"), nullptr);
     }},
    {"Sound", "Camera.mp3",
     [](testkit::HeadlessEngine& h) {
         h->audio().open();
         EXPECT_EQ(h->audio().playEffect("Camera.mp3"), -1);
     }},
    {"Music", "BG.mp3", [](testkit::HeadlessEngine& h) { h->audio().playBackgroundMusic("BG.mp3", true); }},
};

INSTANTIATE_TEST_SUITE_P(Kinds, PipeInTheResources, ::testing::ValuesIn(kPipedResources),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace robust
