// Touch began: the photo, share and finish buttons and the panel's two pages.
// Category buttons act when the touch ends (DressUpScene_wardrobe.cpp).
#include "scenes/dressup/DressUpScene.hpp"

#include "app/scene_kit.hpp"
#include "bridge/AdCall_Jni.hpp"
#include "engine/log.hpp"
#include "engine/sprite.hpp"

namespace {

// Row heights of the panel, top to bottom; each row holds one button of
// each page.
constexpr float kRowY[5] = {746, 626, 507, 383, 260};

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
    eng::Sprite* page1[5] = {hairButton, dressButton, coatButton, topBottomButton, capButton};
    eng::Sprite* page2[5] = {necklaceButton, earringButton, bagButton, bottomButton, shoesButton};
    for (int row = 0; row < 5; ++row) {
        page1[row]->setPosition(-690 * scaleX, kRowY[row] * scaleY);
    }
    for (int row = 0; row < 5; ++row) {
        page2[row]->setPosition(690 * scaleX, kRowY[row] * scaleY);
    }
}

void DressUpScene::showPage1() {
    eng::Sprite* page1[5] = {hairButton, dressButton, coatButton, topBottomButton, capButton};
    eng::Sprite* page2[5] = {necklaceButton, earringButton, bagButton, bottomButton, shoesButton};
    for (int row = 0; row < 5; ++row) {
        page1[row]->setPosition(690 * scaleX, kRowY[row] * scaleY);
    }
    // Page 2 leaves to the right this time.
    for (int row = 0; row < 5; ++row) {
        page2[row]->setPosition(1500 * scaleX, kRowY[row] * scaleY);
    }
    upButton->setOpacity(100);
    downButton->setOpacity(255);
    Tool_Sound();
}
