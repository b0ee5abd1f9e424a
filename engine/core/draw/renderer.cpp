/*
 * Draws textures, rectangles and raw triangles through SDL. Callers of drawTexture and fillRect
 * give design coordinates with y up, which toPixels turns into target pixels with y down, so
 * setDesignMapping has to come first in a pass. clear, fillTarget and drawGeometry do not use the
 * mapping. SDL keeps blend and alpha settings between calls, so each draw sets the ones it depends
 * on.
 */
#include "engine/renderer.hpp"

#include "engine/texture.hpp"

#include <SDL.h>

#include <cmath>

namespace eng {
namespace {
SDL_BlendMode toSdl(BlendMode b) {
    switch (b) {
        case BlendMode::Additive:
            return SDL_BLENDMODE_ADD;
        case BlendMode::Multiply:
            return SDL_BLENDMODE_MOD;
        case BlendMode::None:
            return SDL_BLENDMODE_NONE;
        case BlendMode::Alpha:
            break;
    }
    return SDL_BLENDMODE_BLEND;
}

// A failed query counts as having alpha, so the caller keeps blending, which is right for either
// kind of picture and only slower.
bool hasAlphaChannel(SDL_Texture* tex) {
    Uint32 format = 0;
    return SDL_QueryTexture(tex, &format, nullptr, nullptr, nullptr) != 0 || SDL_ISPIXELFORMAT_ALPHA(format);
}
} // namespace

Renderer::Renderer(SDL_Renderer* renderer) : renderer_(renderer) {}

void Renderer::setDesignMapping(float scale, Vec2 offset, int targetPixelWidth, int targetPixelHeight) {
    scale_ = scale;
    offset_ = offset;
    targetW_ = targetPixelWidth;
    targetH_ = targetPixelHeight;
    particlePixels_ = 0.0; // a new pass (a frame, or a capture) gets the whole budget
}

// The offset is added before the flip, so it counts from the bottom of the target. With scale 2,
// offset (10, 20) and height 1000, (100, 50) becomes (210, 880).
Vec2 Renderer::toPixels(Vec2 p) const {
    return {p.x * scale_ + offset_.x, static_cast<float>(targetH_) - (p.y * scale_ + offset_.y)};
}

void Renderer::clear(Color4B c) {
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer_);
}

void Renderer::drawTexture(const Texture& texture, const Rect& r, std::uint8_t opacity, BlendMode blend) {
    if (opacity == 0 || r.size.width == 0.f || r.size.height == 0.f) {
        return;
    }
    // Design rect (y up) to a pixel rect (y down).
    const Vec2 topLeft = toPixels({r.minX(), r.maxY()});
    SDL_FRect dst{topLeft.x, topLeft.y, r.size.width * scale_, r.size.height * scale_};
    // Cull what lies wholly outside the target (page 2 buttons, parked controls).
    if (dst.x >= static_cast<float>(targetW_) || dst.y >= static_cast<float>(targetH_) || dst.x + dst.w <= 0.f ||
        dst.y + dst.h <= 0.f) {
        return;
    }
    SDL_Texture* tex = texture.sdl();
    SDL_BlendMode mode = toSdl(blend);
    // A picture without alpha drawn fully opaque is a plain copy, and the
    // software renderer blends such a picture through its slowest path
    // (about 25 times slower for the full-screen backgrounds).
    if (mode == SDL_BLENDMODE_BLEND && opacity == 255 && !hasAlphaChannel(tex)) {
        mode = SDL_BLENDMODE_NONE;
    }
    // Both settings stay on the texture after the call, and one texture may be drawn with
    // different opacities.
    SDL_SetTextureAlphaMod(tex, opacity);
    SDL_SetTextureBlendMode(tex, mode);
    SDL_RenderCopyF(renderer_, tex, nullptr, &dst);
    ++drawCalls_;
}

void Renderer::fillRect(const Rect& r, Color4B c) {
    // The design rect's highest y is its smallest pixel y, so this corner is the one SDL measures
    // from.
    const Vec2 topLeft = toPixels({r.minX(), r.maxY()});
    SDL_FRect dst{topLeft.x, topLeft.y, r.size.width * scale_, r.size.height * scale_};
    SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderFillRectF(renderer_, &dst);
    ++drawCalls_;
}

void Renderer::fillTarget(Color4B c) {
    SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    // A null rect fills the whole target.
    SDL_RenderFillRect(renderer_, nullptr);
    ++drawCalls_;
}

// Vertices go to SDL as they are, so they must already be in target pixels, with any fading in
// their own colours.
void Renderer::drawGeometry(const Texture* texture, const SDL_Vertex* vertices, int vertexCount, const int* indices,
                            int indexCount, BlendMode blend) {
    if (vertexCount <= 0) {
        return;
    }
    SDL_Texture* tex = texture != nullptr ? texture->sdl() : nullptr;
    if (tex != nullptr) {
        SDL_SetTextureAlphaMod(tex, 255);
        SDL_SetTextureBlendMode(tex, toSdl(blend));
    } else {
        // Without a texture, SDL takes the blend mode from the renderer's draw state.
        SDL_SetRenderDrawBlendMode(renderer_, toSdl(blend));
    }
    SDL_RenderGeometry(renderer_, tex, vertices, vertexCount, indices, indexCount);
    ++drawCalls_;
}

} // namespace eng
