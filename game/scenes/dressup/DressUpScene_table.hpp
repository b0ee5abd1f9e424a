// The studio as data: every picture of the character and the panel, in the
// order the build adds them, and the tool menu's items. The build, the
// preload, the carried-over pictures, paging, the wardrobe and the finish
// all read these rows, so a picture, a place or a rule is written once.
#pragma once

#include "scenes/dressup/DressUpScene.hpp"

#include <cstdint>
#include <span>
#include <string>

namespace studio_table {

using SpriteMember = eng::Sprite* DressUpScene::*;

// Design x of the category buttons: on the panel, or waiting off the left or
// the right edge of the screen.
constexpr float kOnPanelX = 690;
constexpr float kOffLeftX = -690;
constexpr float kOffRightX = 1500;

// Far outside any screen: where the photo and share buttons wait and where
// the finish sends what it clears away.
constexpr float kAway = 50000;

// A carried-over value from 1 to this picks the starting picture.
constexpr int kCarriedMax = 9;

// What the finish does with a piece.
enum class AtFinish {
    Stays,
    Leaves,  // to (kAway, kAway)
    ComesIn, // to finishAt
};

// The build places the pictures in these steps, in this order. Between them
// it swaps the body's picture (after the character) and puts on the
// carried-over pictures (after the panel): a picture swapped out goes back
// to the texture cache at once, which may then drop pictures nothing shows,
// so the swaps keep their place in the build to keep the same pictures.
enum class Step { Character, Layers, Panel, Tools };

struct Piece {
    Step step;
    SpriteMember member;
    // A picture file, or for a numbered layer the pattern of its pictures
    // ("%02d" for the number); the build shows number 1.
    const char* picture;
    int variants = 0; // numbered pictures of the layer (0: one plain picture)
    eng::Vec2 design; // the picture's centre at the build
    int z = 0;
    bool centred = false;       // on the visible area's centre exactly (the background)
    bool shown = true;          // visible after the build
    std::uint8_t opacity = 255; // after the build
    // The global whose value from 1 to kCarriedMax picks the starting picture.
    const int* carried = nullptr;

    // Category buttons: the panel page (1 or 2; the row is design.y), the
    // layer a tap dresses, its counter and the counter's value at the build,
    // the effect a tap starts, the layers it shows and then hides, and the
    // order in which one touch end tests the buttons (1 first).
    int page = 0;
    SpriteMember layer = nullptr;
    int DressUpScene::*counter = nullptr;
    int firstCount = 0;
    void (DressUpScene::*effect)() = nullptr;
    SpriteMember shows[2] = {};
    SpriteMember hides[2] = {};
    int tapOrder = 0;

    AtFinish finish = AtFinish::Stays;
    eng::Vec2 finishAt;
};

struct ToolItem {
    eng::MenuItemImage* DressUpScene::*member;
    const char* picture; // normal and pressed
    void (DressUpScene::*callback)(eng::MenuItemImage*);
    eng::Vec2 offset; // design offset from the menu's centre
    int tag;
};

// In build order.
std::span<const Piece> pieces();
// Top to bottom: home, music, restart.
std::span<const ToolItem> toolItems();

// A category: its button's row and its layer's row.
struct Category {
    const Piece* button;
    const Piece* layer;
};
// The category buttons in the order a touch end tests them.
std::span<const Category> categoriesInTapOrder();

// Picture number n of a numbered piece; a plain piece's one picture.
std::string pictureOf(const Piece& piece, int n);

} // namespace studio_table
