// Every picture, particle description and sound the game loads is in the
// resource folder under its exact name and decodes with the engine; every
// sparkle is a short burst that ends by itself.
#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/particles.hpp"
#include "engine/sprite.hpp"
#include "support/headless.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// "dressup_hair_%02d.png" for 1..count.
void addNumbered(std::vector<std::string>& out, const char* pattern, int count) {
    // Numbering starts at 1 and %02d pads to two digits, so a count of 10 gives _01 to _09 and
    // then _10.
    for (int i = 1; i <= count; ++i) {
        // The longest name built here, "dressup_eye_shadow_01.png", takes 25 characters and its
        // terminator. snprintf would cut a name of 64 or more without an error, and the test would
        // then look for the wrong file.
        char name[64];
        // The pattern is not a literal here, so each caller must pass exactly one int conversion.
        std::snprintf(name, sizeof name, pattern, i);
        out.emplace_back(name);
    }
}

// Fixed names come first, spelled exactly as on disk, odd spellings and capitals included; the
// numbered families are appended after them.
std::vector<std::string> gamePictures() {
    std::vector<std::string> p = {// title
                                  "mainscreen_bg.png", "mainscreen_charector.png", "mainscreen_title.png",
                                  "mainscreen_play_btn.png", "more.png", "star.png",
                                  // carousel
                                  "select_character_bg.png", "back.png", "select_character_titl.png", "table.png",
                                  "main.png", "black.png", "white.png", "next_btn.png", "prev_btn.png",
                                  // studio
                                  "dressup_bg.png", "dressup_main.png", "dressup_black.png", "dressup_white.png",
                                  "on_hand.png", "dressup_eyeback.png", "dressup_pnl.png", "dressup_down.png",
                                  "dressup_up.png", "dressup_hairstyles_btn.png", "dressup_dress_btn.png",
                                  "dressup_top_03.png", "DressupBtb_Topbottom_04.png", "dressup_capBtn.png",
                                  "dressup_necklace_btn.png", "dressup_erring.png", "dressup_bag_btn.png",
                                  "dressup_bottomBtn_04.png", "dressup_shoes_btn.png", "camera.png", "share.png",
                                  "right.png", "home.png", "music_on.png", "music_off.png", "Refresh.png"};
    // Six families of nine: the 54 in the size check below.
    for (const char* face : {"dressup_eye_shadow_%02d.png", "dressup_lips_%02d.png", "dressup_eye_%02d.png",
                             "dressup_blusher_%02d.png", "dressup_eyebrow_%02d.png", "dressup_eyelash_%02d.png"}) {
        addNumbered(p, face, 9);
    }
    // Counts differ by family: eight of 9 or 10 and others up to 11 would be easy to mix up, and
    // together they must make 94.
    addNumbered(p, "dressup_hair_%02d.png", 9);
    addNumbered(p, "dressup_saree_%02d.png", 10);
    addNumbered(p, "dressup_cot_%02d.png", 9);
    addNumbered(p, "dressup_topbottom_%02d.png", 9);
    addNumbered(p, "dressup_necklace_%02d.png", 9);
    addNumbered(p, "dressup_bag_%02d.png", 10);
    addNumbered(p, "dressup_erring_%02d.png", 9);
    addNumbered(p, "dressup_cap_%02d.png", 11);
    addNumbered(p, "dressup_shoes_%02d.png", 9);
    addNumbered(p, "dressup_bottom_%02d.png", 9);
    return p;
}

const char* const kEffects[] = {"Button.mp3",    "Click_1.mp3",      "Click_2.mp3",
                                "Tap_Sound.mp3", "MakeUp_Items.mp3", "Camera.mp3"};
const char* const kDescriptions[] = {"Hair_partical.plist", "dress_change_part.plist", "star_blue.plist",
                                     "star_earring.plist"};

TEST(GameResources, EveryPictureIsThereAndDecodes) {
    testkit::HeadlessEngine h;
    const auto pictures = gamePictures();
    // 41 fixed names, 54 for the face and 94 to wear make 189. A picture added to the list needs
    // its term raised here too.
    EXPECT_EQ(pictures.size(), 41u + 54u + 94u);
    for (const std::string& name : pictures) {
        SCOPED_TRACE(name);
        auto sprite = eng::Sprite::create(h->context(), name);
        // Fatal, so the first picture without a texture ends the test, with its name in the trace.
        ASSERT_NE(sprite->texture(), nullptr);
        EXPECT_GT(sprite->contentSize().width, 0.f);
        EXPECT_GT(sprite->contentSize().height, 0.f);
    }
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // log.
    EXPECT_TRUE(h.logs.empty()) << h.logs.front();
}

TEST(GameResources, EverySoundDecodes) {
    testkit::HeadlessEngine h; // dummy audio device: decoding is real
    ASSERT_TRUE(h->audio().isOpen());
    for (const char* name : kEffects) {
        SCOPED_TRACE(name);
        // Zero counts as success; only a negative result fails.
        EXPECT_GE(h->audio().playEffect(name), 0);
    }
    h->audio().playBackgroundMusic("BG.mp3", true);
    EXPECT_TRUE(h->audio().isBackgroundMusicPlaying());
    EXPECT_EQ(h->audio().backgroundMusic(), "BG.mp3");
    EXPECT_TRUE(h.logs.empty()) << h.logs.front();
}

TEST(GameResources, EverySparkleIsAShortBurstThatRemovesItself) {
    testkit::HeadlessEngine h;
    auto scene = eng::Scene::create();
    // Taken before the move below, which leaves the unique pointer empty; the test needs the root
    // to add to and inspect.
    eng::Scene* root = scene.get();
    h->runWithScene(std::move(scene));
    for (const char* name : kDescriptions) {
        SCOPED_TRACE(name);
        auto system = eng::ParticleSystem::create(h->context(), name);
        ASSERT_NE(system, nullptr);
        EXPECT_NE(system->texture(), nullptr);
        // A reference into the system, so it is read only before the system is handed to the scene
        // and removes itself.
        const eng::ParticleConfig& c = system->config();
        EXPECT_GT(c.duration, 0.f) << "an endless effect would never leave the studio";
        // A particle born at the very end may live lifespan plus variance longer. A total below 2
        // is what lets the two seconds run below suffice.
        EXPECT_LT(c.duration + c.lifespan + c.lifespanVariance, 2.f) << "a sparkle is a burst, well under two seconds";
        system->setPosition(384, 512);
        root->add(std::move(system), 100);
        h.seconds(2.0);
        // The whole child list must be empty, so one system that lingers also fails the check for
        // those after it.
        EXPECT_TRUE(root->children().empty()) << "the finished system left its parent";
    }
    EXPECT_TRUE(h.logs.empty()) << h.logs.front();
}

TEST(GameResources, TheResourceFolderStaysWithinItsBudget) {
    std::uintmax_t total = 0;
    // Only the folder's top level is walked; files in subfolders do not count towards the total.
    for (const auto& entry : std::filesystem::directory_iterator(DRESSUP_RESOURCES)) {
        total += entry.is_regular_file() ? entry.file_size() : 0;
    }
    // The limit is 15,728,640 bytes, and a total exactly equal to it fails.
    EXPECT_LT(total, 15u * 1024 * 1024);
}

} // namespace
