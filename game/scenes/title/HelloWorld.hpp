// The title screen: background, character, a pulsing title and play button,
// and the more-games and rating buttons in the bottom corners.
#pragma once

#include "engine/geometry.hpp"
#include "engine/input.hpp"
#include "engine/node.hpp"
#include "engine/sprite.hpp"

#include <memory>
#include <string>
#include <vector>

class HelloWorld : public eng::Layer {
public:
    eng::Vec2 touchLocation;
    eng::Size visibleSize;
    float scaleX = 0;
    float scaleY = 0;

    eng::Sprite* backgroundSprite = nullptr;
    eng::Sprite* titleSprite = nullptr;
    eng::Sprite* characterSprite = nullptr;
    eng::Sprite* playButton = nullptr;
    eng::Sprite* moreButton = nullptr;
    eng::Sprite* rateButton = nullptr;

    ~HelloWorld() override;

    static std::unique_ptr<HelloWorld> create();
    static std::unique_ptr<eng::Scene> createScene();
    // The pictures the build shows.
    static std::vector<std::string> pictures();
    // These, and the carousel's: play is the way on.
    eng::PictureNeeds pictureNeeds() const override;

    bool init() override;
    bool onTouchBegan(eng::Touch& touch) override;
    void onTouchMoved(eng::Touch& touch) override;
    void onTouchEnded(eng::Touch& touch) override;
    void onKeyReleased(int keyCode) override;
};
