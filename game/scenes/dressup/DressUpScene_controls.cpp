// Leaving and rebuilding the studio, the sound switch, Back, touch moved.
#include "scenes/dressup/DressUpScene.hpp"

#include "app/globals.hpp"
#include "app/scene_kit.hpp"
#include "engine/audio.hpp"
#include "engine/input.hpp"
#include "engine/menu.hpp"
#include "engine/sprite.hpp"
#include "scenes/selection/SelectCharacter.hpp"
#include "scenes/title/HelloWorld.hpp"

void DressUpScene::IsSound(eng::MenuItemImage*) {
    // Before the switch, which it reads: switching on plays no tap, and
    // switching off starts one that the effects volume of 0 below silences
    // at once (it applies to effects already playing), so neither is heard.
    TapSound2();
    eng::Audio& audio = *scene_kit::context().audio;
    if (MUSIC == 0) {
        musicItem->setNormalImage(eng::Sprite::create(scene_kit::context(), "music_on.png"));
        audio.resumeBackgroundMusic(); // goes on from where it paused
        audio.setEffectsVolume(5.0f);
        MUSIC = 1;
    } else {
        musicItem->setNormalImage(eng::Sprite::create(scene_kit::context(), "music_off.png"));
        audio.pauseBackgroundMusic();
        audio.setEffectsVolume(0.0f);
        MUSIC = 0;
    }
}

void DressUpScene::HomeMethod(eng::MenuItemImage*) {
    TapSound2();
    scene_kit::changeSceneTo<HelloWorld>();
}

void DressUpScene::restartgame(eng::MenuItemImage*) {
    TapSound2();
    scene_kit::startAnimation();
    // Same character (the pick is in the globals), everything else afresh.
    scene_kit::changeSceneTo<DressUpScene>();
}

void DressUpScene::onKeyReleased(int keyCode) {
    if (keyCode == eng::KeyCode::Back) {
        scene_kit::changeSceneTo<SelectCharacter>();
    }
}

void DressUpScene::onTouchMoved(eng::Touch& touch) {
    scene_kit::convertTouch(touchLocation, touch, *this);
}
