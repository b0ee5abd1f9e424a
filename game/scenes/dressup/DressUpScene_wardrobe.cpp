// Touch ended: the ten wardrobe categories. Each tap on a category button
// steps its counter (wrapping to 1), puts that picture on the character,
// starts a sparkle and plays the item sound.
#include "scenes/dressup/DressUpScene.hpp"

#include "app/scene_kit.hpp"
#include "engine/sprite.hpp"

#include <cstdio>

namespace {

// What a tap shows or hides besides the category's own layer.
enum class Shows {
    Nothing,    // hair is never hidden
    Dress,      // the dress, hiding coat and top-and-bottom
    CoatOutfit, // coat and top-and-bottom together, hiding the dress
    OwnLayer,   // just the category's layer
};

struct Category {
    eng::Sprite* DressUpScene::*button;
    eng::Sprite* DressUpScene::*layer;
    int DressUpScene::*counter;
    const char* pattern;
    int variants;
    void (DressUpScene::*effect)();
    Shows shows;
};

// In the order the touch end tests them.
const Category kCategories[] = {
    {&DressUpScene::hairButton, &DressUpScene::hairLayer, &DressUpScene::hairIndex, "dressup_hair_%02d.png", 9,
     &DressUpScene::Particalhair, Shows::Nothing},
    {&DressUpScene::dressButton, &DressUpScene::dressLayer, &DressUpScene::dressIndex, "dressup_saree_%02d.png", 10,
     &DressUpScene::Particaldress, Shows::Dress},
    {&DressUpScene::coatButton, &DressUpScene::coatLayer, &DressUpScene::coatIndex, "dressup_cot_%02d.png", 9,
     &DressUpScene::Particaldress, Shows::CoatOutfit},
    {&DressUpScene::topBottomButton, &DressUpScene::topBottomLayer, &DressUpScene::topBottomIndex,
     "dressup_topbottom_%02d.png", 9, &DressUpScene::Particaldress, Shows::CoatOutfit},
    {&DressUpScene::necklaceButton, &DressUpScene::necklaceLayer, &DressUpScene::necklaceIndex,
     "dressup_necklace_%02d.png", 9, &DressUpScene::ParticalNeckless, Shows::OwnLayer},
    {&DressUpScene::bagButton, &DressUpScene::bagLayer, &DressUpScene::bagIndex, "dressup_bag_%02d.png", 10,
     &DressUpScene::ParticalBag, Shows::OwnLayer},
    {&DressUpScene::earringButton, &DressUpScene::earringLayer, &DressUpScene::earringIndex, "dressup_erring_%02d.png",
     9, &DressUpScene::Particalearring, Shows::OwnLayer},
    {&DressUpScene::capButton, &DressUpScene::capLayer, &DressUpScene::capIndex, "dressup_cap_%02d.png", 11,
     &DressUpScene::ParticalCap, Shows::OwnLayer},
    {&DressUpScene::shoesButton, &DressUpScene::shoesLayer, &DressUpScene::shoesIndex, "dressup_shoes_%02d.png", 9,
     &DressUpScene::ParticalShoe, Shows::OwnLayer},
    {&DressUpScene::bottomButton, &DressUpScene::bottomLayer, &DressUpScene::bottomIndex, "dressup_bottom_%02d.png", 9,
     &DressUpScene::ParticalBottom, Shows::OwnLayer},
};

} // namespace

void DressUpScene::onTouchEnded(eng::Touch& touch) {
    scene_kit::convertTouch(touchLocation, touch, *this);
    scene_kit::logTouchEnd("X==>%f,Y==%f", touchLocation);

    // No early exit: a touch inside two overlapping buttons steps both.
    for (const Category& c : kCategories) {
        eng::Sprite* button = this->*c.button;
        if (!scene_kit::hitTest(button, touchLocation)) {
            continue;
        }
        scene_kit::popButton(button, scaleX, scaleY);

        eng::Sprite* layer = this->*c.layer;
        switch (c.shows) {
            case Shows::Nothing:
                break;
            case Shows::Dress:
                dressLayer->setVisible(true);
                coatLayer->setVisible(false);
                topBottomLayer->setVisible(false);
                break;
            case Shows::CoatOutfit:
                // One outfit: both pieces come back with the pictures they had.
                coatLayer->setVisible(true);
                topBottomLayer->setVisible(true);
                dressLayer->setVisible(false);
                break;
            case Shows::OwnLayer:
                layer->setVisible(true);
                break;
        }

        int& counter = this->*c.counter;
        ++counter;
        if (counter < 1 || counter > c.variants) {
            counter = 1;
        }
        char file[64];
        std::snprintf(file, sizeof file, c.pattern, counter);
        layer->setTexture(file);

        (this->*c.effect)();
        Item_Sound();
    }
}
