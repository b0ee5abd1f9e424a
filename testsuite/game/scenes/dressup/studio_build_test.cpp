// The studio as its build leaves it: every picture in its place, z-order and
// visibility, the body from the character flags, the carried-over variants,
// the tool menu and the sound state.
#include "studio_test.hpp"

#include "app/scene_kit.hpp"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>

namespace studiotest {
namespace {

// Each row gives file, member, place, z-order, opacity and visibility. Places are design points
// for a 768-wide frame, so only x shrinks on narrower shapes: the background's 384 becomes 288 at
// scale 0.75. The second page of item buttons waits at x = -690, left of the frame, and photo and
// share wait at 50000. The up arrow starts faded, at opacity 51. The row count is used too: a
// picture added to the studio needs a row here, or the child counts below fail.
const scene_probe::Placed<DressUpScene> kPictures[] = {
    {"dressup_bg.png", &DressUpScene::backgroundSprite, {384, 512}, 0, 255, true},
    {"dressup_main.png", &DressUpScene::bodySprite, {362.035675f, 467.041016f}, 2, 255, true},
    {"on_hand.png", &DressUpScene::handSprite, {362.035675f, 467.041016f}, 9, 255, true},
    {"dressup_eye_shadow_01.png", &DressUpScene::eyeShadowLayer, {371.020905f, 835.468689f}, 2, 255, true},
    {"dressup_eyeback.png", &DressUpScene::eyeBackSprite, {362.035675f, 467.041016f}, 2, 255, true},
    {"dressup_lips_01.png", &DressUpScene::lipsLayer, {372.019257f, 783.554016f}, 2, 255, true},
    {"dressup_eye_01.png", &DressUpScene::eyeLayer, {372.019257f, 831.475281f}, 2, 255, true},
    {"dressup_blusher_01.png", &DressUpScene::blusherLayer, {371.020905f, 794.53595f}, 2, 255, true},
    {"dressup_eyebrow_01.png", &DressUpScene::eyebrowLayer, {372.019257f, 851.442444f}, 2, 255, true},
    {"dressup_eyelash_01.png", &DressUpScene::eyelashLayer, {371.020905f, 835.468689f}, 2, 255, true},
    {"dressup_hair_01.png", &DressUpScene::hairLayer, {376.012695f, 820.493347f}, 7, 255, true},
    {"dressup_erring_01.png", &DressUpScene::earringLayer, {372.019257f, 787.547485f}, 8, 255, true},
    {"dressup_cap_01.png", &DressUpScene::capLayer, {374.015961f, 910.352295f}, 8, 255, false},
    {"dressup_saree_01.png", &DressUpScene::dressLayer, {356.045471f, 532.965576f}, 5, 255, true},
    {"dressup_necklace_01.png", &DressUpScene::necklaceLayer, {375.014343f, 698.693359f}, 6, 255, false},
    {"dressup_bag_01.png", &DressUpScene::bagLayer, {372.019257f, 597.85083f}, 8, 255, true},
    {"dressup_bottom_01.png", &DressUpScene::bottomLayer, {350.055328f, 217.483749f}, 3, 255, false},
    {"dressup_shoes_01.png", &DressUpScene::shoesLayer, {372.019257f, 49.759239f}, 4, 255, true},
    {"dressup_cot_01.png", &DressUpScene::coatLayer, {372.019257f, 598.857361f}, 5, 255, false},
    {"dressup_topbottom_01.png", &DressUpScene::topBottomLayer, {350.055328f, 311.32962f}, 3, 255, false},
    {"dressup_pnl.png", &DressUpScene::panelSprite, {685.503662f, 502.01651f}, 49, 255, true},
    {"dressup_down.png", &DressUpScene::downButton, {689, 167}, 51, 255, true},
    {"dressup_up.png", &DressUpScene::upButton, {689, 842}, 49, 51, true},
    {"dressup_hairstyles_btn.png", &DressUpScene::hairButton, {690, 746}, 50, 255, true},
    {"dressup_dress_btn.png", &DressUpScene::dressButton, {690, 626}, 50, 255, true},
    {"dressup_top_03.png", &DressUpScene::coatButton, {690, 507}, 50, 255, true},
    {"DressupBtb_Topbottom_04.png", &DressUpScene::topBottomButton, {690, 383}, 50, 255, true},
    {"dressup_capBtn.png", &DressUpScene::capButton, {690, 260}, 50, 255, true},
    {"dressup_necklace_btn.png", &DressUpScene::necklaceButton, {-690, 746}, 50, 255, true},
    {"dressup_erring.png", &DressUpScene::earringButton, {-690, 626}, 50, 255, true},
    {"dressup_bag_btn.png", &DressUpScene::bagButton, {-690, 507}, 50, 255, true},
    {"dressup_bottomBtn_04.png", &DressUpScene::bottomButton, {-690, 383}, 50, 255, true},
    {"dressup_shoes_btn.png", &DressUpScene::shoesButton, {-690, 260}, 50, 255, true},
    {"camera.png", &DressUpScene::cameraButton, {50000, 50000}, 10, 255, true},
    {"share.png", &DressUpScene::shareButton, {50000, 50000}, 10, 255, true},
    {"right.png", &DressUpScene::doneButton, {68, 60}, 10, 255, true},
};

// Takes the session from GameSession and the frame shape from the parameter, so each TEST_P below
// runs once per shape. It opens its own Studio at that size instead of using the StudioTest
// fixture.
class StudioLayout : public gametest::GameSession, public testing::WithParamInterface<Frame> {};

TEST_P(StudioLayout, EveryPictureInItsPlaceOrderAndVisibility) {
    const Frame frame = GetParam();
    Studio s(frame.width, frame.height);
    DressUpScene* studio = s.open();
    ASSERT_NE(studio, nullptr);

    // Only the width is fitted to the frame. The height is 1024 points on both shapes, so the y
    // scale stays 1.
    EXPECT_FLOAT_EQ(studio->scaleX, frame.scaleX);
    EXPECT_FLOAT_EQ(studio->scaleY, 1.f);
    EXPECT_EQ(studio->visibleSize, s.game->visibleSize());
    EXPECT_EQ(studio->touchLocation, eng::Vec2(0, 0));

    // 36 rows plus the menu make 37 children. This is an ASSERT because a picture too many or
    // missing would make the row-by-row comparison misleading.
    ASSERT_EQ(studio->children().size(), std::size(kPictures) + 1); // and the menu
    // The scale turns the table's design x into the frame's x, for example 690 * 0.75 = 517.5. The
    // tolerance of a hundredth of a point absorbs float rounding in the long fractions.
    scene_probe::expectLayout<DressUpScene>(*studio, kPictures, frame.scaleX, 1e-2f);
    // The background is centred on the visible area exactly.
    EXPECT_EQ(studio->backgroundSprite->position(),
              eng::Vec2(studio->visibleSize.width / 2, studio->visibleSize.height / 2));

    EXPECT_EQ(studio->panelPage, 1);
    // A counter at 1 does not mean that the item is worn: necklace, coat and top-and-bottom start
    // at 1 while their layers are hidden.
    const int counters[] = {studio->hairIndex, studio->dressIndex, studio->necklaceIndex, studio->earringIndex,
                            studio->bagIndex,  studio->shoesIndex, studio->coatIndex,     studio->topBottomIndex};
    for (int c : counters) {
        EXPECT_EQ(c, 1);
    }
    // Cap and bottom are the two counters that start at 0. For the cap this means the first tap
    // shows picture 01, where hair, starting at 1, goes straight to 02.
    EXPECT_EQ(studio->capIndex, 0);
    EXPECT_EQ(studio->bottomIndex, 0);
    // No item has been picked yet, so the three effect pointers must be null, not left unset, and
    // no effect may hang in the scene.
    EXPECT_EQ(studio->itemEffect, nullptr);
    EXPECT_EQ(studio->leftEffect, nullptr);
    EXPECT_EQ(studio->rightEffect, nullptr);
    EXPECT_TRUE(effectsOf(*studio).empty());
}

// The menu: a column left of the centre, home on top, above everything.
TEST_P(StudioLayout, ToolMenuHoldsRestartMusicHomeLeftOfCentre) {
    const Frame frame = GetParam();
    Studio s(frame.width, frame.height);
    DressUpScene* studio = s.open();
    ASSERT_NE(studio, nullptr);
    ASSERT_NE(studio->toolMenu, nullptr);
    EXPECT_EQ(studio->toolMenu->parent(), studio);
    EXPECT_EQ(studio->toolMenu->localZOrder(), 1000);
    // drawIndex counts from 0, so with 37 children the last drawn has index 36. The z-order of
    // 1000 puts the menu over the panel and its buttons, which use 49 to 51.
    EXPECT_EQ(drawIndex(studio->toolMenu), static_cast<int>(studio->children().size()) - 1) << "drawn last";
    // The menu sits at the centre of the visible area, so the item positions below are offsets
    // from that centre and not places in the frame.
    EXPECT_EQ(studio->toolMenu->position(), eng::Vec2(studio->visibleSize.width / 2, studio->visibleSize.height / 2));

    // The offset is in design points from the menu's centre; x is scaled with the frame and y is
    // not.
    struct Item {
        eng::MenuItemImage* item;
        const char* normal;
        eng::Vec2 offset;
        int tag;
    };
    // Listed in the order the menu holds them, which is also bottom to top: y 60, 180, 300. The
    // loop pairs row i with menu child i, so the two orders must match.
    const Item items[] = {{studio->restartItem, "Refresh.png", {-310, 60}, 1004},
                          {studio->musicItem, "music_on.png", {-310, 180}, 1003},
                          {studio->homeItem, "home.png", {-310, 300}, 1002}};
    const auto& menuChildren = studio->toolMenu->children();
    // The loop indexes both lists up to 2, so it may only run when the menu has exactly three
    // children.
    ASSERT_EQ(menuChildren.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const Item& it = items[i];
        SCOPED_TRACE(it.normal);
        ASSERT_NE(it.item, nullptr);
        EXPECT_EQ(menuChildren[i].get(), it.item) << "menu order is restart, music, home";
        EXPECT_EQ(it.item->tag(), it.tag);
        // At scale 0.75 the offset -310 becomes -232.5. In a frame 576 points wide the item then
        // stands at 288 - 232.5 = 55.5 from the left edge.
        EXPECT_NEAR(it.item->position().x, it.offset.x * frame.scaleX, 1e-3);
        EXPECT_NEAR(it.item->position().y, it.offset.y, 1e-3);
        EXPECT_FLOAT_EQ(it.item->scaleX(), frame.scaleX);
        EXPECT_FLOAT_EQ(it.item->scaleY(), 1.f);
        ASSERT_NE(it.item->normalImage(), nullptr);
        EXPECT_EQ(it.item->normalImage()->fileName(), it.normal);
        ASSERT_NE(it.item->selectedImage(), nullptr);
        // The pressed picture is the same file as the normal one, so a press alone does not change
        // which picture an item shows.
        EXPECT_EQ(it.item->selectedImage()->fileName(), it.normal);
        EXPECT_TRUE(it.item->isVisible());
    }
    // Home highest, restart lowest, all left of the centre.
    EXPECT_GT(studio->homeItem->position().y, studio->musicItem->position().y);
    EXPECT_GT(studio->musicItem->position().y, studio->restartItem->position().y);
    // position() is relative to the menu, so the item's centre in the frame is needed to compare
    // it with half the visible width.
    EXPECT_LT(Studio::centreOf(studio->musicItem).x, studio->visibleSize.width / 2);
}

// The scale is the visible width over the 768 design width. 768x1024 fits exactly and gives 1;
// 1080x1920 is 1080 / 1920 * 1024 = 576 points wide, and 576 / 768 = 0.75.
INSTANTIATE_TEST_SUITE_P(Frames, StudioLayout, testing::Values(Frame{768, 1024, 1.f}, Frame{1080, 1920, 0.75f}),
                         [](const auto& p) { return frameName(p.param); });

using StudioBuildTest = StudioTest;

// Equal z-orders draw in the order they were added.
TEST_F(StudioBuildTest, FaceLayersStackInBuildOrderOverTheBody) {
    // The body and the seven face layers all have z-order 2, so only the order in which the build
    // adds them keeps the make-up above the skin. The same holds for other ties, such as dress and
    // coat at 5 or earrings, cap and bag at 8. Moving one add call in the build can therefore
    // change the picture without any z-order changing.
    openStudio();
    const eng::Node* stack[] = {
        studio->backgroundSprite, studio->bodySprite,  studio->eyeShadowLayer, studio->eyeBackSprite,
        studio->lipsLayer,        studio->eyeLayer,    studio->blusherLayer,   studio->eyebrowLayer,
        studio->eyelashLayer,     studio->bottomLayer, studio->topBottomLayer, studio->shoesLayer,
        studio->dressLayer,       studio->coatLayer,   studio->necklaceLayer,  studio->hairLayer,
        studio->earringLayer,     studio->capLayer,    studio->bagLayer,       studio->handSprite,
        studio->cameraButton,     studio->shareButton, studio->doneButton,     studio->panelSprite,
        studio->upButton,         studio->hairButton,  studio->downButton};
    // Comparing neighbours is enough: if each is drawn before the next, the whole list is in
    // order. The index in the message names the later one of the pair.
    for (std::size_t i = 1; i < std::size(stack); ++i) {
        EXPECT_LT(drawIndex(stack[i - 1]), drawIndex(stack[i])) << "at " << i;
    }
}

// The body: the first flag at exactly 1 wins, in the order 1, 2, 3.
TEST_F(StudioBuildTest, BodyFollowsTheFirstCharacterFlagThatIsOne) {
    struct Case {
        int c1, c2, c3;
        const char* body;
    };
    // The last two rows show that a flag counts only at exactly 1. With 2, 0, 1 the first flag is
    // passed over and the third gives the white body; with -1, 2, 0 no flag counts and the main
    // body is the fallback, as with all zeros.
    const Case cases[] = {
        {0, 0, 0, "dressup_main.png"},  {1, 0, 0, "dressup_main.png"},  {0, 1, 0, "dressup_black.png"},
        {0, 0, 1, "dressup_white.png"}, {0, 1, 1, "dressup_black.png"}, {1, 1, 1, "dressup_main.png"},
        {1, 0, 1, "dressup_main.png"},  {2, 0, 1, "dressup_white.png"}, {-1, 2, 0, "dressup_main.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.c1 << c.c2 << c.c3);
        // The flags must be set before openStudio, because the body is chosen during the build.
        // Each case therefore opens a new studio.
        SELECTED_CHAR_1 = c.c1;
        SELECTED_CHAR_2 = c.c2;
        SELECTED_CHAR_3 = c.c3;
        openStudio();
        EXPECT_EQ(studio->bodySprite->fileName(), c.body);
        EXPECT_TRUE(studio->bodySprite->isVisible());
        EXPECT_EQ(studio->bodySprite->localZOrder(), 2);
        // The build reads the flags and leaves them as they were.
        EXPECT_EQ(SELECTED_CHAR_1, c.c1);
        EXPECT_EQ(SELECTED_CHAR_2, c.c2);
        EXPECT_EQ(SELECTED_CHAR_3, c.c3);
    }
}

// One carried-over value: the global that brings it in, the layer it changes and the pattern of
// that layer's file names.
struct Carried {
    const char* name;
    int* global;
    // A pointer to member, not to a sprite, because each case opens a new studio; the test applies
    // it to the current one.
    eng::Sprite* DressUpScene::*layer;
    const char* pattern;
    // True when the layer stays hidden unless a value from 1 to 9 shows it. Eyelash, eye shadow
    // and blusher are true here although kPictures lists them as shown; both hold when their
    // globals carry a 1.
    bool hiddenByBuild; // step before the carried-over values
};

// The cap takes its value from BRIDGE_DRESS, and the dress layer has no row. A new carried-over
// global needs a row here so that the test also sets it to 0 while the others are tried.
const Carried kCarried[] = {
    {"hair", &BRIDGE_HAIR, &DressUpScene::hairLayer, "dressup_hair_%02d.png", false},
    {"eyes", &BRIDGE_EYES, &DressUpScene::eyeLayer, "dressup_eye_%02d.png", false},
    {"eyebrow", &BRIDGE_EYEBROW, &DressUpScene::eyebrowLayer, "dressup_eyebrow_%02d.png", false},
    {"eyelash", &BRIDGE_EYELESH, &DressUpScene::eyelashLayer, "dressup_eyelash_%02d.png", true},
    {"eyeshadow", &BRIDGE_EYESHADOW, &DressUpScene::eyeShadowLayer, "dressup_eye_shadow_%02d.png", true},
    {"lips", &BRIDGE_LIPS, &DressUpScene::lipsLayer, "dressup_lips_%02d.png", false},
    {"blusher", &BRIDGE_BLUZER, &DressUpScene::blusherLayer, "dressup_blusher_%02d.png", true},
    {"earrings", &BRIDGE_EARINGS, &DressUpScene::earringLayer, "dressup_erring_%02d.png", false},
    {"necklace", &BRIDGE_NECKLACE, &DressUpScene::necklaceLayer, "dressup_necklace_%02d.png", true},
    {"cap (BRIDGE_DRESS)", &BRIDGE_DRESS, &DressUpScene::capLayer, "dressup_cap_%02d.png", true},
};

// Fills the two-digit number into the pattern: the cap pattern with 7 gives dressup_cap_07.png.
// The buffer holds 64 bytes, and a longer name would be cut, not overrun.
std::string variant(const char* pattern, int n) {
    char file[64];
    std::snprintf(file, sizeof file, pattern, n);
    return file;
}

// 1..9 picks that picture and shows the layer; 0, 10 and up, and negative
// values leave the first picture with the build's own visibility.
TEST_F(StudioBuildTest, CarriedOverValuesOnlyOneToNineCount) {
    // Both edges are tried from each side, 0 and 1, then 9 and 10. The value 10 would still fit
    // the two-digit pattern, so only the range check keeps it out.
    const int values[] = {0, 1, 2, 5, 9, 10, 11, 99, -1, -9};
    for (const Carried& c : kCarried) {
        for (int v : values) {
            SCOPED_TRACE(testing::Message() << c.name << " = " << v);
            // Clears what the previous round left behind. The loop then sets the carried globals
            // to 0, since the state after a reset may itself carry values.
            resetGameGlobals();
            // The others at 0 so that only this one shows its effect.
            for (const Carried& other : kCarried) {
                *other.global = 0;
            }
            *c.global = v;
            openStudio();
            const eng::Sprite* layer = studio->*c.layer;
            const bool counts = v >= 1 && v <= 9;
            EXPECT_EQ(layer->fileName(), variant(c.pattern, counts ? v : 1));
            // For the eyelash, 0 leaves the layer hidden and 5 shows it. The hair is shown either
            // way, because the build does not hide it.
            EXPECT_EQ(layer->isVisible(), counts || !c.hiddenByBuild);
            // Every other carried layer stays as the build made it.
            for (const Carried& other : kCarried) {
                // Both references point into kCarried, so equal addresses mean the same row, the
                // one under test.
                if (&other == &c) {
                    continue;
                }
                const eng::Sprite* o = studio->*other.layer;
                // Catches a global wired to the wrong layer: with the others at 0, each other
                // layer must keep picture 01 and its built visibility.
                EXPECT_EQ(o->fileName(), variant(other.pattern, 1)) << other.name;
                EXPECT_EQ(o->isVisible(), !other.hiddenByBuild) << other.name;
            }
        }
    }
}

// The counters start where the build sets them, whatever the first
// pictures are: hair carried in at 5 still steps to picture 02.
TEST_F(StudioBuildTest, CarriedOverPicturesDoNotMoveTheCounters) {
    BRIDGE_HAIR = 5;
    BRIDGE_DRESS = 7;
    openStudio();
    EXPECT_EQ(studio->hairLayer->fileName(), "dressup_hair_05.png");
    EXPECT_EQ(studio->capLayer->fileName(), "dressup_cap_07.png");
    EXPECT_EQ(studio->hairIndex, 1);
    EXPECT_EQ(studio->capIndex, 0);
    // The tap steps from the counter and not from the picture on screen: hair goes 1 to 2 and
    // shows 02 although 05 was worn, and the cap goes 0 to 1 and shows 01 in place of 07.
    tapNode(studio->hairButton);
    tapNode(studio->capButton);
    EXPECT_EQ(studio->hairLayer->fileName(), "dressup_hair_02.png");
    EXPECT_EQ(studio->capLayer->fileName(), "dressup_cap_01.png");
}

TEST_F(StudioBuildTest, SoundOnResumesMusicAndShowsMusicOn) {
    // The music is started and then paused, so that finding it playing at the end proves the build
    // resumed it. MUSIC is not set here; the test relies on the session starting with sound on.
    game->audio().playBackgroundMusic("BG.mp3", true);
    game->audio().pauseBackgroundMusic();
    // Drops the records of the two calls above, so that the counts below hold only what the build
    // itself did.
    game.clearRecords();
    auto layer = DressUpScene::create();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(game.countAudio("resumeMusic"), 1);
    EXPECT_EQ(game.countAudio("pauseMusic"), 0);
    EXPECT_EQ(game.countAudio("playMusic BG.mp3 loop"), 0) << "resumed, not restarted";
    EXPECT_FLOAT_EQ(game->audio().effectsVolume(), 5.f);
    EXPECT_EQ(layer->musicItem->normalImage()->fileName(), "music_on.png");
    EXPECT_EQ(layer->musicItem->selectedImage()->fileName(), "music_on.png");
    EXPECT_TRUE(game->audio().isBackgroundMusicPlaying());
}

TEST_F(StudioBuildTest, SoundOffPausesMusicAndShowsMusicOff) {
    game->audio().playBackgroundMusic("BG.mp3", true);
    game.clearRecords();
    // Must come before create, since the build reads MUSIC to choose between pausing and resuming.
    // The last check makes sure the build did not write to it.
    MUSIC = 0;
    auto layer = DressUpScene::create();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(game.countAudio("pauseMusic"), 1);
    EXPECT_EQ(game.countAudio("resumeMusic"), 0);
    EXPECT_FLOAT_EQ(game->audio().effectsVolume(), 0.f);
    EXPECT_EQ(layer->musicItem->normalImage()->fileName(), "music_off.png");
    // With sound off only the normal picture is swapped; the pressed one remains music_on.png.
    EXPECT_EQ(layer->musicItem->selectedImage()->fileName(), "music_on.png") << "pressed picture stays";
    EXPECT_FALSE(game->audio().isBackgroundMusicPlaying());
    EXPECT_EQ(MUSIC, 0);
}

// Before the finish the photo and share buttons are out of reach.
TEST_F(StudioBuildTest, WherePhotoAndShareWillStandNothingHappensYet) {
    openStudio();
    // These two points are where the buttons will stand after the finish. Until then the buttons
    // wait at 50000, so the taps must not reach them.
    tapDesign({700 * studio->scaleX, 800});
    tapDesign({700 * studio->scaleX, 680});
    // Gives any work put off to a later frame the chance to show itself before the checks.
    game.frames(5);
    // A photo or share tap could show itself as a call into Java, a sound or a saved image, so all
    // three are checked.
    EXPECT_TRUE(jvmtest::calls().empty());
    EXPECT_EQ(game.countAudio("playEffect Camera.mp3"), 0);
    EXPECT_EQ(game.countAudio("playEffect Click_2.mp3"), 0);
    EXPECT_FALSE(std::filesystem::exists(game.writableDir() + "/Image_Save.png"));
}

// Each child of the layer: its picture, place, z-order, opacity and visibility.
std::vector<std::string> describe(const eng::Node& layer) {
    std::vector<std::string> out;
    for (const auto& child : layer.children()) {
        const auto* sprite = dynamic_cast<const eng::Sprite*>(child.get());
        out.push_back((sprite != nullptr ? sprite->fileName() : std::string("node")) + " " +
                      std::to_string(child->position().x) + "," + std::to_string(child->position().y) + " z" +
                      std::to_string(child->localZOrder()) + " o" + std::to_string(child->opacity()) +
                      (child->isVisible() ? " shown" : " hidden"));
    }
    return out;
}

// Every pixel of the frame drawn last.
std::vector<std::uint32_t> framePixels(const testkit::HeadlessEngine& game, int width, int height) {
    std::vector<std::uint32_t> out;
    out.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const eng::Color4B c = game.pixel(x, y);
            // Red goes in the top byte and alpha in the lowest: 1, 2, 3, 255 gives 0x010203FF.
            // Each colour is widened to 32 unsigned bits first, because a red of 128 or more
            // shifted by 24 would not fit a signed int.
            out.push_back(std::uint32_t{c.r} << 24 | std::uint32_t{c.g} << 16 | std::uint32_t{c.b} << 8 | c.a);
        }
    }
    return out;
}

// A change to the studio builds it over frames while the old scene fades
// out; it ends as the studio built at once, every picture and pixel, with a
// look carried in and the sound off too.
TEST_F(StudioBuildTest, TheStudioBuiltOverFramesOnAChangeIsTheStudioBuiltAtOnce) {
    BRIDGE_HAIR = 3;
    MUSIC = 0;
    // An empty scene runs first, so that the change has an old scene to fade out.
    game->runWithScene(eng::Scene::create());
    game.frames(1);
    scene_kit::changeSceneTo<DressUpScene>();
    game.frames(2);
    ASSERT_TRUE(game->isInTransition());
    auto* fade = dynamic_cast<eng::FadeTransition*>(game->runningScene());
    ASSERT_NE(fade, nullptr);
    // Two frames into the change the new scene must still be incomplete. Without this check a
    // build done in one go would pass the rest of the test.
    EXPECT_FALSE(fade->inWhole()) << "built at once, in the frame that asked for it";
    // Long enough for the fade and the build to end, so that the running scene is the studio and
    // no longer the transition.
    game.seconds(1);
    DressUpScene* built = runningLayer<DressUpScene>(game.engine());
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->hairLayer->fileName(), "dressup_hair_03.png");
    EXPECT_EQ(built->musicItem->normalImage()->fileName(), "music_off.png");
    // Pixels and descriptions are copied out now, because openStudio below puts a second studio in
    // place of this one.
    const auto overFrames = framePixels(game, 768, 1024);
    const auto tree = describe(*built);
    EXPECT_EQ(tree.size(), std::size(kPictures) + 1); // and the menu

    // The globals still hold the carried hair and the sound off, so the second studio is built
    // from the same input, this time at once.
    openStudio();
    EXPECT_EQ(describe(*studio), tree);
    // Draws the second studio; otherwise the pixels read next could still be those of an earlier
    // frame.
    game.frames(1);
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not the values of
    // two lists of 786432 pixels.
    EXPECT_TRUE(framePixels(game, 768, 1024) == overFrames) << "the two studios draw differently";
}

} // namespace
} // namespace studiotest
