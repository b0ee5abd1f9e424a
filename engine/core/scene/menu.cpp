/*
 * Shows touchable pictures and calls an item's callback when a touch ends on it. The menu's touch
 * listener converts each touch to world coordinates, looks up the item with itemAt and keeps it in
 * tracking_. The four handlers share that pointer: began sets it, moved switches it as the finger
 * slides, ended activates the item and cancelled drops it. The highlight follows tracking_, and
 * setSelected swaps the item's two pictures.
 */
#include "engine/menu.hpp"

#include "engine/context.hpp"
#include "engine/input.hpp"
#include "engine/sprite.hpp"

namespace eng {

std::unique_ptr<MenuItemImage> MenuItemImage::create(const Context& context, const std::string& normalFile,
                                                     const std::string& selectedFile, Callback callback) {
    std::unique_ptr<MenuItemImage> item(new MenuItemImage());
    item->callback_ = std::move(callback);
    item->setNormalImage(Sprite::create(context, normalFile));
    auto selected = Sprite::create(context, selectedFile);
    // Both pictures stay children of the item; setSelected only changes which one is visible.
    selected->setVisible(false);
    item->selected_ = item->add(std::move(selected));
    item->layoutImage(item->selected_);
    return item;
}

void MenuItemImage::layoutImage(Sprite* s) {
    // Images fill the item from its lower-left corner.
    s->setAnchorPoint({0.f, 0.f});
    s->setPosition(0.f, 0.f);
}

void MenuItemImage::setNormalImage(std::unique_ptr<Sprite> sprite) {
    // A picture that failed to load (already logged) keeps the old one, so
    // the item stays where the player can see and touch it.
    if (!sprite || (normal_ != nullptr && sprite->texture() == nullptr)) {
        return;
    }
    if (normal_ != nullptr) {
        normal_->removeFromParent();
    }
    sprite->setVisible(!selected_flag_);
    normal_ = add(std::move(sprite));
    layoutImage(normal_);
    // The item takes its picture's size, and this is the area itemAt tests touches against.
    setContentSize(normal_->contentSize());
}

void MenuItemImage::setSelected(bool selected) {
    selected_flag_ = selected;
    // Show the pressed picture only while the finger is down, when there is one.
    const bool hasSelected = selected_ != nullptr && selected_->texture() != nullptr;
    if (normal_ != nullptr) {
        normal_->setVisible(!(selected && hasSelected));
    }
    if (selected_ != nullptr) {
        selected_->setVisible(selected && hasSelected);
    }
}

void MenuItemImage::activate() {
    if (enabled_ && callback_) {
        callback_(this);
    }
}

Menu::Menu(const Context& context) : context_(context) {
    if (context.view != nullptr) {
        // Centres the menu in the visible area: origin (0, 40) and size 320 x 480 give position
        // (160, 280).
        const Size s = context.visibleSize();
        const Vec2 o = context.visibleOrigin();
        setPosition(o.x + s.width / 2.f, o.y + s.height / 2.f);
    }
    auto listener = std::make_unique<TouchListener>();
    listener->swallowTouches = true;
    listener->onTouchBegan = [this](Touch& touch) {
        // A hidden ancestor hides the menu without changing its own flag, so the whole parent
        // chain is checked.
        for (const Node* n = this; n != nullptr; n = n->parent()) {
            if (!n->isVisible()) {
                return false;
            }
        }
        const Vec2 p = context_.convertToGL(touch.locationInView());
        tracking_ = itemAt(p);
        if (tracking_ == nullptr) {
            return false;
        }
        tracking_->setSelected(true);
        return true;
    };
    listener->onTouchMoved = [this](Touch& touch) {
        MenuItemImage* now = itemAt(context_.convertToGL(touch.locationInView()));
        // Off every item, now is null: the old item loses its highlight and lifting the finger
        // there activates nothing. Sliding back onto an item selects it again.
        if (now != tracking_) {
            if (tracking_ != nullptr) {
                tracking_->setSelected(false);
            }
            tracking_ = now;
            if (tracking_ != nullptr) {
                tracking_->setSelected(true);
            }
        }
    };
    listener->onTouchEnded = [this](Touch&) {
        if (MenuItemImage* item = tracking_) {
            // The pointer and the highlight are reset before activate, because the callback runs
            // code of its own; nothing here uses the item after it.
            tracking_ = nullptr;
            item->setSelected(false);
            item->activate();
        }
    };
    listener->onTouchCancelled = [this](Touch&) {
        if (tracking_ != nullptr) {
            tracking_->setSelected(false);
            tracking_ = nullptr;
        }
    };
    addTouchListener(std::move(listener));
}

std::unique_ptr<Menu> Menu::create(const Context& context, std::vector<std::unique_ptr<MenuItemImage>> items) {
    std::unique_ptr<Menu> menu(new Menu(context));
    for (auto& item : items) {
        if (item) {
            menu->add(std::move(item));
        }
    }
    return menu;
}

MenuItemImage* Menu::itemAt(Vec2 worldPoint) const {
    // Front-most item first.
    const auto& kids = sortedChildren();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* item = dynamic_cast<MenuItemImage*>(*it);
        if (item == nullptr || !item->isVisible() || !item->isEnabled()) {
            continue;
        }
        // The test is made in the item's own coordinates, so scale needs no extra care: an item
        // 100 wide at scale 2 covers 200 in the world but still 0 to 100 here.
        const Vec2 local = item->convertToNodeSpace(worldPoint);
        const Size s = item->contentSize();
        if (Rect{0, 0, s.width, s.height}.containsPoint(local)) {
            return item;
        }
    }
    return nullptr;
}

} // namespace eng
