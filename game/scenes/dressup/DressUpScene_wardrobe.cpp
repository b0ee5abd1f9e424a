// Touch ended: the ten wardrobe categories. Each tap on a category button
// steps its counter (wrapping to 1), puts that picture on the character,
// starts a sparkle and plays the item sound.
#include "scenes/dressup/DressUpScene.hpp"
#include "scenes/dressup/DressUpScene_table.hpp"

#include "app/scene_kit.hpp"
#include "engine/sprite.hpp"

void DressUpScene::onTouchEnded(eng::Touch& touch) {
    scene_kit::convertTouch(touchLocation, touch, *this);
    scene_kit::logTouchEnd("X==>%f,Y==%f", touchLocation);

    // No early exit: a touch inside two overlapping buttons steps both.
    for (const studio_table::Category& c : studio_table::categoriesInTapOrder()) {
        const studio_table::Piece& b = *c.button;
        eng::Sprite* button = this->*b.member;
        if (!scene_kit::hitTest(button, touchLocation)) {
            continue;
        }
        scene_kit::popButton(button, scaleX, scaleY);

        // The coat and the top-and-bottom come back with the pictures they had.
        for (studio_table::SpriteMember shown : b.shows) {
            if (shown != nullptr) {
                (this->*shown)->setVisible(true);
            }
        }
        for (studio_table::SpriteMember hidden : b.hides) {
            if (hidden != nullptr) {
                (this->*hidden)->setVisible(false);
            }
        }

        int& counter = this->*b.counter;
        ++counter;
        if (counter < 1 || counter > c.layer->variants) {
            counter = 1;
        }
        (this->*b.layer)->setTexture(studio_table::pictureOf(*c.layer, counter));

        (this->*b.effect)();
        Item_Sound();
    }
}
