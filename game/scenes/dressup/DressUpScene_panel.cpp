// Touch began: the photo, share and finish buttons and the panel's two pages.
// Category buttons act when the touch ends (DressUpScene_wardrobe.cpp).
#include "scenes/dressup/DressUpScene.hpp"
#include "scenes/dressup/DressUpScene_table.hpp"

#include "app/scene_kit.hpp"
#include "bridge/AdCall_Jni.hpp"
#include "engine/log.hpp"
#include "engine/sprite.hpp"

namespace {

// The category buttons of each page to their design x, each in its row.
void placeButtons(DressUpScene& studio, float page1X, float page2X) {
    for (const studio_table::Piece& p : studio_table::pieces()) {
        if (p.page != 0) {
            (studio.*p.member)
                ->setPosition((p.page == 1 ? page1X : page2X) * studio.scaleX, p.design.y * studio.scaleY);
        }
    }
}

} // namespace

bool DressUpScene::onTouchBegan(eng::Touch& touch) {
    scene_kit::convertTouch(touchLocation, touch, *this);

    // Every test runs for every touch: overlapping buttons all act.
    if (scene_kit::hitTest(cameraButton, touchLocation)) {
        scene_kit::popButton(cameraButton, scaleX, scaleY);
        Camera_Method();
    }
    if (scene_kit::hitTest(shareButton, touchLocation)) {
        scene_kit::popButton(shareButton, scaleX, scaleY);
        Share_Method();
    }
    if (scene_kit::hitTest(doneButton, touchLocation)) {
        AdCall_Jni::showFullScreenAd();
        scene_kit::popButton(doneButton, scaleX, scaleY);
        Done_Method();
    }
    if (scene_kit::hitTest(downButton, touchLocation)) {
        ++panelPage;
        scene_kit::popButton(downButton, scaleX, scaleY);
        eng::log("Next : %d", panelPage);
        if (panelPage == 2) {
            showPage2();
        } else {
            panelPage = 2; // already on page 2
        }
    }
    if (scene_kit::hitTest(upButton, touchLocation)) {
        --panelPage;
        scene_kit::popButton(upButton, scaleX, scaleY);
        eng::log("Next : %d", panelPage);
        if (panelPage == 1) {
            showPage1();
        } else {
            panelPage = 1; // already on page 1
        }
    }
    // Claim every touch so that its end reaches the category tests.
    return true;
}

void DressUpScene::showPage2() {
    upButton->setOpacity(255);
    downButton->setOpacity(100);
    Tool_Sound();
    placeButtons(*this, studio_table::kOffLeftX, studio_table::kOnPanelX);
}

void DressUpScene::showPage1() {
    // Page 2 leaves to the right this time.
    placeButtons(*this, studio_table::kOnPanelX, studio_table::kOffRightX);
    upButton->setOpacity(100);
    downButton->setOpacity(255);
    Tool_Sound();
}
