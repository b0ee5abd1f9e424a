// Wardrobe cycling: what each category button shows, tap after tap, the
// dress-versus-coat outfit rule, and that only where a touch ends counts.
#include "studio_test.hpp"

#include <cstdio>
#include <iterator>

namespace studiotest {
namespace {

// Taps the wardrobe buttons of a running studio and reads the outcome from the scene's public
// state: picture names, counters, visibility, effects, sounds and log lines. The table below
// drives one parameterized test that walks a category's pictures through a whole round, with
// member pointers picking the button, layer and counter. The remaining tests build on the same
// fixture and cover what crosses categories or belongs to the touch itself. Each test opens its
// own studio first, since the node pointers it taps exist only once the scene runs, and expected
// counters are reckoned from the new studio's starting values.
struct Category {
    const char* name;
    // Pointers to members, not to nodes, so the table can be built before a studio exists. They
    // are resolved against the running scene inside the test.
    eng::Sprite* DressUpScene::*button;
    eng::Sprite* DressUpScene::*layer;
    int DressUpScene::*counter;
    // A printf format taking exactly one int, the picture number; picture() fills it in.
    const char* pattern;
    // Number of the last picture; the tap after it goes back to 01.
    int variants;
    // 2 where the studio opens already counting picture 01, and 1 for cap and bottom, whose first
    // tap brings picture 01 itself.
    int firstShown; // what the first tap in a new studio shows
    // Panel page the button is tapped on; the test turns the panel first when this is 2.
    int page;
};

// Rows are filled by position, so their values must keep the field order of Category. The patterns
// are compared with the layer's file name letter for letter, which is why they follow the art's
// own spelling, such as cot and erring.
const Category kCategories[] = {
    {"hair", &DressUpScene::hairButton, &DressUpScene::hairLayer, &DressUpScene::hairIndex, "dressup_hair_%02d.png", 9,
     2, 1},
    {"dress", &DressUpScene::dressButton, &DressUpScene::dressLayer, &DressUpScene::dressIndex,
     "dressup_saree_%02d.png", 10, 2, 1},
    {"coat", &DressUpScene::coatButton, &DressUpScene::coatLayer, &DressUpScene::coatIndex, "dressup_cot_%02d.png", 9,
     2, 1},
    {"topbottom", &DressUpScene::topBottomButton, &DressUpScene::topBottomLayer, &DressUpScene::topBottomIndex,
     "dressup_topbottom_%02d.png", 9, 2, 1},
    {"cap", &DressUpScene::capButton, &DressUpScene::capLayer, &DressUpScene::capIndex, "dressup_cap_%02d.png", 11, 1,
     1},
    {"necklace", &DressUpScene::necklaceButton, &DressUpScene::necklaceLayer, &DressUpScene::necklaceIndex,
     "dressup_necklace_%02d.png", 9, 2, 2},
    {"earring", &DressUpScene::earringButton, &DressUpScene::earringLayer, &DressUpScene::earringIndex,
     "dressup_erring_%02d.png", 9, 2, 2},
    {"bag", &DressUpScene::bagButton, &DressUpScene::bagLayer, &DressUpScene::bagIndex, "dressup_bag_%02d.png", 10, 2,
     2},
    {"bottom", &DressUpScene::bottomButton, &DressUpScene::bottomLayer, &DressUpScene::bottomIndex,
     "dressup_bottom_%02d.png", 9, 1, 2},
    {"shoes", &DressUpScene::shoesButton, &DressUpScene::shoesLayer, &DressUpScene::shoesIndex,
     "dressup_shoes_%02d.png", 9, 2, 2},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Category's namespace.
// Without it a failing case would print the struct as raw bytes instead of its name.
void PrintTo(const Category& c, std::ostream* os) {
    *os << c.name;
}

// Gives the file name of picture n, padded to two digits: the hair pattern with 2 becomes
// dressup_hair_02.png. The longest name in the table is well under the 64 bytes; snprintf would
// cut a longer one short.
std::string picture(const char* pattern, int n) {
    char file[64];
    std::snprintf(file, sizeof file, pattern, n);
    return file;
}

// Joins the shared studio fixture, at its default 768x1024 frame, to a table row as the parameter.
class CategoryCycle : public StudioTest, public testing::WithParamInterface<Category> {};

// From a new studio: first tap shows firstShown, then up to the last
// picture, then picture 01 (the counter back at 1), then 02. Each picture is
// decoded before its tap comes: a tap makes no frame wait for a decode.
TEST_P(CategoryCycle, TapsStepThroughEveryPictureAndWrap) {
    const Category c = GetParam();
    openStudio();
    // The page turn is itself a tap, so it happens before the loop, where clearRecords drops
    // whatever it recorded.
    if (c.page == 2) {
        toPage2();
    }
    eng::Sprite* button = studio->*c.button;
    eng::Sprite* layer = studio->*c.layer;
    // Hair has 9 pictures and starts at 2: 9 - 2 + 3 = 10 taps, showing 02 to 09, then 01, then
    // 02. Cap starts at 1 with 11 pictures, so 11 - 1 + 3 = 13 taps.
    const int taps = c.variants - c.firstShown + 3; // past the wrap and one more

    int expected = c.firstShown;
    for (int tap = 1; tap <= taps; ++tap) {
        SCOPED_TRACE(testing::Message() << c.name << " tap " << tap);
        // Waiting here, before the tap, leaves the background decoder time to finish the picture
        // this tap will need. The contains check comes before get so that it judges the cache as
        // the decoder left it.
        settlePrefetch(game->textures());
        const std::string next = picture(c.pattern, expected);
        ASSERT_TRUE(game->textures().contains(next)) << "not decoded before its tap";
        const eng::TexturePtr ready = game->textures().get(next);
        // Cleared on each round, so the sound check below sees this tap alone and expects exactly
        // one event.
        game.clearRecords();
        tapNode(button);
        // Compares the texture itself and not just its name: the same file decoded a second time
        // would be another texture under an equal name.
        EXPECT_EQ(layer->texture(), ready) << "the tap decoded its picture again";
        EXPECT_EQ(layer->fileName(), picture(c.pattern, expected));
        EXPECT_EQ(studio->*c.counter, expected);
        EXPECT_TRUE(layer->isVisible());
        EXPECT_EQ(game.audioEvents, Lines{"playEffect MakeUp_Items.mp3"});
        // Mirrors the wrap: with 9 variants, 8 goes to 9 and 9 goes to 1, not to 0 or 10.
        expected = expected == c.variants ? 1 : expected + 1;
    }
    // The layer kept its place through every swap.
    EXPECT_EQ(layer->parent(), studio);
    EXPECT_FLOAT_EQ(layer->scaleX(), studio->scaleX);
}

// The name becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores and wants each one unique. Hence topbottom in one word.
INSTANTIATE_TEST_SUITE_P(Categories, CategoryCycle, testing::ValuesIn(kCategories),
                         [](const auto& p) { return std::string(p.param.name); });

using WardrobeTest = StudioTest;

TEST_F(WardrobeTest, WrapShowsPictureOneAndLeavesTheCounterAtOne) {
    openStudio();
    // Hair opens at 1, so eight taps reach picture 09 and the ninth wraps to 01.
    for (int i = 0; i < 9; ++i) {
        tapNode(studio->hairButton);
    }
    EXPECT_EQ(studio->hairLayer->fileName(), "dressup_hair_01.png");
    EXPECT_EQ(studio->hairIndex, 1);
    // Cap needs twelve: its counter starts a step lower, so eleven taps show 01 to 11 and the
    // twelfth wraps.
    for (int i = 0; i < 12; ++i) {
        tapNode(studio->capButton);
    }
    EXPECT_EQ(studio->capLayer->fileName(), "dressup_cap_01.png");
    EXPECT_EQ(studio->capIndex, 1);
    tapNode(studio->capButton);
    EXPECT_EQ(studio->capLayer->fileName(), "dressup_cap_02.png");
}

// A counter outside its range (however it got there) comes back to 1.
TEST_F(WardrobeTest, CounterOutOfRangeStartsOverAtOne) {
    openStudio();
    // 9 is the last hair picture, so stepping from it is the ordinary wrap. From -5 the tap must
    // give 1 rather than -4, and from 40 it must give 1 rather than 41.
    for (int wild : {-5, 9, 40}) {
        studio->hairIndex = wild;
        tapNode(studio->hairButton);
        EXPECT_EQ(studio->hairIndex, 1) << wild;
        EXPECT_EQ(studio->hairLayer->fileName(), "dressup_hair_01.png");
    }
}

// Expected visibility of the three outfit layers, written in the order dress, coat,
// top-and-bottom.
struct Outfit {
    bool dress, coat, topBottom;
};

// Checks all three layers at once, so an outfit change that forgets to hide or show one of them is
// caught. The expectations are non-fatal and report this function's lines, not the caller's.
void expectOutfit(const DressUpScene* s, Outfit o) {
    EXPECT_EQ(s->dressLayer->isVisible(), o.dress);
    EXPECT_EQ(s->coatLayer->isVisible(), o.coat);
    EXPECT_EQ(s->topBottomLayer->isVisible(), o.topBottom);
}

// Dress, or coat with top-and-bottom: never both. Hidden layers keep their
// pictures and counters and come back with them.
TEST_F(WardrobeTest, DressAndCoatOutfitExcludeEachOtherAndKeepTheirCounters) {
    openStudio();
    expectOutfit(studio, {true, false, false});

    tapNode(studio->dressButton);
    expectOutfit(studio, {true, false, false});
    EXPECT_EQ(studio->dressLayer->fileName(), "dressup_saree_02.png");

    // The coat tap steps only the coat, from 1 to 2. It brings top-and-bottom into view without
    // stepping it, so that layer still shows 01.
    tapNode(studio->coatButton);
    expectOutfit(studio, {false, true, true});
    EXPECT_EQ(studio->coatLayer->fileName(), "dressup_cot_02.png");
    EXPECT_EQ(studio->topBottomLayer->fileName(), "dressup_topbottom_01.png") << "comes back as the build left it";
    EXPECT_EQ(studio->dressIndex, 2);
    EXPECT_EQ(studio->dressLayer->fileName(), "dressup_saree_02.png");

    tapNode(studio->coatButton);
    EXPECT_EQ(studio->coatLayer->fileName(), "dressup_cot_03.png");

    // The dress counter stood at 2 while hidden, so this tap goes on to 03 instead of starting
    // over.
    tapNode(studio->dressButton);
    expectOutfit(studio, {true, false, false});
    EXPECT_EQ(studio->dressLayer->fileName(), "dressup_saree_03.png");
    EXPECT_EQ(studio->coatIndex, 3);
    EXPECT_EQ(studio->coatLayer->fileName(), "dressup_cot_03.png");

    // The same rule from the other side: top-and-bottom steps from 1 to 2, and the coat returns at
    // 03 unstepped.
    tapNode(studio->topBottomButton);
    expectOutfit(studio, {false, true, true});
    EXPECT_EQ(studio->topBottomLayer->fileName(), "dressup_topbottom_02.png");
    EXPECT_EQ(studio->coatLayer->fileName(), "dressup_cot_03.png") << "coat back with its last picture";

    tapNode(studio->coatButton);
    EXPECT_EQ(studio->coatLayer->fileName(), "dressup_cot_04.png");
    EXPECT_EQ(studio->dressIndex, 3);
}

// Neither the outfit rule nor anything else hides hair or the accessories.
TEST_F(WardrobeTest, OtherCategoriesChangeOnlyTheirOwnLayer) {
    openStudio();
    toPage2();
    tapNode(studio->necklaceButton);
    tapNode(studio->bottomButton);
    EXPECT_TRUE(studio->necklaceLayer->isVisible());
    EXPECT_TRUE(studio->bottomLayer->isVisible());
    expectOutfit(studio, {true, false, false});
    // The cap has no picture on show until its own first tap, so it must still be hidden here.
    EXPECT_FALSE(studio->capLayer->isVisible());
    EXPECT_EQ(studio->hairLayer->fileName(), "dressup_hair_01.png");
    EXPECT_TRUE(studio->hairLayer->isVisible());
}

class TouchEndTest : public StudioTest {
protected:
    // A point on no button and no menu item.
    eng::Vec2 freeSpot() const {
        // In design points, near the top of the 1024-high frame. The tests also expect this exact
        // point in the log line and in touchLocation.
        const eng::Vec2 p{200, 980};
        for (const eng::Node* n : std::initializer_list<const eng::Node*>{studio->hairButton, studio->downButton,
                                                                          studio->upButton, studio->doneButton}) {
            EXPECT_FALSE(n->boundingBox().containsPoint(p)) << "pick another free spot for this art";
        }
        // Menu items are looked up through the menu itself, apart from the sprite buttons tested
        // above.
        EXPECT_EQ(studio->toolMenu->itemAt(p), nullptr);
        return p;
    }
};

TEST_F(TouchEndTest, DownElsewhereUpOnAButtonStepsIt) {
    openStudio();
    game.down(game.toView(freeSpot()));
    game.up(viewOf(studio->hairButton));
    EXPECT_EQ(studio->hairLayer->fileName(), "dressup_hair_02.png");
    EXPECT_EQ(game.countAudio("playEffect MakeUp_Items.mp3"), 1);
}

TEST_F(TouchEndTest, DownOnAButtonUpElsewhereDoesNothingButLog) {
    openStudio();
    const eng::Vec2 spot = freeSpot();
    pressNode(studio->hairButton);
    // The finger passes through a third point, so a touch end that used the press or the last move
    // instead of the release would show in the log line.
    game.move(game.toView({400, 900}));
    game.up(game.toView(spot));
    EXPECT_EQ(studio->hairLayer->fileName(), "dressup_hair_01.png");
    EXPECT_EQ(studio->hairIndex, 1);
    EXPECT_TRUE(game.audioEvents.empty());
    EXPECT_TRUE(effectsOf(*studio).empty());
    // Exactly one line: the press and the move add none. %f prints six decimals, so 200 reads
    // 200.000000.
    EXPECT_EQ(game.logs, Lines{"X==>200.000000,Y==980.000000"});
    EXPECT_EQ(studio->touchLocation, spot);
}

TEST_F(TouchEndTest, DownOnOneButtonUpOnAnotherStepsOnlyTheLast) {
    openStudio();
    pressNode(studio->dressButton);
    // The finger crosses the coat button on its way, which must not step it any more than the
    // press on dress does.
    game.move(viewOf(studio->coatButton));
    game.up(viewOf(studio->hairButton));
    EXPECT_EQ(studio->hairIndex, 2);
    EXPECT_EQ(studio->dressIndex, 1);
    EXPECT_EQ(studio->coatIndex, 1);
    EXPECT_FALSE(studio->coatLayer->isVisible());
}

// The log line comes first and carries the layer-space point.
TEST_F(TouchEndTest, EveryTouchEndIsLoggedBeforeItsEffects) {
    openStudio();
    tapNode(studio->hairButton);
    ASSERT_FALSE(game.logs.empty());
    const eng::Vec2 at = Studio::centreOf(studio->hairButton);
    char line[96];
    // Formatted with the same %f as the scene's line, so both sides round alike and the strings
    // can be compared whole.
    std::snprintf(line, sizeof line, "X==>%f,Y==%f", static_cast<double>(at.x), static_cast<double>(at.y));
    EXPECT_EQ(game.logs.front(), line);
}

// A touch inside several buttons steps each, in the order hair, dress,
// coat, top-and-bottom, necklace, bag, earring, cap, shoes, bottom.
TEST_F(WardrobeTest, StackedButtonsAllStepInTestOrder) {
    openStudio();
    const eng::Vec2 spot = studio->coatButton->position();
    eng::Sprite* all[] = {studio->hairButton,     studio->dressButton, studio->coatButton,    studio->topBottomButton,
                          studio->necklaceButton, studio->bagButton,   studio->earringButton, studio->capButton,
                          studio->shoesButton,    studio->bottomButton};
    // Moving the buttons onto one spot brings those of page 2 under the touch as well, without
    // turning the panel.
    for (eng::Sprite* b : all) {
        b->setPosition(spot);
    }
    tapNode(studio->coatButton);

    EXPECT_EQ(studio->hairIndex, 2);
    EXPECT_EQ(studio->dressIndex, 2);
    EXPECT_EQ(studio->coatIndex, 2);
    EXPECT_EQ(studio->topBottomIndex, 2);
    EXPECT_EQ(studio->necklaceIndex, 2);
    EXPECT_EQ(studio->bagIndex, 2);
    EXPECT_EQ(studio->earringIndex, 2);
    // Cap and bottom end at 1 where the others reach 2, because their first tap shows picture 01.
    EXPECT_EQ(studio->capIndex, 1);
    EXPECT_EQ(studio->shoesIndex, 2);
    EXPECT_EQ(studio->bottomIndex, 1);
    // Dress came before coat and top-and-bottom, so the coat outfit won.
    expectOutfit(studio, {false, true, true});
    EXPECT_EQ(game.countAudio("playEffect MakeUp_Items.mp3"), 10);
    for (eng::Sprite* b : all) {
        EXPECT_NE(b->runningActionCount(), 0u) << "every button pops";
    }
    // The last single effect started is the bottom's, the last pair the shoes'.
    ASSERT_NE(studio->itemEffect, nullptr);
    EXPECT_FLOAT_EQ(studio->itemEffect->position().x, 345.f);
    EXPECT_FLOAT_EQ(studio->itemEffect->position().y, 256.f);
    ASSERT_NE(studio->rightEffect, nullptr);
    EXPECT_NEAR(studio->rightEffect->position().y, 47.762531, 1e-4);
}

TEST_F(WardrobeTest, SoundOffStillDressesPopsAndSparkles) {
    // Set before the studio is opened, since the scene is built from the globals as they stand at
    // that moment.
    MUSIC = 0;
    openStudio();
    tapNode(studio->hairButton);
    tapNode(studio->coatButton);
    EXPECT_EQ(studio->hairLayer->fileName(), "dressup_hair_02.png");
    expectOutfit(studio, {false, true, true});
    EXPECT_NE(studio->coatButton->runningActionCount(), 0u);
    // One effect for each of the two taps.
    EXPECT_EQ(effectsOf(*studio).size(), 2u);
    EXPECT_TRUE(game.audioEvents.empty());
}

// Taps faster than the pop: each steps, each starts its own pop and
// effect, and the button settles at its own scale.
TEST_F(WardrobeTest, RapidTapsEachCountAndTheButtonSettles) {
    openStudio();
    // Taken once, before the first pop starts changing the button's scale, so all five touches
    // land on the same point.
    const eng::Vec2 at = viewOf(studio->hairButton);
    for (int i = 0; i < 5; ++i) {
        game->touchBegan(0, at);
        game->touchEnded(0, at);
        game.frames(3);
    }
    // The counter opens at 1 and five taps add five; none is swallowed while an earlier pop still
    // runs.
    EXPECT_EQ(studio->hairIndex, 6);
    EXPECT_EQ(effectsOf(*studio).size(), 5u);
    // Long enough for the overlapping pops to end. A pop that took the button's scale at the
    // moment of its tap as its resting size would leave the button too large or too small here.
    game.seconds(0.5);
    EXPECT_NEAR(studio->hairButton->scaleX(), studio->scaleX, 1e-5);
    EXPECT_NEAR(studio->hairButton->scaleY(), studio->scaleY, 1e-5);
}

TEST_F(WardrobeTest, AfterTheFinishTheOldButtonPlacesDoNothing) {
    openStudio();
    finish();
    // Finishing asks the host for an interstitial and leaves records of its own. Both are dropped
    // so that the empty checks below speak only of the four taps.
    jvmtest::reset();
    game.clearRecords();
    // Rows clear of where photo and share now stand.
    for (float y : {507.f, 383.f, 260.f, 167.f}) {
        tapDesign({690, y});
    }
    EXPECT_EQ(studio->coatIndex, 1);
    EXPECT_EQ(studio->topBottomIndex, 1);
    EXPECT_EQ(studio->capIndex, 0);
    // Still on page 1, so the panel's page turning is dead along with the category buttons.
    EXPECT_EQ(studio->panelPage, 1);
    EXPECT_FALSE(studio->coatLayer->isVisible());
    EXPECT_TRUE(game.audioEvents.empty());
    EXPECT_TRUE(jvmtest::calls().empty());
    EXPECT_EQ(game.logs.size(), 4u) << "each touch end still logged";
}

} // namespace
} // namespace studiotest
