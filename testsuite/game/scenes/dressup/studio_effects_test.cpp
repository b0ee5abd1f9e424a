// Sparkles: which description each category starts, where, how large and at
// which depth; a description that can't be loaded; effects that pile up.
#include "studio_test.hpp"

#include "support/pictures.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

namespace studiotest {
namespace {

namespace fs = std::filesystem;

// The description as the resource folder holds it.
eng::ParticleConfig configOf(const std::string& plist) {
    std::ifstream in(std::string(DRESSUP_RESOURCES) + "/" + plist);
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    std::string error;
    auto config = eng::ParticleConfig::parse(xml.data(), xml.size(), plist, &error);
    EXPECT_TRUE(config.has_value()) << plist << ": " << error;
    return config.value_or(eng::ParticleConfig{});
}

// Enough of a description to tell the four apart.
void expectFrom(const eng::ParticleSystem* system, const std::string& plist) {
    const eng::ParticleConfig want = configOf(plist);
    EXPECT_EQ(system->config().maxParticles, want.maxParticles) << plist;
    EXPECT_FLOAT_EQ(system->config().duration, want.duration) << plist;
    EXPECT_FLOAT_EQ(system->config().lifespan, want.lifespan) << plist;
    EXPECT_EQ(system->config().textureFileName, want.textureFileName) << plist;
}

struct Effect {
    const char* name;
    eng::Sprite* DressUpScene::*button;
    int page;
    const char* plist;
    bool pair;               // earrings and shoes: left, then right
    eng::Vec2 first, second; // design positions (second only for a pair)
};

const Effect kEffects[] = {
    {"hair", &DressUpScene::hairButton, 1, "Hair_partical.plist", false, {345, 870}, {}},
    {"dress", &DressUpScene::dressButton, 1, "dress_change_part.plist", false, {333, 512}, {}},
    {"coat", &DressUpScene::coatButton, 1, "dress_change_part.plist", false, {333, 512}, {}},
    {"topbottom", &DressUpScene::topBottomButton, 1, "dress_change_part.plist", false, {333, 512}, {}},
    {"cap", &DressUpScene::capButton, 1, "star_blue.plist", false, {370, 904}, {}},
    {"necklace", &DressUpScene::necklaceButton, 2, "star_blue.plist", false, {378, 710}, {}},
    {"earring",
     &DressUpScene::earringButton,
     2,
     "star_earring.plist",
     true,
     {325.096344f, 803.521179f},
     {420.938904f, 803.521179f}},
    {"bag", &DressUpScene::bagButton, 2, "star_blue.plist", false, {514.78479f, 761.590088f}, {}},
    {"bottom", &DressUpScene::bottomButton, 2, "Hair_partical.plist", false, {345, 256}, {}},
    {"shoes",
     &DressUpScene::shoesButton,
     2,
     "star_blue.plist",
     true,
     {356.045471f, 49.759239f},
     {394.981567f, 47.762531f}},
};

struct EffectOnFrame {
    Effect effect;
    Frame frame;
};

void PrintTo(const EffectOnFrame& e, std::ostream* os) {
    *os << e.effect.name << " on " << frameName(e.frame);
}

std::vector<EffectOnFrame> allCases() {
    std::vector<EffectOnFrame> out;
    for (const Frame f : {Frame{768, 1024, 1.f}, Frame{1080, 1920, 0.75f}}) {
        for (const Effect& e : kEffects) {
            out.push_back({e, f});
        }
    }
    return out;
}

class EffectPlacement : public StudioTest, public testing::WithParamInterface<EffectOnFrame> {
protected:
    EffectPlacement() : StudioTest(GetParam().frame.width, GetParam().frame.height) {}

    void expectPlaced(const eng::ParticleSystem* system, eng::Vec2 design) {
        ASSERT_NE(system, nullptr);
        const float qx = GetParam().frame.scaleX;
        EXPECT_EQ(system->parent(), studio);
        EXPECT_EQ(system->localZOrder(), 100);
        // x follows the screen's width; y and the size do not (scaleY is 1).
        EXPECT_FLOAT_EQ(system->position().x, design.x * qx);
        EXPECT_FLOAT_EQ(system->position().y, design.y);
        EXPECT_FLOAT_EQ(system->scaleX(), studio->scaleY);
        EXPECT_FLOAT_EQ(system->scaleY(), studio->scaleY);
        expectFrom(system, GetParam().effect.plist);
        // Over the character, the panel and the buttons; under the menu only.
        EXPECT_GT(drawIndex(system), drawIndex(studio->downButton));
        EXPECT_GT(drawIndex(system), drawIndex(studio->handSprite));
        EXPECT_LT(drawIndex(system), drawIndex(studio->toolMenu));
    }
};

TEST_P(EffectPlacement, StartsItsDescriptionAtItsPlace) {
    const Effect e = GetParam().effect;
    openStudio();
    if (e.page == 2) {
        toPage2();
    }
    tapNode(studio->*e.button);
    const auto effects = effectsOf(*studio);
    if (!e.pair) {
        ASSERT_EQ(effects.size(), 1u);
        EXPECT_EQ(studio->itemEffect, effects[0]);
        EXPECT_EQ(studio->leftEffect, nullptr);
        EXPECT_EQ(studio->rightEffect, nullptr);
        expectPlaced(studio->itemEffect, e.first);
    } else {
        ASSERT_EQ(effects.size(), 2u);
        EXPECT_EQ(studio->itemEffect, nullptr);
        EXPECT_EQ(studio->leftEffect, effects[0]) << "left added first";
        EXPECT_EQ(studio->rightEffect, effects[1]);
        expectPlaced(studio->leftEffect, e.first);
        expectPlaced(studio->rightEffect, e.second);
    }
}

INSTANTIATE_TEST_SUITE_P(Categories, EffectPlacement, testing::ValuesIn(allCases()), [](const auto& p) {
    return std::string(p.param.effect.name) + "_" + frameName(p.param.frame);
});

// While the studio rests its taps' sounds and sparkles are made ready, one a
// frame (each costs a frame's worth on a slow phone; a sparkle's read takes
// a step for its file and each step of its parse), within a second, so the
// first tap of a category reads and decodes nothing: it only plays them.
TEST_F(StudioTest, TapSoundsAndSparklesAreReadyBeforeTheFirstTaps) {
    openStudio();
    eng::Audio& audio = game->audio();
    eng::ParticleLibrary& library = *game->context().particles;
    std::size_t sounds = audio.cachedEffectCount(), sparkles = library.size();
    for (int frame = 0; frame < 60; ++frame) {
        game.frames(1);
        const std::size_t made = (audio.cachedEffectCount() - sounds) + (library.size() - sparkles);
        EXPECT_LE(made, 1u) << "frame " << frame << " made " << made << " ready";
        sounds = audio.cachedEffectCount();
        sparkles = library.size();
    }
    EXPECT_GE(sounds, 4u) << "the taps' sounds";
    EXPECT_GE(sparkles, 4u) << "the four sparkles";
    for (const Effect& e : kEffects) {
        if (e.page == 1) {
            tapNode(studio->*e.button);
        }
    }
    EXPECT_EQ(audio.cachedEffectCount(), sounds) << "a first tap decoded a sound";
    EXPECT_EQ(library.size(), sparkles) << "a first tap read a sparkle";
    EXPECT_GE(game.countAudio("playEffect MakeUp_Items.mp3"), 1) << "the taps played their sound";
}

using EffectsTest = StudioTest;

// A new effect does not stop the one before; the member names the newest.
TEST_F(EffectsTest, EffectsOverlapAndTheMemberNamesTheNewest) {
    openStudio();
    tapNode(studio->hairButton);
    eng::ParticleSystem* hair = studio->itemEffect;
    tapNode(studio->dressButton);
    const auto effects = effectsOf(*studio);
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[0], hair);
    EXPECT_TRUE(hair->isEmitting());
    EXPECT_EQ(studio->itemEffect, effects[1]);
    EXPECT_FLOAT_EQ(studio->itemEffect->position().y, 512.f);
}

// Quick taps pile systems up at one place; each is finite and leaves the
// layer by itself, so nothing is left once they played out.
TEST_F(EffectsTest, PiledUpEffectsAllPlayOutAndLeave) {
    openStudio();
    const std::size_t before = studio->children().size();
    const eng::Vec2 at = viewOf(studio->hairButton);
    for (int i = 0; i < 10; ++i) {
        game->touchBegan(0, at);
        game->touchEnded(0, at);
    }
    game.frames(1);
    const auto effects = effectsOf(*studio);
    ASSERT_EQ(effects.size(), 10u);
    for (const eng::ParticleSystem* p : effects) {
        EXPECT_EQ(p->position(), eng::Vec2(345, 870));
    }
    EXPECT_EQ(studio->hairIndex, 2); // 2..9, then 1, then 2
    game.seconds(2);                 // longer than any description emits plus a particle lives
    EXPECT_TRUE(effectsOf(*studio).empty());
    EXPECT_EQ(studio->children().size(), before);
}

// The members only watch their sparkles: once a sparkle has played out and
// left the layer, its member reads as gone instead of pointing at freed
// memory (AddressSanitizer would see any read of it), while a sparkle still
// playing keeps its member.
TEST_F(EffectsTest, AMemberReadsAsGoneOnceItsSparkleLeft) {
    openStudio();
    tapNode(studio->hairButton); // one sparkle on the item
    toPage2();
    tapNode(studio->earringButton); // a pair, left and right
    ASSERT_NE(studio->itemEffect, nullptr);
    ASSERT_NE(studio->leftEffect, nullptr);
    ASSERT_NE(studio->rightEffect, nullptr);

    game.seconds(2); // longer than any description emits plus a particle lives
    ASSERT_TRUE(effectsOf(*studio).empty());
    EXPECT_EQ(studio->itemEffect, nullptr);
    EXPECT_EQ(studio->leftEffect, nullptr);
    EXPECT_EQ(studio->rightEffect, nullptr);
    EXPECT_EQ(studio->leftEffect.get(), nullptr);

    tapNode(studio->shoesButton); // new sparkles: the members follow them
    const auto effects = effectsOf(*studio);
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(studio->leftEffect, effects[0]);
    EXPECT_EQ(studio->rightEffect, effects[1]);
    EXPECT_EQ(studio->itemEffect, nullptr) << "the hair's sparkle stays gone";
    EXPECT_TRUE(studio->leftEffect->isEmitting());
}

// A resource folder like the game's, with one description broken and one
// missing.
class BrokenEffectsTest : public StudioTest {
protected:
    BrokenEffectsTest() : StudioTest(768, 1024, makeResources()) {}

    static std::string makeResources() {
        static testkit::TempDir dir;
        static bool made = false;
        if (!made) {
            made = true;
            for (const auto& e : fs::directory_iterator(DRESSUP_RESOURCES)) {
                const std::string name = e.path().filename().string();
                if (name == "Hair_partical.plist" || name == "star_blue.plist") {
                    continue;
                }
                fs::create_symlink(e.path(), fs::path(dir.path()) / name);
            }
            testkit::writeBytes(dir.path() + "/Hair_partical.plist", "<plist><dict><key>maxPart");
        }
        return dir.path();
    }
};

TEST_F(BrokenEffectsTest, TheItemStillChangesWithoutItsSparkle) {
    openStudio();
    tapNode(studio->hairButton);
    EXPECT_EQ(studio->hairLayer->fileName(), "dressup_hair_02.png");
    EXPECT_EQ(studio->itemEffect, nullptr);
    EXPECT_EQ(game.countAudio("playEffect MakeUp_Items.mp3"), 1);
    bool named = false;
    for (const std::string& line : game.logs) {
        named = named || line.find("Hair_partical.plist") != std::string::npos;
    }
    EXPECT_TRUE(named) << "the broken file is named in the log";

    tapNode(studio->capButton); // its description is missing
    EXPECT_TRUE(studio->capLayer->isVisible());
    EXPECT_EQ(studio->capLayer->fileName(), "dressup_cap_01.png");
    EXPECT_EQ(studio->itemEffect, nullptr);

    // The others still sparkle.
    tapNode(studio->dressButton);
    ASSERT_NE(studio->itemEffect, nullptr);
    EXPECT_FLOAT_EQ(studio->itemEffect->position().x, 333.f);
    toPage2();
    tapNode(studio->shoesButton); // both shoes share the missing one
    EXPECT_EQ(studio->leftEffect, nullptr);
    EXPECT_EQ(studio->rightEffect, nullptr);
    EXPECT_EQ(studio->shoesLayer->fileName(), "dressup_shoes_02.png");
    tapNode(studio->earringButton);
    EXPECT_NE(studio->leftEffect, nullptr);
    EXPECT_NE(studio->rightEffect, nullptr);
    EXPECT_EQ(game.countAudio("playEffect MakeUp_Items.mp3"), 5);
    game.seconds(0.5);
    EXPECT_EQ(runningLayer<DressUpScene>(game.engine()), studio);
}

} // namespace
} // namespace studiotest
