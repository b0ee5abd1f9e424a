// The dress-up studio: the chosen character in stacked picture layers, a
// two-page panel of ten wardrobe categories, the finish / photo / share
// buttons and the tool menu (home, sound, restart).
//
// Where things live:
//   DressUpScene_table.cpp     every picture, place and rule of the studio
//   DressUpScene_build.cpp     factories, the build, sound helpers
//   DressUpScene_panel.cpp     touch began: photo, share, finish, paging
//   DressUpScene_wardrobe.cpp  touch ended: the ten categories
//   DressUpScene_effects.cpp   sparkles on the character
//   DressUpScene_photo.cpp     finish, photo and share
//   DressUpScene_controls.cpp  tool menu callbacks, Back, touch moved
#pragma once

#include "engine/capture.hpp"
#include "engine/geometry.hpp"
#include "engine/node.hpp"

#include <memory>
#include <string>
#include <vector>

namespace eng {
class Menu;
class MenuItemImage;
class ParticleSystem;
class Sprite;
class Touch;
} // namespace eng

class DressUpScene : public eng::Layer {
public:
    eng::Vec2 touchLocation;
    eng::Size visibleSize;
    float scaleX = 0;
    float scaleY = 0;

    // Tool menu and its items (owned by the menu).
    eng::MenuItemImage* homeItem = nullptr;
    eng::MenuItemImage* musicItem = nullptr;
    eng::MenuItemImage* restartItem = nullptr;
    eng::Menu* toolMenu = nullptr;

    int panelPage = 0; // 1 or 2 between touches

    eng::Sprite* doneButton = nullptr;
    eng::Sprite* shareButton = nullptr;
    eng::Sprite* cameraButton = nullptr;

    eng::Sprite* backgroundSprite = nullptr;
    eng::Sprite* bodySprite = nullptr;
    eng::Sprite* handSprite = nullptr;
    eng::Sprite* eyeBackSprite = nullptr;

    eng::Sprite* panelSprite = nullptr;
    eng::Sprite* downButton = nullptr;
    eng::Sprite* upButton = nullptr;

    // Face layers: set once by the build.
    eng::Sprite* eyeLayer = nullptr;
    eng::Sprite* eyebrowLayer = nullptr;
    eng::Sprite* eyelashLayer = nullptr;
    eng::Sprite* lipsLayer = nullptr;
    eng::Sprite* eyeShadowLayer = nullptr;
    eng::Sprite* blusherLayer = nullptr;

    // Wardrobe layers: changed by the category buttons.
    eng::Sprite* hairLayer = nullptr;
    eng::Sprite* earringLayer = nullptr;
    eng::Sprite* capLayer = nullptr;
    eng::Sprite* dressLayer = nullptr;
    eng::Sprite* necklaceLayer = nullptr;
    eng::Sprite* bagLayer = nullptr;
    eng::Sprite* shoesLayer = nullptr;
    eng::Sprite* coatLayer = nullptr;
    eng::Sprite* bottomLayer = nullptr;
    eng::Sprite* topBottomLayer = nullptr;

    eng::Sprite* hairButton = nullptr;
    eng::Sprite* dressButton = nullptr;
    eng::Sprite* necklaceButton = nullptr;
    eng::Sprite* earringButton = nullptr;
    eng::Sprite* bagButton = nullptr;
    eng::Sprite* shoesButton = nullptr;
    eng::Sprite* coatButton = nullptr;
    eng::Sprite* bottomButton = nullptr;
    eng::Sprite* capButton = nullptr;
    eng::Sprite* topBottomButton = nullptr;

    // The variant each category showed last (cap and bottom start one behind).
    int hairIndex = 0;
    int dressIndex = 0;
    int necklaceIndex = 0;
    int earringIndex = 0;
    int bagIndex = 0;
    int shoesIndex = 0;
    int coatIndex = 0;
    int bottomIndex = 0;
    int capIndex = 0;
    int topBottomIndex = 0;
    bool finished = false; // the finish was tapped: the panel has left, photo and share came in

    // The newest sparkles, not owned; each leaves the layer by itself when it has played
    // out, and the handle then reads as null.
    eng::NodeHandle<eng::ParticleSystem> leftEffect;
    eng::NodeHandle<eng::ParticleSystem> rightEffect;
    eng::NodeHandle<eng::ParticleSystem> itemEffect;

    static std::unique_ptr<DressUpScene> create();
    static std::unique_ptr<eng::Scene> createScene();
    // The pictures a build shows with the globals as they are; with
    // `everyBody`, the bodies of all three characters.
    static std::vector<std::string> pictures(bool everyBody = false);
    // What the build shows, and ahead of a tap the picture each category's
    // next tap shows, so no tap waits for a decode.
    eng::PictureNeeds pictureNeeds() const override;
    eng::TapNeeds tapNeeds() const override;

    ~DressUpScene() override;
    int buildParts() const override;
    bool initPart(int part) override;
    bool onTouchBegan(eng::Touch& touch) override;
    void onTouchMoved(eng::Touch& touch) override;
    void onTouchEnded(eng::Touch& touch) override;
    void onKeyReleased(int keyCode) override;

    // Sound helpers: each plays only when MUSIC is 1.
    void TapSound2();
    void Item_Sound();
    void Tool_Sound();

    // Tool menu callbacks.
    void IsSound(eng::MenuItemImage* sender);
    void HomeMethod(eng::MenuItemImage* sender);
    void restartgame(eng::MenuItemImage* sender);

    void Camera_Method();
    void Share_Method();
    void Done_Method();

    // Sparkle starters, one per kind of item.
    void Particaldress();
    void Particalhair();
    void ParticalNeckless();
    void Particalearring();
    void ParticalShoe();
    void ParticalBag();
    void ParticalBottom();
    void ParticalCap();

private:
    void buildTools(); // the build's last part: the tools, their menu and the sound
    void showPage1();
    void showPage2();
    // Takes the running scene, without the controls, and has it saved to
    // Image_Save.png; `done` hears whether the file is whole (at once, or in
    // a later frame where the platform encodes elsewhere). Every failure is
    // logged once.
    void savePicture(eng::PngSaver::Done done);
    // A sparkle of `plist` at a layer-space point, z-order 100; null when the
    // description could not be loaded.
    eng::ParticleSystem* startEffect(const char* plist, eng::Vec2 where);
};
