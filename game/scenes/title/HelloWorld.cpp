/*
 * Builds the title screen and turns touches on its three buttons into a scene change or a call to
 * the host app. init places the pictures and starts endless pulses on the title and the play
 * button, while the corner buttons stay still until pressed. Play asks for the character carousel,
 * and the corner buttons and the Back key go out through AdCall_Jni. Button actions happen when a
 * touch begins; moves and the end of a touch update the stored location without pressing anything.
 */
#include "scenes/title/HelloWorld.hpp"

#include "app/scene_kit.hpp"
#include "bridge/AdCall_Jni.hpp"
#include "engine/action.hpp"
#include "grownups/questions.hpp"
#include "scenes/selection/SelectCharacter.hpp"

namespace {

// Grows to 1.1 times the design scale and back, for ever.
void startPulse(eng::Node* node, float seconds, float scaleX, float scaleY) {
    // One round takes twice the given seconds: the title, at 2.0, needs 4 seconds, and the play
    // button, at 1.0, needs 2. Each round ends at the design scale where the next begins, so the
    // loop shows no jump.
    node->runAction(eng::RepeatForever::create(eng::Sequence::create(
        eng::ScaleTo::create(seconds, scaleX * 1.1f, scaleY * 1.1f), eng::ScaleTo::create(seconds, scaleX, scaleY))));
}

// The corner buttons' press: down to 0.8 and back, 0.2 s each way.
void pressShrink(eng::Node* button, float scaleX, float scaleY) {
    button->runAction(eng::Sequence::create(eng::ScaleTo::create(0.2f, scaleX * 0.8f, scaleY * 0.8f),
                                            eng::ScaleTo::create(0.2f, scaleX, scaleY)));
}

} // namespace

HelloWorld::~HelloWorld() = default;

std::unique_ptr<HelloWorld> HelloWorld::create() {
    return scene_kit::createLayer<HelloWorld>();
}

std::unique_ptr<eng::Scene> HelloWorld::createScene() {
    return scene_kit::createScene<HelloWorld>();
}

std::vector<std::string> HelloWorld::pictures() {
    return {
        "mainscreen_bg.png", "mainscreen_charector.png", "mainscreen_title.png", "mainscreen_play_btn.png", "more.png",
        "star.png"};
}

eng::PictureNeeds HelloWorld::pictureNeeds() const {
    // Back and the corner buttons ask a grown-up first.
    return {.shown = pictures(), .next = SelectCharacter::pictures(), .aheadOfTap = grownups::pictures()};
}

bool HelloWorld::init() {
    if (!eng::Layer::init()) {
        return false;
    }
    scene_kit::addKeyListener(*this);
    // Fills in the scales before anything uses them. They start at 0, and both the placements and
    // the pulses below multiply by them.
    scene_kit::takeVisibleSize(visibleSize, scaleX, scaleY);

    backgroundSprite = scene_kit::placePicture(*this, "mainscreen_bg.png", 384, 512, scaleX, scaleY);
    characterSprite =
        scene_kit::placePicture(*this, "mainscreen_charector.png", 219.270157f, 347.270599f, scaleX, scaleY, 3);
    titleSprite = scene_kit::placePicture(*this, "mainscreen_title.png", 384, 808, scaleX, scaleY, 4);
    startPulse(titleSprite, 2.0f, scaleX, scaleY);

    playButton = scene_kit::placePicture(*this, "mainscreen_play_btn.png", 527, 227, scaleX, scaleY, 5);
    startPulse(playButton, 1.0f, scaleX, scaleY);

    moreButton = scene_kit::placePicture(*this, "more.png", 70, 70, scaleX, scaleY, 5);
    rateButton = scene_kit::placePicture(*this, "star.png", 700, 70, scaleX, scaleY, 5);

    // Comes after all the buttons are placed, since onTouchBegan tests their pointers on each
    // touch.
    scene_kit::addTouchListener(*this);
    return true;
}

// Every button is tested on every touch, so overlapping buttons all act.
bool HelloWorld::onTouchBegan(eng::Touch& touch) {
    scene_kit::convertTouch(touchLocation, touch, *this);

    if (scene_kit::hitTest(playButton, touchLocation)) {
        scene_kit::playEffect("Button.mp3");
        // The squash runs beside the pulse and plays on during the fade.
        playButton->runAction(eng::Sequence::create(
            eng::ScaleTo::create(0.1f, scaleX * 0.7f, scaleY), eng::ScaleTo::create(0.1f, scaleX, scaleY * 0.7f),
            eng::ScaleTo::create(0.1f, scaleX * 0.7f, scaleY), eng::ScaleTo::create(0.1f, scaleX, scaleY * 0.7f),
            eng::ScaleTo::create(0.1f, scaleX, scaleY * 0.7f), eng::ScaleTo::create(0.1f, scaleX, scaleY)));
        // Asked for in the same call that starts the squash, without waiting for its six steps of
        // 0.1 s, 0.6 s in all.
        scene_kit::changeSceneTo<SelectCharacter>();
    }
    if (scene_kit::hitTest(moreButton, touchLocation)) {
        scene_kit::playEffect("Click_1.mp3");
        // The shrink works from the design scale and ends there, so repeated presses don't leave
        // the button smaller.
        pressShrink(moreButton, scaleX, scaleY);
        AdCall_Jni::MoreGame();
    }
    if (scene_kit::hitTest(rateButton, touchLocation)) {
        scene_kit::playEffect("Click_1.mp3");
        pressShrink(rateButton, scaleX, scaleY);
        AdCall_Jni::RateGame();
    }
    return true;
}

void HelloWorld::onTouchMoved(eng::Touch& touch) {
    scene_kit::convertTouch(touchLocation, touch, *this);
}

void HelloWorld::onTouchEnded(eng::Touch& touch) {
    scene_kit::convertTouch(touchLocation, touch, *this);
    scene_kit::logTouchEnd("x==>%f,y==>%f", touchLocation);
}

// What Back means on the title (leave, ask first) is the host app's call.
void HelloWorld::onKeyReleased(int keyCode) {
    if (keyCode == eng::KeyCode::Back) {
        AdCall_Jni::BackButtonClicked();
    }
}
