// Broken resources: each kind of file the game loads (picture, particle
// description with its picture, sound effect, background music) missing,
// empty, cut short or of another format, and particle descriptions with bad
// XML, bad values or absurd numbers. The whole game is played through with
// each: it reaches its end, names the broken file in one log line, and every
// node, particle system and texture it made is gone again afterwards.
#include "robustness/hostile_files.hpp"
#include "robustness/robust_kit.hpp"
#include "support/game_session.hpp"
#include "support/jvm_support.hpp"

#include <functional>

namespace robust {
namespace {

enum class Damage { Missing, Empty, Truncated, OtherFormat, Text };

struct Broken {
    std::string name; // test name
    const char* file; // the resource that is broken
    Damage damage;
    std::string text;  // Damage::Text: what the file holds instead
    std::string named; // what the log line names ("" = the file itself)
    int lines = 1;     // lines naming it: one per problem, from the first load only
};

void PrintTo(const Broken& b, std::ostream* os) {
    *os << b.name;
}

std::string damaged(const Broken& b) {
    const std::string real = ResourceFolder::original(b.file);
    switch (b.damage) {
        case Damage::Empty:
            return "";
        case Damage::Truncated:
            // Headers intact, the body cut off. (An MP3 cut further in just
            // plays shorter: the decoder keeps the frames it has, no error.)
            return real.substr(0, std::min<std::size_t>(real.size() / 3, 200));
        case Damage::OtherFormat:
            // A sound where a picture belongs, a picture anywhere else.
            return std::string(b.file).ends_with(".png") ? ResourceFolder::original("Button.mp3")
                                                         : ResourceFolder::original("star.png");
        case Damage::Text:
            return b.text;
        case Damage::Missing:
            break;
    }
    return "";
}

// A plist holding `body` inside its dictionary, after the real description's
// keys (later keys win), so one value at a time can be made wrong.
std::string plistWith(const char* file, const std::string& body) {
    std::string real = ResourceFolder::original(file);
    const std::size_t end = real.rfind("</dict>");
    return real.substr(0, end) + body + real.substr(end);
}

std::vector<Broken> cases() {
    std::vector<Broken> out;
    const struct {
        const char* file;
        const char* tag;
    } files[] = {
        {"mainscreen_bg.png", "TitleBackground"},   // title, built twice
        {"black.png", "SecondCharacter"},           // carousel, slides past
        {"dressup_hair_02.png", "HairPicture"},     // the first hair tap
        {"music_off.png", "SoundOffPicture"},       // the sound switch
        {"particle_star.png", "ParticlePicture"},   // two descriptions use it
        {"MakeUp_Items.mp3", "ItemSound"},          // every wardrobe tap
        {"Button.mp3", "ButtonSound"},              // title and carousel
        {"BG.mp3", "Music"},                        // started at launch
        {"star_blue.plist", "StarDescription"},     // five effect starters
        {"Hair_partical.plist", "HairDescription"}, // hair and bottom
    };
    const struct {
        Damage damage;
        const char* tag;
    } damages[] = {{Damage::Missing, "Missing"},
                   {Damage::Empty, "Empty"},
                   {Damage::Truncated, "Truncated"},
                   {Damage::OtherFormat, "OtherFormat"}};
    for (const auto& f : files) {
        for (const auto& d : damages) {
            out.push_back({std::string(f.tag) + d.tag, f.file, d.damage, "", ""});
        }
    }

    // Descriptions that are read but wrong inside.
    const char* star = "star_blue.plist";
    const char* hair = "Hair_partical.plist";
    auto text = [&](const char* name, const char* file, std::string body, std::string named = "", int lines = 1) {
        out.push_back({name, file, Damage::Text, std::move(body), std::move(named), lines});
    };
    text("MalformedXml", star, "<?xml version=\"1.0\"?><plist><dict><key>maxParticles</key><integer>5</int");
    text("PlistWithoutDictionary", star, "<?xml version=\"1.0\"?><plist><array/></plist>");
    text("JsonInstead", star, "{\"maxParticles\": 40, \"duration\": 0.3}");
    text("WrongValueType", star, plistWith(star, "<key>maxParticles</key><string>lots</string>"));
    text("NumberNotANumber", star, plistWith(star, "<key>particleLifespan</key><real>0.6.5</real>"));
    text("HugeParticleCount", star, plistWith(star, "<key>maxParticles</key><integer>1000000000</integer>"));
    text("EndlessDuration", hair, plistWith(hair, "<key>duration</key><real>-1</real>"));
    text("NegativeDuration", hair, plistWith(hair, "<key>duration</key><real>-7.5</real>"));
    text("HugeDuration", hair, plistWith(hair, "<key>duration</key><real>1e30</real>"));
    text("EndlessHugeAndLongLived", hair,
         plistWith(hair, "<key>duration</key><real>-1</real><key>maxParticles</key><integer>99999999</integer>"
                         "<key>particleLifespan</key><real>1e9</real>"),
         "", 4); // duration, count, lifespan and the variance that no longer fits
    text("MissingTexture", star, plistWith(star, "<key>textureFileName</key><string>no_such_star.png</string>"),
         "no_such_star.png");
    text("TextureOutsideTheFolder", star,
         plistWith(star, "<key>textureFileName</key><string>../resources/particle_star.png</string>"));
    // Files that cost far more than their size, each said in one line.
    text("HairPictureGoingOnPastItsImage", "dressup_hair_02.png", pngGoingOn(96, 64, 64));
    text("HairDescriptionEmbeddingAPictureGoingOn", hair,
         plistWith(hair, "<key>textureFileName</key><string>absent.png</string><key>textureImageData</key><string>" +
                             base64(pngGoingOn(96, 64, 64)) + "</string>"));
    text("ButtonSoundWavLyingAboutItsByteRate", "Button.mp3", wav(3900, 1000, 100000000));
    text("MusicMidi", "BG.mp3", midiFile());
    return out;
}

class BrokenResource : public gametest::GameSession, public testing::WithParamInterface<Broken> {};

TEST_P(BrokenResource, PlaythroughReachesItsEndNamesTheFileOnceAndLeavesNothingBehind) {
    const Broken& b = GetParam();
    ResourceFolder folder;
    if (b.damage == Damage::Missing) {
        folder.remove(b.file);
    } else {
        folder.write(b.file, damaged(b));
    }
    const Live before = live();
    {
        testkit::HeadlessEngine h(768, 1024, true, folder.path());
        Player p(h);
        const Progress progress = playThrough(p);
        EXPECT_TRUE(progress.finished) << "stopped after "
                                       << (progress.reached.empty() ? "nothing" : progress.reached.back());

        // Back on the title, sparkles over, nothing cached that nothing shows.
        EXPECT_EQ(eng::ParticleSystem::liveCount(), 0u);
        h->textures().purgeUnused();
        const Live atEnd = live();
        // The same title screen, freshly built, is the baseline.
        h->replaceScene(HelloWorld::createScene());
        p.frames(1);
        h->textures().purgeUnused();
        EXPECT_EQ(atEnd, live()) << "the playthrough left objects behind";

        const std::string named = b.named.empty() ? b.file : b.named;
        std::string all;
        for (const auto& l : h.logs) {
            if (l.find("==>") == std::string::npos) {
                all += "  " + l + "\n";
            }
        }
        EXPECT_EQ(linesNaming(h.logs, named), b.lines) << "log lines other than touches:\n" << all;

        // The photo was saved and handed over, whatever else was broken.
        const auto calls = jvmtest::calls();
        EXPECT_NE(std::find(calls.begin(), calls.end(), "SaveImageAndroidJNI true"), calls.end());
        EXPECT_TRUE(fs::exists(h.writableDir() + "/Image_Save.png"));
    }
    EXPECT_EQ(live(), before) << "the engine's objects outlived it";
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenResource, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Broken>& param) { return param.param.name; });

// An endless description, tapped again and again: each system is capped in
// particles and in emission time, so the pile stops growing and then goes.
TEST(EndlessEffect, RepeatedTapsDoNotPileUpForever) {
    resetGameGlobals();
    ResourceFolder folder;
    const char* hair = "Hair_partical.plist";
    folder.write(hair, plistWith(hair, "<key>duration</key><real>-1</real>"
                                       "<key>maxParticles</key><integer>50000000</integer>"
                                       "<key>particleLifespan</key><real>40</real>"));
    testkit::HeadlessEngine h(768, 1024, true, folder.path());
    Player p(h, 60);
    h->runWithScene(DressUpScene::createScene());
    p.frames(1);
    auto* studio = layerOf<DressUpScene>(h.engine());
    ASSERT_NE(studio, nullptr);

    constexpr int kTaps = 12;
    std::size_t most = 0;
    for (int i = 0; i < kTaps; ++i) {
        p.tap(studio->hairButton);
        p.seconds(0.5);
        ASSERT_NE(studio->itemEffect, nullptr);
        EXPECT_LE(studio->itemEffect->config().maxParticles, eng::ParticleConfig::kMaxParticlesCap);
        EXPECT_LE(studio->itemEffect->config().duration, eng::ParticleConfig::kMaxDuration);
        for (eng::Node* child : studio->sortedChildren()) {
            if (auto* ps = dynamic_cast<eng::ParticleSystem*>(child)) {
                EXPECT_LE(ps->particleCount(), static_cast<std::size_t>(eng::ParticleConfig::kMaxParticlesCap));
            }
        }
        most = std::max(most, eng::ParticleSystem::liveCount());
    }
    EXPECT_LE(most, static_cast<std::size_t>(kTaps));
    // After the longest emission and the longest life, every one is gone.
    p.seconds(eng::ParticleConfig::kMaxDuration + eng::ParticleConfig::kMaxLifespan + 1);
    EXPECT_EQ(eng::ParticleSystem::liveCount(), 0u) << "an endless effect outlived its caps";
    // Twelve loads, reported once: endless, too many, too long-lived, and the
    // lifespan variance that no longer fits under the cap.
    EXPECT_EQ(linesNaming(h.logs, hair), 4);
}

// A description that is mended while the game runs is read again on the
// next tap; until then the broken one is not read (nor reported) again.
TEST(MendedDescription, IsReadAfreshOnTheNextTap) {
    resetGameGlobals();
    ResourceFolder folder;
    const char* hair = "Hair_partical.plist";
    folder.write(hair, "<plist><dict><key>maxParticles</key>");
    testkit::HeadlessEngine h(768, 1024, true, folder.path());
    Player p(h);
    h->runWithScene(DressUpScene::createScene());
    p.frames(1);
    auto* studio = layerOf<DressUpScene>(h.engine());
    ASSERT_NE(studio, nullptr);

    for (int i = 0; i < 3; ++i) {
        p.tap(studio->hairButton);
        EXPECT_EQ(studio->itemEffect, nullptr);
    }
    EXPECT_EQ(linesNaming(h.logs, hair), 1);
    EXPECT_EQ(studio->hairIndex, 4) << "the wardrobe goes on without its sparkle";

    folder.write(hair, ResourceFolder::original(hair));
    p.tap(studio->hairButton);
    EXPECT_NE(studio->itemEffect, nullptr);
    EXPECT_EQ(linesNaming(h.logs, hair), 1);
}

} // namespace
} // namespace robust
