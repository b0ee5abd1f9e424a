/*
 * Draws a picture or a flat colour stretched over a node's content rectangle, through the world
 * transform. A texture loaded by name or handed in sets the content size to its pixel size, and
 * drawing reads that size back, so a later resize stretches the picture.
 */
#include "engine/sprite.hpp"

#include "engine/context.hpp"
#include "engine/renderer.hpp"

namespace eng {

Sprite::Sprite() = default;

std::unique_ptr<Sprite> Sprite::create(const Context& context, const std::string& fileName) {
    auto sprite = std::make_unique<Sprite>();
    sprite->context_ = &context;
    sprite->setTexture(fileName);
    // A picture that fails to load still gives a sprite: it has no texture and draws nothing.
    return sprite;
}

std::unique_ptr<Sprite> Sprite::createWithTexture(TexturePtr texture) {
    auto sprite = std::make_unique<Sprite>();
    sprite->setTexture(std::move(texture));
    return sprite;
}

bool Sprite::setTexture(const std::string& fileName) {
    TexturePtr tex = context_ != nullptr && context_->textures != nullptr ? context_->textures->get(fileName) : nullptr;
    if (!tex) {
        return false; // the cache logged it; keep what we show
    }
    setTexture(std::move(tex));
    // Set after the call above, which has just put the texture's own name here.
    fileName_ = fileName;
    return true;
}

void Sprite::setTexture(TexturePtr texture) {
    texture_ = std::move(texture);
    fileName_ = texture_ ? texture_->name() : std::string();
    setContentSize(texture_ ? Size(static_cast<float>(texture_->width()), static_cast<float>(texture_->height()))
                            : Size());
}

void Sprite::draw(Renderer& renderer, const Transform& world, std::uint8_t opacity) {
    if (!texture_) {
        return;
    }
    const Size s = contentSize();
    renderer.drawTexture(*texture_, world.applyRect(Rect{0, 0, s.width, s.height}), opacity);
}

void ColorRect::draw(Renderer& renderer, const Transform& world, std::uint8_t opacity) {
    const Size s = contentSize();
    Color4B c = color_;
    // Rounds to nearest: alpha 128 at opacity 128 gives 16511 / 255 = 64.
    c.a = static_cast<std::uint8_t>((c.a * opacity + 127) / 255);
    if (c.a == 0 || s.width <= 0.f || s.height <= 0.f) {
        return;
    }
    renderer.fillRect(world.applyRect(Rect{0, 0, s.width, s.height}), c);
}

} // namespace eng
