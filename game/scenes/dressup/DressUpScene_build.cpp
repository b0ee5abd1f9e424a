// The studio's factories, its one-time build and its sound helpers.
#include "scenes/dressup/DressUpScene.hpp"

#include "app/globals.hpp"
#include "app/scene_kit.hpp"
#include "engine/engine.hpp"
#include "engine/menu.hpp"
#include "engine/sprite.hpp"

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A starting picture carried over from a global: only 1..9 name a picture.
struct CarriedVariant {
    const int* global;
    eng::Sprite* DressUpScene::*layer;
    const char* pattern;
};

const CarriedVariant kCarriedVariants[] = {
    {&BRIDGE_HAIR, &DressUpScene::hairLayer, "dressup_hair_%02d.png"},
    {&BRIDGE_EYES, &DressUpScene::eyeLayer, "dressup_eye_%02d.png"},
    {&BRIDGE_EYEBROW, &DressUpScene::eyebrowLayer, "dressup_eyebrow_%02d.png"},
    {&BRIDGE_EYELESH, &DressUpScene::eyelashLayer, "dressup_eyelash_%02d.png"},
    {&BRIDGE_EYESHADOW, &DressUpScene::eyeShadowLayer, "dressup_eye_shadow_%02d.png"},
    {&BRIDGE_LIPS, &DressUpScene::lipsLayer, "dressup_lips_%02d.png"},
    {&BRIDGE_BLUZER, &DressUpScene::blusherLayer, "dressup_blusher_%02d.png"},
    {&BRIDGE_EARINGS, &DressUpScene::earringLayer, "dressup_erring_%02d.png"},
    {&BRIDGE_NECKLACE, &DressUpScene::necklaceLayer, "dressup_necklace_%02d.png"},
    {&BRIDGE_DRESS, &DressUpScene::capLayer, "dressup_cap_%02d.png"},
};

// The pictures every studio shows; the body and the sound item follow the globals.
const char* const kPictures[] = {
    "dressup_bg.png",
    "dressup_main.png",
    "on_hand.png",
    "dressup_eye_shadow_01.png",
    "dressup_eyeback.png",
    "dressup_lips_01.png",
    "dressup_eye_01.png",
    "dressup_blusher_01.png",
    "dressup_eyebrow_01.png",
    "dressup_eyelash_01.png",
    "dressup_hair_01.png",
    "dressup_erring_01.png",
    "dressup_cap_01.png",
    "dressup_saree_01.png",
    "dressup_necklace_01.png",
    "dressup_bag_01.png",
    "dressup_bottom_01.png",
    "dressup_shoes_01.png",
    "dressup_cot_01.png",
    "dressup_topbottom_01.png",
    "dressup_pnl.png",
    "dressup_down.png",
    "dressup_up.png",
    "dressup_hairstyles_btn.png",
    "dressup_dress_btn.png",
    "dressup_top_03.png",
    "DressupBtb_Topbottom_04.png",
    "dressup_capBtn.png",
    "dressup_necklace_btn.png",
    "dressup_erring.png",
    "dressup_bag_btn.png",
    "dressup_bottomBtn_04.png",
    "dressup_shoes_btn.png",
    "camera.png",
    "share.png",
    "right.png",
    "home.png",
    "music_on.png",
    "Refresh.png",
};

// The body of the character picked: the first flag that is 1 wins; none
// keeps the first character's body.
const char* chosenBody() {
    if (SELECTED_CHAR_1 == 1) {
        return "dressup_main.png";
    }
    if (SELECTED_CHAR_2 == 1) {
        return "dressup_black.png";
    }
    if (SELECTED_CHAR_3 == 1) {
        return "dressup_white.png";
    }
    return nullptr;
}

} // namespace

std::vector<std::string> DressUpScene::pictures(bool everyBody) {
    std::vector<std::string> files(std::begin(kPictures), std::end(kPictures));
    if (everyBody) {
        files.insert(files.end(), {"dressup_black.png", "dressup_white.png"});
    } else if (const char* body = chosenBody()) {
        files.emplace_back(body);
    }
    if (MUSIC != 1) {
        files.emplace_back("music_off.png");
    }
    return files;
}

std::unique_ptr<DressUpScene> DressUpScene::create() {
    return scene_kit::createLayer<DressUpScene>();
}

std::unique_ptr<eng::Scene> DressUpScene::createScene() {
    return scene_kit::createScene<DressUpScene>();
}

DressUpScene::~DressUpScene() = default;

bool DressUpScene::init() {
    if (!eng::Layer::init()) {
        return false;
    }
    scene_kit::addKeyListener(*this);

    panelPage = 1;
    hairIndex = dressIndex = necklaceIndex = earringIndex = 1;
    bagIndex = shoesIndex = coatIndex = topBottomIndex = 1;
    // capIndex and bottomIndex stay 0: their first tap shows picture 01.

    scene_kit::takeVisibleSize(visibleSize, scaleX, scaleY);
    // Decoded on worker threads first, so the build below finds them all in
    // the texture cache (after a pick or a restart most are there already).
    scene_kit::preloadPictures(pictures());

    {
        auto bg = eng::Sprite::create("dressup_bg.png");
        bg->setPosition(visibleSize.width / 2, visibleSize.height / 2);
        bg->setScaleX(scaleX);
        bg->setScaleY(scaleY);
        backgroundSprite = add(std::move(bg));
    }

    // The character. Body, hand and eye background share one place.
    const float bodyX = 362.035675f, bodyY = 467.041016f;
    bodySprite = scene_kit::placePicture(*this, "dressup_main.png", bodyX, bodyY, scaleX, scaleY, 2);
    handSprite = scene_kit::placePicture(*this, "on_hand.png", bodyX, bodyY, scaleX, scaleY, 9);
    if (const char* body = chosenBody()) {
        bodySprite->setTexture(body);
    }

    // Face and wardrobe layers; the order sets the drawing order within a z.
    auto place = [this](const char* file, float x, float y, int z, bool shown) {
        eng::Sprite* s = scene_kit::placePicture(*this, file, x, y, scaleX, scaleY, z);
        s->setVisible(shown);
        return s;
    };
    eyeShadowLayer = place("dressup_eye_shadow_01.png", 371.020905f, 835.468689f, 2, false);
    eyeBackSprite = place("dressup_eyeback.png", bodyX, bodyY, 2, true);
    lipsLayer = place("dressup_lips_01.png", 372.019257f, 783.554016f, 2, true);
    eyeLayer = place("dressup_eye_01.png", 372.019257f, 831.475281f, 2, true);
    blusherLayer = place("dressup_blusher_01.png", 371.020905f, 794.53595f, 2, false);
    eyebrowLayer = place("dressup_eyebrow_01.png", 372.019257f, 851.442444f, 2, true);
    eyelashLayer = place("dressup_eyelash_01.png", 371.020905f, 835.468689f, 2, false);
    hairLayer = place("dressup_hair_01.png", 376.012695f, 820.493347f, 7, true);
    earringLayer = place("dressup_erring_01.png", 372.019257f, 787.547485f, 8, true);
    capLayer = place("dressup_cap_01.png", 374.015961f, 910.352295f, 8, false);
    dressLayer = place("dressup_saree_01.png", 356.045471f, 532.965576f, 5, true);
    necklaceLayer = place("dressup_necklace_01.png", 375.014343f, 698.693359f, 6, false);
    bagLayer = place("dressup_bag_01.png", 372.019257f, 597.85083f, 8, true);
    bottomLayer = place("dressup_bottom_01.png", 350.055328f, 217.483749f, 3, false);
    shoesLayer = place("dressup_shoes_01.png", 372.019257f, 49.759239f, 4, true);
    coatLayer = place("dressup_cot_01.png", 372.019257f, 598.857361f, 5, false);
    topBottomLayer = place("dressup_topbottom_01.png", 350.055328f, 311.32962f, 3, false);

    // The panel: page 1 on it, page 2 waiting off the left edge.
    panelSprite = scene_kit::placePicture(*this, "dressup_pnl.png", 685.503662f, 502.01651f, scaleX, scaleY, 49);
    downButton = scene_kit::placePicture(*this, "dressup_down.png", 689, 167, scaleX, scaleY, 51);
    upButton = scene_kit::placePicture(*this, "dressup_up.png", 689, 842, scaleX, scaleY, 49);
    upButton->setOpacity(51);
    auto button = [this](const char* file, float x, float y) {
        return scene_kit::placePicture(*this, file, x, y, scaleX, scaleY, 50);
    };
    hairButton = button("dressup_hairstyles_btn.png", 690, 746);
    dressButton = button("dressup_dress_btn.png", 690, 626);
    coatButton = button("dressup_top_03.png", 690, 507);
    topBottomButton = button("DressupBtb_Topbottom_04.png", 690, 383);
    capButton = button("dressup_capBtn.png", 690, 260);
    necklaceButton = button("dressup_necklace_btn.png", -690, 746);
    earringButton = button("dressup_erring.png", -690, 626);
    bagButton = button("dressup_bag_btn.png", -690, 507);
    bottomButton = button("dressup_bottomBtn_04.png", -690, 383);
    shoesButton = button("dressup_shoes_btn.png", -690, 260);

    for (const CarriedVariant& c : kCarriedVariants) {
        const int n = *c.global;
        if (n >= 1 && n <= 9) {
            char file[64];
            std::snprintf(file, sizeof file, c.pattern, n);
            eng::Sprite* layer = this->*c.layer;
            layer->setVisible(true);
            layer->setTexture(file);
        }
    }

    // Photo and share wait far off screen until the finish.
    cameraButton = scene_kit::placePicture(*this, "camera.png", 50000, 50000, scaleX, scaleY, 10);
    shareButton = scene_kit::placePicture(*this, "share.png", 50000, 50000, scaleX, scaleY, 10);
    doneButton = scene_kit::placePicture(*this, "right.png", 68, 60, scaleX, scaleY, 10);

    auto item = [this](const char* file, void (DressUpScene::*callback)(eng::MenuItemImage*), float dx, float dy,
                       int tag) {
        auto it = eng::MenuItemImage::create(
            file, file, [this, callback](eng::MenuItemImage* sender) { (this->*callback)(sender); });
        it->setPosition(dx * scaleX, dy * scaleY);
        it->setScaleX(scaleX);
        it->setScaleY(scaleY);
        it->setTag(tag);
        return it;
    };
    auto home = item("home.png", &DressUpScene::HomeMethod, -310, 300, 1002);
    auto music = item("music_on.png", &DressUpScene::IsSound, -310, 180, 1003);
    auto restart = item("Refresh.png", &DressUpScene::restartgame, -310, 60, 1004);
    homeItem = home.get();
    musicItem = music.get();
    restartItem = restart.get();
    toolMenu = add(eng::Menu::createWith(std::move(restart), std::move(music), std::move(home)), 1000);

    eng::Audio& audio = eng::Engine::get()->audio();
    if (MUSIC == 1) {
        audio.resumeBackgroundMusic();
        musicItem->setNormalImage(eng::Sprite::create("music_on.png"));
        audio.setEffectsVolume(5.0f);
    } else {
        musicItem->setNormalImage(eng::Sprite::create("music_off.png"));
        audio.pauseBackgroundMusic();
        audio.setEffectsVolume(0.0f);
    }

    scene_kit::addTouchListener(*this);
    return true;
}

void DressUpScene::TapSound2() {
    scene_kit::playEffect("Tap_Sound.mp3");
}

void DressUpScene::Item_Sound() {
    scene_kit::playEffect("MakeUp_Items.mp3");
}

void DressUpScene::Tool_Sound() {
    scene_kit::playEffect("Tap_Sound.mp3");
}
