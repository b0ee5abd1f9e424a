// The rows of the studio. Equal z-orders draw in the order the build adds
// them, so the order of the rows is part of the layout.
#include "scenes/dressup/DressUpScene_table.hpp"

#include "app/globals.hpp"

#include <algorithm>
#include <iterator>
#include <vector>

namespace studio_table {
namespace {

using D = DressUpScene;

// Body, hand and eye background share one place.
constexpr eng::Vec2 kBody{362.035675f, 467.041016f};

// Each row names the fields it needs and takes the rest from the defaults in Piece: the hand's row
// leaves out variants, shown and opacity, so it is one plain picture, visible, at opacity 255. The
// named fields must keep the order in which Piece declares them, or the row does not compile.
// Position in the array matters as well as z: the body and the eyes both have z 2, and the eyes
// are drawn over the body because their row comes later. The carried fields hold addresses of
// globals, so the value is read when a row is used, not when the table is made.
constexpr Piece kPieces[] = {
    {.step = Step::Character,
     .member = &D::backgroundSprite,
     .picture = "dressup_bg.png",
     .design = {384, 512},
     .centred = true},

    // The character; the body's picture follows the character picked.
    {.step = Step::Character, .member = &D::bodySprite, .picture = "dressup_main.png", .design = kBody, .z = 2},
    {.step = Step::Character, .member = &D::handSprite, .picture = "on_hand.png", .design = kBody, .z = 9},

    // Face and wardrobe layers.
    {.step = Step::Layers,
     .member = &D::eyeShadowLayer,
     .picture = "dressup_eye_shadow_%02d.png",
     .variants = 9,
     .design = {371.020905f, 835.468689f},
     .z = 2,
     .shown = false,
     .carried = &BRIDGE_EYESHADOW},
    {.step = Step::Layers, .member = &D::eyeBackSprite, .picture = "dressup_eyeback.png", .design = kBody, .z = 2},
    {.step = Step::Layers,
     .member = &D::lipsLayer,
     .picture = "dressup_lips_%02d.png",
     .variants = 9,
     .design = {372.019257f, 783.554016f},
     .z = 2,
     .carried = &BRIDGE_LIPS},
    {.step = Step::Layers,
     .member = &D::eyeLayer,
     .picture = "dressup_eye_%02d.png",
     .variants = 9,
     .design = {372.019257f, 831.475281f},
     .z = 2,
     .carried = &BRIDGE_EYES},
    {.step = Step::Layers,
     .member = &D::blusherLayer,
     .picture = "dressup_blusher_%02d.png",
     .variants = 9,
     .design = {371.020905f, 794.53595f},
     .z = 2,
     .shown = false,
     .carried = &BRIDGE_BLUZER},
    {.step = Step::Layers,
     .member = &D::eyebrowLayer,
     .picture = "dressup_eyebrow_%02d.png",
     .variants = 9,
     .design = {372.019257f, 851.442444f},
     .z = 2,
     .carried = &BRIDGE_EYEBROW},
    {.step = Step::Layers,
     .member = &D::eyelashLayer,
     .picture = "dressup_eyelash_%02d.png",
     .variants = 9,
     .design = {371.020905f, 835.468689f},
     .z = 2,
     .shown = false,
     .carried = &BRIDGE_EYELESH},
    {.step = Step::Layers,
     .member = &D::hairLayer,
     .picture = "dressup_hair_%02d.png",
     .variants = 9,
     .design = {376.012695f, 820.493347f},
     .z = 7,
     .carried = &BRIDGE_HAIR},
    {.step = Step::Layers,
     .member = &D::earringLayer,
     .picture = "dressup_erring_%02d.png",
     .variants = 9,
     .design = {372.019257f, 787.547485f},
     .z = 8,
     .carried = &BRIDGE_EARINGS},
    // The value named after the dress picks the cap.
    {.step = Step::Layers,
     .member = &D::capLayer,
     .picture = "dressup_cap_%02d.png",
     .variants = 11,
     .design = {374.015961f, 910.352295f},
     .z = 8,
     .shown = false,
     .carried = &BRIDGE_DRESS},
    {.step = Step::Layers,
     .member = &D::dressLayer,
     .picture = "dressup_saree_%02d.png",
     .variants = 10,
     .design = {356.045471f, 532.965576f},
     .z = 5},
    {.step = Step::Layers,
     .member = &D::necklaceLayer,
     .picture = "dressup_necklace_%02d.png",
     .variants = 9,
     .design = {375.014343f, 698.693359f},
     .z = 6,
     .shown = false,
     .carried = &BRIDGE_NECKLACE},
    {.step = Step::Layers,
     .member = &D::bagLayer,
     .picture = "dressup_bag_%02d.png",
     .variants = 10,
     .design = {372.019257f, 597.85083f},
     .z = 8},
    {.step = Step::Layers,
     .member = &D::bottomLayer,
     .picture = "dressup_bottom_%02d.png",
     .variants = 9,
     .design = {350.055328f, 217.483749f},
     .z = 3,
     .shown = false},
    {.step = Step::Layers,
     .member = &D::shoesLayer,
     .picture = "dressup_shoes_%02d.png",
     .variants = 9,
     .design = {372.019257f, 49.759239f},
     .z = 4},
    {.step = Step::Layers,
     .member = &D::coatLayer,
     .picture = "dressup_cot_%02d.png",
     .variants = 9,
     .design = {372.019257f, 598.857361f},
     .z = 5,
     .shown = false},
    {.step = Step::Layers,
     .member = &D::topBottomLayer,
     .picture = "dressup_topbottom_%02d.png",
     .variants = 9,
     .design = {350.055328f, 311.32962f},
     .z = 3,
     .shown = false},

    // The panel and its page buttons; the up button starts dimmed.
    {.step = Step::Panel,
     .member = &D::panelSprite,
     .picture = "dressup_pnl.png",
     .design = {685.503662f, 502.01651f},
     .z = 49,
     .finish = AtFinish::Leaves},
    {.step = Step::Panel,
     .member = &D::downButton,
     .picture = "dressup_down.png",
     .design = {689, 167},
     .z = 51,
     .finish = AtFinish::Leaves},
    {.step = Step::Panel,
     .member = &D::upButton,
     .picture = "dressup_up.png",
     .design = {689, 842},
     .z = 49,
     .opacity = 51,
     .finish = AtFinish::Leaves},

    // The category buttons, one row of the panel each; page 1 on it, page 2
    // waiting off the left edge. Hair is never hidden; dress and the coat
    // outfit (coat with top-and-bottom) hide each other.
    {.step = Step::Panel,
     .member = &D::hairButton,
     .picture = "dressup_hairstyles_btn.png",
     .design = {kOnPanelX, 746},
     .z = 50,
     .page = 1,
     .layer = &D::hairLayer,
     .counter = &D::hairIndex,
     .firstCount = 1,
     .effect = &D::Particalhair,
     .tapOrder = 1,
     .finish = AtFinish::Leaves},
    {.step = Step::Panel,
     .member = &D::dressButton,
     .picture = "dressup_dress_btn.png",
     .design = {kOnPanelX, 626},
     .z = 50,
     .page = 1,
     .layer = &D::dressLayer,
     .counter = &D::dressIndex,
     .firstCount = 1,
     .effect = &D::Particaldress,
     .shows = {&D::dressLayer},
     .hides = {&D::coatLayer, &D::topBottomLayer},
     .tapOrder = 2,
     .finish = AtFinish::Leaves},
    {.step = Step::Panel,
     .member = &D::coatButton,
     .picture = "dressup_top_03.png",
     .design = {kOnPanelX, 507},
     .z = 50,
     .page = 1,
     .layer = &D::coatLayer,
     .counter = &D::coatIndex,
     .firstCount = 1,
     .effect = &D::Particaldress,
     .shows = {&D::coatLayer, &D::topBottomLayer},
     .hides = {&D::dressLayer},
     .tapOrder = 3,
     .finish = AtFinish::Leaves},
    {.step = Step::Panel,
     .member = &D::topBottomButton,
     .picture = "DressupBtb_Topbottom_04.png",
     .design = {kOnPanelX, 383},
     .z = 50,
     .page = 1,
     .layer = &D::topBottomLayer,
     .counter = &D::topBottomIndex,
     .firstCount = 1,
     .effect = &D::Particaldress,
     .shows = {&D::coatLayer, &D::topBottomLayer},
     .hides = {&D::dressLayer},
     .tapOrder = 4,
     .finish = AtFinish::Leaves},
    // Cap and bottom count from 0: their first tap shows picture 01.
    {.step = Step::Panel,
     .member = &D::capButton,
     .picture = "dressup_capBtn.png",
     .design = {kOnPanelX, 260},
     .z = 50,
     .page = 1,
     .layer = &D::capLayer,
     .counter = &D::capIndex,
     .firstCount = 0,
     .effect = &D::ParticalCap,
     .shows = {&D::capLayer},
     .tapOrder = 8,
     .finish = AtFinish::Leaves},
    {.step = Step::Panel,
     .member = &D::necklaceButton,
     .picture = "dressup_necklace_btn.png",
     .design = {kOffLeftX, 746},
     .z = 50,
     .page = 2,
     .layer = &D::necklaceLayer,
     .counter = &D::necklaceIndex,
     .firstCount = 1,
     .effect = &D::ParticalNeckless,
     .shows = {&D::necklaceLayer},
     .tapOrder = 5,
     .finish = AtFinish::Leaves},
    {.step = Step::Panel,
     .member = &D::earringButton,
     .picture = "dressup_erring.png",
     .design = {kOffLeftX, 626},
     .z = 50,
     .page = 2,
     .layer = &D::earringLayer,
     .counter = &D::earringIndex,
     .firstCount = 1,
     .effect = &D::Particalearring,
     .shows = {&D::earringLayer},
     .tapOrder = 7,
     .finish = AtFinish::Leaves},
    {.step = Step::Panel,
     .member = &D::bagButton,
     .picture = "dressup_bag_btn.png",
     .design = {kOffLeftX, 507},
     .z = 50,
     .page = 2,
     .layer = &D::bagLayer,
     .counter = &D::bagIndex,
     .firstCount = 1,
     .effect = &D::ParticalBag,
     .shows = {&D::bagLayer},
     .tapOrder = 6,
     .finish = AtFinish::Leaves},
    {.step = Step::Panel,
     .member = &D::bottomButton,
     .picture = "dressup_bottomBtn_04.png",
     .design = {kOffLeftX, 383},
     .z = 50,
     .page = 2,
     .layer = &D::bottomLayer,
     .counter = &D::bottomIndex,
     .firstCount = 0,
     .effect = &D::ParticalBottom,
     .shows = {&D::bottomLayer},
     .tapOrder = 10,
     .finish = AtFinish::Leaves},
    {.step = Step::Panel,
     .member = &D::shoesButton,
     .picture = "dressup_shoes_btn.png",
     .design = {kOffLeftX, 260},
     .z = 50,
     .page = 2,
     .layer = &D::shoesLayer,
     .counter = &D::shoesIndex,
     .firstCount = 1,
     .effect = &D::ParticalShoe,
     .shows = {&D::shoesLayer},
     .tapOrder = 9,
     .finish = AtFinish::Leaves},

    // Photo and share wait far off screen until the finish brings them in.
    {.step = Step::Tools,
     .member = &D::cameraButton,
     .picture = "camera.png",
     .design = {kAway, kAway},
     .z = 10,
     .finish = AtFinish::ComesIn,
     .finishAt = {700, 800}},
    {.step = Step::Tools,
     .member = &D::shareButton,
     .picture = "share.png",
     .design = {kAway, kAway},
     .z = 10,
     .finish = AtFinish::ComesIn,
     .finishAt = {700, 680}},
    {.step = Step::Tools,
     .member = &D::doneButton,
     .picture = "right.png",
     .design = {68, 60},
     .z = 10,
     .finish = AtFinish::Leaves},
};

// The menu stands at the centre of the screen, so these stand in a column
// left of it, top to bottom.
constexpr ToolItem kToolItems[] = {
    {&D::homeItem, "home.png", &D::HomeMethod, {-310, 300}, 1002},
    {&D::musicItem, "music_on.png", &D::IsSound, {-310, 180}, 1003},
    {&D::restartItem, "Refresh.png", &D::restartgame, {-310, 60}, 1004},
};

// Finds the row that places a given sprite by comparing pointers to members, so it needs no
// DressUpScene object. The result is the first match and refers into kPieces, so it stays valid
// for the whole run. For &D::hairLayer it gives the row with the pattern "dressup_hair_%02d.png",
// 9 variants and z 7.
const Piece& pieceOf(SpriteMember member) {
    // The result of the search is dereferenced without a test for the end, so the member must have
    // a row. Whoever adds a category button must therefore also give the layer it names a row of
    // its own, as the ten present buttons have.
    return *std::find_if(std::begin(kPieces), std::end(kPieces),
                         [member](const Piece& p) { return p.member == member; });
}

} // namespace

// Hands out a view of the static array, not a copy. Callers may keep the span or pointers to its
// rows for as long as the program runs, and they can't change the rows through it.
std::span<const Piece> pieces() {
    return kPieces;
}

// The view covers static rows, as with pieces(). Each row carries its own callback and tag, so a
// new tool needs its sprite member, picture, method, offset and tag together in one place.
std::span<const ToolItem> toolItems() {
    return kToolItems;
}

// Pairs each category button with the layer it dresses, sorted by tapOrder. The list is built on
// the first call and kept in a static, so later calls cost no search or sort and the returned span
// stays valid. The touch handler and the preload both walk this list, which keeps the pictures
// made ready in step with the ones the next taps show.
std::span<const Category> categoriesInTapOrder() {
    static const std::vector<Category> categories = [] {
        std::vector<Category> out;
        for (const Piece& p : kPieces) {
            // A row counts as a category button when it names a layer. The character, the layers
            // themselves, the panel, its page buttons and the tools leave that field null and are
            // passed over, so a new button joins the wardrobe simply by setting it.
            if (p.layer != nullptr) {
                // Both pointers lead into kPieces rather than to copies, so they outlive the local
                // vector and are not disturbed when it grows or is sorted.
                out.push_back({&p, &pieceOf(p.layer)});
            }
        }
        // The table lists buttons by page and row, while touches test them by tapOrder, hence the
        // sort. Necklace (5), bag (6) and earring (7) come before cap (8), although the cap's row
        // stands first. The present values run from 1 to 10 without repeats; std::sort doesn't
        // keep the order of equal elements, so a repeated number would leave the order of those
        // two buttons open. The order shows when one touch lands on two overlapping buttons, as
        // both then act in turn.
        std::sort(out.begin(), out.end(),
                  [](const Category& a, const Category& b) { return a.button->tapOrder < b.button->tapOrder; });
        return out;
    }();
    return categories;
}

// Builds the file name for picture n of a row. The number is not checked against variants here, so
// the caller keeps it from 1 to variants, as nextCount does for the wardrobe.
std::string pictureOf(const Piece& piece, int n) {
    // With variants at 0 the picture is a complete file name without a number pattern, so it is
    // returned as it stands and n has no effect.
    if (piece.variants == 0) {
        return piece.picture;
    }
    // The pattern holds "%02d" where the number goes.
    std::string file = piece.picture;
    // Writes the last two decimal digits, with a leading zero below ten: 7 gives '0' and '7', and
    // 11 gives '1' and '1'. A third digit would be dropped, so 110 would name the same file as 10,
    // and a negative n would not give digits at all. The closing '\0' is needed because replace
    // reads the array as a C string.
    const char digits[] = {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10), '\0'};
    // The four characters of "%02d" give way to the two digits, so "dressup_cap_%02d.png" with n =
    // 11 becomes "dressup_cap_11.png". A row with variants above 0 must contain the pattern:
    // without it find returns npos and replace throws std::out_of_range.
    file.replace(file.find("%02d"), 4, digits);
    return file;
}

} // namespace studio_table
