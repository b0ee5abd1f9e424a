// Touch ended: the ten wardrobe categories. Each tap on a category button
// steps its counter (wrapping to 1), puts that picture on the character,
// starts a sparkle and plays the item sound.
#include "scenes/dressup/DressUpScene.hpp"
#include "scenes/dressup/DressUpScene_table.hpp"

#include "app/scene_kit.hpp"
#include "engine/sprite.hpp"

#include <string>
#include <vector>

namespace {
// A category's counter after one more tap: up by one, back to 1 past its last picture.
int nextCount(int counter, int variants) {
    return counter >= 1 && counter < variants ? counter + 1 : 1;
}
} // namespace

eng::PictureNeeds DressUpScene::pictureNeeds() const {
    eng::PictureNeeds needs{.shown = pictures(), .next = {}, .aheadOfTap = {}};
    for (const studio_table::Category& c : studio_table::categoriesInTapOrder()) {
        needs.aheadOfTap.push_back(
            studio_table::pictureOf(*c.layer, nextCount(this->*c.button->counter, c.layer->variants)));
    }
    // And the sparkle every tap starts (the effects' particle pictures).
    needs.aheadOfTap.insert(needs.aheadOfTap.end(), {"particle_star.png", "particle_spark.png"});
    return needs;
}

eng::TapNeeds DressUpScene::tapNeeds() const {
    // Finished, the panel is gone: the next taps are the camera's, the
    // share's and the tools', so the photo's drawing is readied before any
    // sparkle a category would start.
    if (finished) {
        return {.sounds = {"Camera.mp3", "Click_2.mp3", "Tap_Sound.mp3"}, .effects = {}, .photo = true};
    }
    // The category buttons' sound and sparkles first: the first taps start
    // them; the camera and share buttons take photos.
    return {.sounds = {"MakeUp_Items.mp3", "Tap_Sound.mp3", "Click_2.mp3", "Camera.mp3"},
            .effects = {"Hair_partical.plist", "dress_change_part.plist", "star_blue.plist", "star_earring.plist"},
            .photo = true};
}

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
        counter = nextCount(counter, c.layer->variants);
        (this->*b.layer)->setTexture(studio_table::pictureOf(*c.layer, counter));

        (this->*b.effect)();
        Item_Sound();
    }
}
