/*
 * Runs a carousel of three characters and passes the chosen one to the studio through three global
 * flags. A touch on a step button moves carouselIndex by one within 0 to 2, and Temp_Method then
 * slides all three sprites to the places listed for that index. Touches and keys are held off
 * while a slide runs, so one slide ends before the next can begin. A touch on a character goes
 * through pick, which sets the flags before it asks for the studio. Actions happen when a touch
 * begins; its moves and its end just update the stored location.
 */
#include "scenes/selection/SelectCharacter.hpp"

#include "app/globals.hpp"
#include "app/scene_kit.hpp"
#include "bridge/AdCall_Jni.hpp"
#include "engine/action.hpp"
#include "scenes/dressup/DressUpScene.hpp"
#include "scenes/title/HelloWorld.hpp"

#include <algorithm>
#include <cstdint>

namespace {

constexpr float kRowY = 418.f;
constexpr float kCentreX = 384.f;
// The waiting places lie 1024 design units either side of the centre: 384 - 1024 = -640 and 384 +
// 1024 = 1408.
constexpr float kLeftX = -640.f;  // waiting off the left edge
constexpr float kRightX = 1408.f; // waiting off the right edge
constexpr float kSlideSeconds = 1.0f;
// Equal to the slide's length, so touches return as the characters come to rest. If the slide is
// made longer, this must grow with it, or a touch could start a second move on sprites still in
// motion.
constexpr float kPauseSeconds = 1.0f;
constexpr std::uint8_t kDimmed = 150; // a step button with nothing more that way

} // namespace

SelectCharacter::~SelectCharacter() = default;

std::unique_ptr<SelectCharacter> SelectCharacter::create() {
    return scene_kit::createLayer<SelectCharacter>();
}

std::unique_ptr<eng::Scene> SelectCharacter::createScene() {
    return scene_kit::createScene<SelectCharacter>();
}

std::vector<std::string> SelectCharacter::pictures() {
    return {"select_character_bg.png",
            "back.png",
            "select_character_titl.png",
            "table.png",
            "main.png",
            "black.png",
            "white.png",
            "next_btn.png",
            "prev_btn.png"};
}

eng::PictureNeeds SelectCharacter::pictureNeeds() const {
    return {.shown = pictures(), .next = DressUpScene::pictures(true), .aheadOfTap = {}};
}

bool SelectCharacter::init() {
    if (!eng::Layer::init()) {
        return false;
    }
    scene_kit::addKeyListener(*this);
    carouselIndex = 0;
    // Must come before the first picture is placed: the scales start at 0, and every placement
    // below uses them.
    scene_kit::takeVisibleSize(visibleSize, scaleX, scaleY);

    backgroundSprite = scene_kit::placePicture(*this, "select_character_bg.png", 384, 512, scaleX, scaleY);
    backButton = scene_kit::placePicture(*this, "back.png", 70, 835, scaleX, scaleY);
    titleSprite = scene_kit::placePicture(*this, "select_character_titl.png", 384, 896, scaleX, scaleY);
    // The table stands in front of the characters, the first in front of the others.
    tableSprite = scene_kit::placePicture(*this, "table.png", 384, 72, scaleX, scaleY, 5);
    character1Sprite = scene_kit::placePicture(*this, "main.png", kCentreX, kRowY, scaleX, scaleY, 3);
    // The other two wait just off the right edge; the first slide takes them further out.
    character2Sprite = scene_kit::placePicture(*this, "black.png", 1152, kRowY, scaleX, scaleY, 2);
    character3Sprite = scene_kit::placePicture(*this, "white.png", 1152, kRowY, scaleX, scaleY, 2);
    nextButton = scene_kit::placePicture(*this, "next_btn.png", 690, 295, scaleX, scaleY, 2);
    prevButton = scene_kit::placePicture(*this, "prev_btn.png", 80, 295, scaleX, scaleY, 2);
    prevButton->setOpacity(100);

    // Added last, when all the sprites that onTouchBegan tests have been set.
    scene_kit::addTouchListener(*this);
    return true;
}

// Every button is tested on every touch; a hit does not stop the later tests.
bool SelectCharacter::onTouchBegan(eng::Touch& touch) {
    scene_kit::convertTouch(touchLocation, touch, *this);

    if (scene_kit::hitTest(backButton, touchLocation)) {
        ClickedSound();
        scene_kit::popButton(backButton, scaleX, scaleY);
        scene_kit::changeSceneTo<HelloWorld>();
    }
    // The step buttons make no sound of their own: the slide plays it, even at the ends.
    if (scene_kit::hitTest(nextButton, touchLocation)) {
        scene_kit::popButton(nextButton, scaleX, scaleY);
        // The clamp keeps the last character centred: at index 2, min(3, 2) is 2 again.
        // Temp_Method still runs, so the sound and the one-second pause happen although the
        // targets are unchanged.
        carouselIndex = std::min(carouselIndex + 1, 2);
        Temp_Method();
    }
    if (scene_kit::hitTest(prevButton, touchLocation)) {
        scene_kit::popButton(prevButton, scaleX, scaleY);
        carouselIndex = std::max(carouselIndex - 1, 0);
        Temp_Method();
    }
    if (scene_kit::hitTest(character1Sprite, touchLocation)) {
        // The three numbers are flags for the first, second and third character, with exactly one
        // set to 1; the second character passes 0, 1, 0.
        pick(character1Sprite, 1, 0, 0);
    }
    if (scene_kit::hitTest(character2Sprite, touchLocation)) {
        pick(character2Sprite, 0, 1, 0);
    }
    if (scene_kit::hitTest(character3Sprite, touchLocation)) {
        pick(character3Sprite, 0, 0, 1);
    }
    return true;
}

void SelectCharacter::pick(eng::Sprite* character, int first, int second, int third) {
    AdCall_Jni::showFullScreenAd(); // the host's ad comes before the choice counts
    ClickedSound();
    scene_kit::popButton(character, scaleX, scaleY);
    // All three flags are written on each pick, which clears an earlier choice, and this happens
    // before the scene change so that the studio can't be built with old values.
    SELECTED_CHAR_1 = first;
    SELECTED_CHAR_2 = second;
    SELECTED_CHAR_3 = third;
    scene_kit::changeSceneTo<DressUpScene>();
}

void SelectCharacter::onTouchMoved(eng::Touch& touch) {
    scene_kit::convertTouch(touchLocation, touch, *this);
}

void SelectCharacter::onTouchEnded(eng::Touch& touch) {
    scene_kit::convertTouch(touchLocation, touch, *this);
    scene_kit::logTouchEnd("x==>%f,y==>%f", touchLocation);
}

void SelectCharacter::onKeyReleased(int keyCode) {
    if (keyCode == eng::KeyCode::Back) {
        scene_kit::changeSceneTo<HelloWorld>();
    }
}

void SelectCharacter::Temp_Method() {
    // Places of the three characters for each centred index.
    static constexpr float kTargets[3][3] = {
        {kCentreX, kRightX, kRightX},
        {kLeftX, kCentreX, kRightX},
        {kLeftX, kLeftX, kCentreX},
    };
    // Guards the row lookup in kTargets, and stands before touch_pause so that an early return
    // doesn't hold off input.
    if (carouselIndex < 0 || carouselIndex > 2) {
        return;
    }
    touch_pause();
    ClickedSound();

    // Index 1 can be reached from either end, so it restores both buttons. The ends dim one button
    // each, because the index moves one step at a time and the other button is already at full
    // opacity.
    switch (carouselIndex) {
        case 0:
            prevButton->setOpacity(kDimmed);
            break;
        case 1:
            prevButton->setOpacity(255);
            nextButton->setOpacity(255);
            break;
        default:
            nextButton->setOpacity(kDimmed);
            break;
    }

    eng::Sprite* const characters[3] = {character1Sprite, character2Sprite, character3Sprite};
    for (int i = 0; i < 3; ++i) {
        // Targets are absolute places, not distances, so repeated slides can't add up an error.
        // With index 1 the first character goes to -640, the second to 384 and the third to 1408,
        // each multiplied by scaleX.
        const eng::Vec2 target{kTargets[carouselIndex][i] * scaleX, kRowY * scaleY};
        characters[i]->runAction(eng::EaseBackOut::create(eng::MoveTo::create(kSlideSeconds, target)));
    }
}

void SelectCharacter::touch_pause() {
    pauseListeners();
    // Each pause books its own resume, so no caller has to remember to switch the input back on.
    scheduleOnce([this](float elapsed) { touch_resume(elapsed); }, kPauseSeconds);
}

void SelectCharacter::touch_resume(float /*elapsed*/) {
    resumeListeners();
}

void SelectCharacter::ClickedSound() {
    scene_kit::playEffect("Button.mp3");
}
