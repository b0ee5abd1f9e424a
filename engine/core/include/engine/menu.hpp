// Image menus: items made of a normal and a selected picture, and a menu node
// that takes the touches beginning on its items.
#pragma once

#include "engine/node.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

struct Context;
class Sprite;

class MenuItemImage : public Node {
public:
    using Callback = std::function<void(MenuItemImage*)>;
    static std::unique_ptr<MenuItemImage> create(const Context& context, const std::string& normalFile,
                                                 const std::string& selectedFile, Callback callback);

    // Replaces the normal picture; the content size follows it.
    void setNormalImage(std::unique_ptr<Sprite> sprite);
    Sprite* normalImage() const { return normal_; }
    Sprite* selectedImage() const { return selected_; }

    void setSelected(bool selected);
    bool isSelected() const { return selected_flag_; }
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    // Runs the callback.
    void activate();

private:
    void layoutImage(Sprite* s);
    Sprite* normal_ = nullptr;
    Sprite* selected_ = nullptr;
    Callback callback_;
    bool selected_flag_ = false;
    bool enabled_ = true;
};

class Menu : public Node {
public:
    // Items become children in the order given. The menu stands at the
    // centre of the context's visible area; item positions are offsets from
    // it. Touches are mapped to design points through the context's view.
    static std::unique_ptr<Menu> create(const Context& context, std::vector<std::unique_ptr<MenuItemImage>> items);
    template <class... I>
    static std::unique_ptr<Menu> createWith(const Context& context, std::unique_ptr<I>... items) {
        std::vector<std::unique_ptr<MenuItemImage>> list;
        (list.push_back(std::move(items)), ...);
        return create(context, std::move(list));
    }
    MenuItemImage* itemAt(Vec2 worldPoint) const;

private:
    explicit Menu(const Context& context);
    const Context& context_;
    MenuItemImage* tracking_ = nullptr;
};

} // namespace eng
