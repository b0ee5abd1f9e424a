// The character carousel: three characters on a row that slides one step at
// a time; touching the centred one picks it and opens the studio.
#pragma once

#include "engine/geometry.hpp"
#include "engine/input.hpp"
#include "engine/node.hpp"
#include "engine/sprite.hpp"

#include <memory>
#include <string>
#include <vector>

class SelectCharacter : public eng::Layer {
public:
    eng::Vec2 touchLocation;
    eng::Size visibleSize;
    float scaleX = 0;
    float scaleY = 0;

    eng::Sprite* backgroundSprite = nullptr;
    eng::Sprite* backButton = nullptr;
    eng::Sprite* titleSprite = nullptr;
    eng::Sprite* tableSprite = nullptr;
    eng::Sprite* character1Sprite = nullptr;
    eng::Sprite* character2Sprite = nullptr;
    eng::Sprite* character3Sprite = nullptr;
    eng::Sprite* nextButton = nullptr;
    eng::Sprite* prevButton = nullptr;
    int carouselIndex = 0; // the centred character: 0, 1 or 2

    ~SelectCharacter() override;

    static std::unique_ptr<SelectCharacter> create();
    static std::unique_ptr<eng::Scene> createScene();
    // The pictures the build shows.
    static std::vector<std::string> pictures();
    // These, and the studio's with every body: a pick opens it, and the
    // pick is not made yet.
    eng::PictureNeeds pictureNeeds() const override;

    bool init() override;
    bool onTouchBegan(eng::Touch& touch) override;
    void onTouchMoved(eng::Touch& touch) override;
    void onTouchEnded(eng::Touch& touch) override;
    void onKeyReleased(int keyCode) override;

    // Slides the row so the character at carouselIndex is centred.
    void Temp_Method();
    // Holds off touches and Back for the length of a slide.
    void touch_pause();
    void touch_resume(float elapsed);
    void ClickedSound();

private:
    // Records the pick (after asking the host for an ad) and opens the studio.
    void pick(eng::Sprite* character, int first, int second, int third);
};
