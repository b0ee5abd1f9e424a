// Drawing in design points on top of SDL_Renderer. The renderer maps design
// points (y up) to pixels of the current target (y down) and culls what falls
// outside it.
#pragma once

#include "engine/geometry.hpp"

#include <vector>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Vertex;

namespace eng {

class Texture;

enum class BlendMode { Alpha, Additive, Multiply, None };

class Renderer {
public:
    explicit Renderer(SDL_Renderer* renderer);

    SDL_Renderer* sdl() const { return renderer_; }

    // The mapping from design points to target pixels: pixel = point * scale +
    // offset, with y flipped over the target's pixel height.
    void setDesignMapping(float scale, Vec2 offset, int targetPixelWidth, int targetPixelHeight);
    float scale() const { return scale_; }
    Vec2 offset() const { return offset_; }
    int targetWidth() const { return targetW_; }
    int targetHeight() const { return targetH_; }

    Vec2 toPixels(Vec2 designPoint) const;

    void clear(Color4B color);
    // Draws a whole texture into a design-space rectangle with an opacity.
    void drawTexture(const Texture& texture, const Rect& designRect, std::uint8_t opacity,
                     BlendMode blend = BlendMode::Alpha);
    // Fills a design-space rectangle (used by the fade).
    void fillRect(const Rect& designRect, Color4B color);
    // Fills the whole current target.
    void fillTarget(Color4B color);
    // One batched triangle list; vertices are already in target pixels.
    void drawGeometry(const Texture* texture, const SDL_Vertex* vertices, int vertexCount, const int* indices,
                      int indexCount, BlendMode blend);

    // Draw calls made since the last resetStats (for the statistics display).
    int drawCalls() const { return drawCalls_; }
    void resetStats() {
        drawCalls_ = 0;
        particlePixels_ = 0.0;
    }

    // The pixels particles may cover in one pass over a target, across every
    // system: blending is paid per pixel, and a description inside every cap
    // (2000 particles of 1024 points) would otherwise cost seconds a frame on
    // the software renderer. The game's sparkles, ten at once, use a fraction.
    static constexpr double kParticleScreens = 2.0;
    double particlePixelsLeft() const {
        return kParticleScreens * static_cast<double>(targetW_) * static_cast<double>(targetH_) - particlePixels_;
    }
    void spendParticlePixels(double pixels) { particlePixels_ += pixels; }
    double particlePixelsDrawn() const { return particlePixels_; }

private:
    SDL_Renderer* renderer_;
    float scale_ = 1.f;
    Vec2 offset_;
    int targetW_ = 0;
    int targetH_ = 0;
    int drawCalls_ = 0;
    double particlePixels_ = 0.0; // since the mapping was set or the stats reset
};

} // namespace eng
