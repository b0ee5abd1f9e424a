// The studio's factories, its one-time build and its sound helpers.
#include "scenes/dressup/DressUpScene.hpp"
#include "scenes/dressup/DressUpScene_table.hpp"

#include "app/globals.hpp"
#include "app/scene_kit.hpp"
#include "engine/audio.hpp"
#include "engine/menu.hpp"
#include "engine/sprite.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using studio_table::Piece;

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

// One row of the table on the studio, as the build leaves it.
eng::Sprite* place(DressUpScene& studio, const Piece& p) {
    eng::Sprite* s = nullptr;
    // A centred row takes its picture name as it stands and ignores its design point; the others
    // start with variant 1 at their design point.
    if (p.centred) {
        auto sprite = eng::Sprite::create(scene_kit::context(), p.picture);
        sprite->setPosition(studio.visibleSize.width / 2, studio.visibleSize.height / 2);
        sprite->setScaleX(studio.scaleX);
        sprite->setScaleY(studio.scaleY);
        // The studio owns the sprite from here on; the plain pointer is what the row's member
        // keeps.
        s = studio.add(std::move(sprite), p.z);
    } else {
        s = scene_kit::placePicture(studio, studio_table::pictureOf(p, 1).c_str(), p.design.x, p.design.y,
                                    studio.scaleX, studio.scaleY, p.z);
    }
    s->setVisible(p.shown);
    s->setOpacity(p.opacity);
    return s;
}

// Every row of the table built in `step`.
void placeStep(DressUpScene& studio, studio_table::Step step) {
    for (const Piece& p : studio_table::pieces()) {
        if (p.step == step) {
            // The row itself names the field that receives its sprite. That field stays null until
            // its step has run, so code that uses it must come later in the build.
            studio.*p.member = place(studio, p);
        }
    }
}

} // namespace

std::vector<std::string> DressUpScene::pictures(bool everyBody) {
    std::vector<std::string> files;
    for (const Piece& p : studio_table::pieces()) {
        files.push_back(studio_table::pictureOf(p, 1));
    }
    for (const studio_table::ToolItem& item : studio_table::toolItems()) {
        files.emplace_back(item.picture);
    }
    if (everyBody) {
        // Only two are added, because the third body is the one its table row already brings in
        // the loop above.
        files.insert(files.end(), {"dressup_black.png", "dressup_white.png"});
    } else if (const char* body = chosenBody()) {
        files.emplace_back(body);
    }
    // The same test as in buildTools, which puts this picture on the music item; the two must stay
    // in step.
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

// The build in four parts of about equal work: over four frames on a scene
// change, at once otherwise.
int DressUpScene::buildParts() const {
    return 4;
}

// The parts must run in order, as later ones use the scale and sprites of earlier ones. Only a
// failed base init stops the build.
bool DressUpScene::initPart(int part) {
    using studio_table::Step;
    switch (part) {
        case 0:
            if (!eng::Layer::init()) {
                return false;
            }
            // Can come before the sprites exist, because onKeyReleased uses none of them; the
            // touch listener has to wait for the last part.
            scene_kit::addKeyListener(*this);
            panelPage = 1;
            for (const Piece& p : studio_table::pieces()) {
                if (p.counter != nullptr) {
                    this->*p.counter = p.firstCount;
                }
            }
            // Needed before the first placeStep: both scales start at 0, and every sprite is
            // placed and sized with them.
            scene_kit::takeVisibleSize(visibleSize, scaleX, scaleY);
            placeStep(*this, Step::Character);
            // Null leaves the picture from the table. bodySprite has to come from the Character
            // rows, or it would still be null here.
            if (const char* body = chosenBody()) {
                bodySprite->setTexture(body);
            }
            return true;
        case 1:
            placeStep(*this, Step::Layers);
            return true;
        case 2:
            placeStep(*this, Step::Panel);
            // Starting pictures carried over from the globals.
            for (const Piece& p : studio_table::pieces()) {
                // A row without a carried global counts as 0 and stays as place left it, and so
                // does one whose global is outside 1 to kCarriedMax. A row that carries a picture
                // must belong to a step already built, since its layer is used here.
                const int n = p.carried != nullptr ? *p.carried : 0;
                if (n >= 1 && n <= studio_table::kCarriedMax) {
                    eng::Sprite* layer = this->*p.member;
                    layer->setVisible(true);
                    layer->setTexture(studio_table::pictureOf(p, n));
                }
            }
            return true;
        // Part 3, the last of the four. Touches are heard only from here on, so onTouchBegan does
        // not run while the sprites of later parts are still null.
        default:
            buildTools();
            scene_kit::addTouchListener(*this);
            return true;
    }
}

void DressUpScene::buildTools() {
    placeStep(*this, studio_table::Step::Tools);
    std::vector<std::unique_ptr<eng::MenuItemImage>> items;
    for (const studio_table::ToolItem& t : studio_table::toolItems()) {
        // One picture serves both states of the item. The lambda copies the callback out of the
        // row and calls it on this scene, which owns the menu and so the items.
        auto item = eng::MenuItemImage::create(
            scene_kit::context(), t.picture, t.picture,
            [this, callback = t.callback](eng::MenuItemImage* sender) { (this->*callback)(sender); });
        item->setPosition(t.offset.x * scaleX, t.offset.y * scaleY);
        item->setScaleX(scaleX);
        item->setScaleY(scaleY);
        item->setTag(t.tag);
        // Taken before the move below empties the unique_ptr; the item itself does not move, so
        // the pointer stays good while the menu holds it.
        this->*t.member = item.get();
        items.push_back(std::move(item));
    }
    // The menu holds them bottom up.
    std::reverse(items.begin(), items.end());
    // At 1000 the menu stays above the sparkles, which are added at 100.
    toolMenu = add(eng::Menu::create(scene_kit::context(), std::move(items)), 1000);

    eng::Audio& audio = *scene_kit::context().audio;
    // MUSIC outlives the scene, so each build brings the music, the effects volume and the item's
    // picture in line with it. This has to follow the loop above, which sets musicItem.
    if (MUSIC == 1) {
        audio.resumeBackgroundMusic();
        musicItem->setNormalImage(eng::Sprite::create(scene_kit::context(), "music_on.png"));
        audio.setEffectsVolume(5.0f);
    } else {
        musicItem->setNormalImage(eng::Sprite::create(scene_kit::context(), "music_off.png"));
        audio.pauseBackgroundMusic();
        audio.setEffectsVolume(0.0f);
    }
}

void DressUpScene::TapSound2() {
    scene_kit::playEffect("Tap_Sound.mp3");
}

void DressUpScene::Item_Sound() {
    scene_kit::playEffect("MakeUp_Items.mp3");
}

// Played when the panel changes page. It names the same file as TapSound2, but separately, so a
// new sound for one leaves the other as it is.
void DressUpScene::Tool_Sound() {
    scene_kit::playEffect("Tap_Sound.mp3");
}
