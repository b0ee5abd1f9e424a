// Nodes that draw: a picture around its anchor, or a rectangle of one colour.
#pragma once

#include "engine/node.hpp"
#include "engine/texture.hpp"

#include <memory>
#include <string>

namespace eng {

struct Context;

class Sprite : public Node {
public:
    Sprite();
    // A sprite of a resource picture from the context's texture cache. A
    // missing or broken picture is logged (once per file) and gives a sprite
    // that draws nothing; never null. The sprite keeps the context for later
    // pictures by name.
    static std::unique_ptr<Sprite> create(const Context& context, const std::string& fileName);
    static std::unique_ptr<Sprite> createWithTexture(TexturePtr texture);

    // Swaps the picture by file name; position, scale, parent and visibility
    // stay, the content size becomes the new picture's. When the file cannot
    // be loaded (or the sprite was made without a context) the sprite keeps
    // its previous picture and false is returned.
    bool setTexture(const std::string& fileName);
    void setTexture(TexturePtr texture);
    const TexturePtr& texture() const { return texture_; }
    // File name of the picture shown ("" when none).
    const std::string& fileName() const { return fileName_; }

    void draw(Renderer& renderer, const Transform& world, std::uint8_t opacity) override;

protected:
    bool drawsContent() const override { return true; }

private:
    const Context* context_ = nullptr;
    TexturePtr texture_;
    std::string fileName_;
};

// Fills its content rectangle with one colour (its alpha times the opacity):
// a shade over what lies below, a plain panel.
class ColorRect : public Node {
public:
    explicit ColorRect(Color4B color = Color4B{0, 0, 0, 255}) : color_(color) {}
    void setColor(Color4B color) { color_ = color; }
    Color4B color() const { return color_; }

    void draw(Renderer& renderer, const Transform& world, std::uint8_t opacity) override;

protected:
    bool drawsContent() const override { return true; }

private:
    Color4B color_;
};

} // namespace eng
