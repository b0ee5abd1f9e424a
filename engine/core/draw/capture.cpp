#include "engine/capture.hpp"

#include "core/platform_seam.hpp"
#include "engine/context.hpp"
#include "engine/log.hpp"
#include "engine/renderer.hpp"
#include "engine/view.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <memory>

namespace eng {

namespace {

// Everything a capture changes on the SDL renderer and on ours. Setting a
// render target resets SDL's viewport, clip and scale, so all of it is kept.
struct State {
    SDL_Texture* target = nullptr;
    int logicalW = 0, logicalH = 0;
    float scaleX = 1.f, scaleY = 1.f;
    SDL_Rect viewport{};
    bool clipOn = false;
    SDL_Rect clip{};
    Uint8 r = 0, g = 0, b = 0, a = 0;
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    float designScale = 1.f;
    Vec2 designOffset;
    int designW = 0, designH = 0;
};

State saveState(SDL_Renderer* sdl, const Renderer& ours) {
    State s;
    s.target = SDL_GetRenderTarget(sdl);
    SDL_RenderGetLogicalSize(sdl, &s.logicalW, &s.logicalH);
    SDL_RenderGetScale(sdl, &s.scaleX, &s.scaleY);
    SDL_RenderGetViewport(sdl, &s.viewport);
    s.clipOn = SDL_RenderIsClipEnabled(sdl) == SDL_TRUE;
    SDL_RenderGetClipRect(sdl, &s.clip);
    SDL_GetRenderDrawColor(sdl, &s.r, &s.g, &s.b, &s.a);
    SDL_GetRenderDrawBlendMode(sdl, &s.blend);
    s.designScale = ours.scale();
    s.designOffset = ours.offset();
    s.designW = ours.targetWidth();
    s.designH = ours.targetHeight();
    return s;
}

bool sameRect(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

void restoreState(SDL_Renderer* sdl, Renderer& ours, const State& s) {
    // Going back to the window restores SDL's own backups exactly; only what
    // still differs is set again (the setters round through the scale).
    SDL_SetRenderTarget(sdl, s.target);
    int lw = 0, lh = 0;
    SDL_RenderGetLogicalSize(sdl, &lw, &lh);
    if (lw != s.logicalW || lh != s.logicalH) {
        SDL_RenderSetLogicalSize(sdl, s.logicalW, s.logicalH);
    }
    float sx = 1.f, sy = 1.f;
    SDL_RenderGetScale(sdl, &sx, &sy);
    if (sx != s.scaleX || sy != s.scaleY) {
        SDL_RenderSetScale(sdl, s.scaleX, s.scaleY);
    }
    SDL_Rect vp{};
    SDL_RenderGetViewport(sdl, &vp);
    if (!sameRect(vp, s.viewport)) {
        SDL_RenderSetViewport(sdl, &s.viewport);
    }
    const bool clipOn = SDL_RenderIsClipEnabled(sdl) == SDL_TRUE;
    SDL_Rect clip{};
    SDL_RenderGetClipRect(sdl, &clip);
    if (s.clipOn && (!clipOn || !sameRect(clip, s.clip))) {
        SDL_RenderSetClipRect(sdl, &s.clip);
    } else if (!s.clipOn && clipOn) {
        SDL_RenderSetClipRect(sdl, nullptr);
    }
    SDL_SetRenderDrawColor(sdl, s.r, s.g, s.b, s.a);
    SDL_SetRenderDrawBlendMode(sdl, s.blend);
    ours.setDesignMapping(s.designScale, s.designOffset, s.designW, s.designH);
}

} // namespace

struct RenderTarget::Saved : State {};

std::unique_ptr<RenderTarget> RenderTarget::create(const Context& context, int width, int height) {
    if (width <= 0 || height <= 0) {
        log("capture: bad render target size %d x %d", width, height);
        return nullptr;
    }
    SDL_Renderer* sdl = context.renderer ? context.renderer->sdl() : nullptr;
    if (sdl == nullptr) {
        log("capture: no renderer for a %d x %d render target", width, height);
        return nullptr;
    }
    // A GL renderer reads R, G, B, A bytes: a target in that order is read
    // by a plain copy (a browser spent some 30 ms converting otherwise). The
    // software renderer keeps the format its pictures were always drawn in.
    SDL_RendererInfo info{};
    const bool software = SDL_GetRendererInfo(sdl, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    const Uint32 format = software ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGBA32;
    SDL_Texture* tex = SDL_CreateTexture(sdl, format, SDL_TEXTUREACCESS_TARGET, width, height);
    if (tex == nullptr) {
        log("capture: cannot make a %d x %d render target: %s", width, height, SDL_GetError());
        return nullptr;
    }
    auto target = std::unique_ptr<RenderTarget>(new RenderTarget(context.renderer, tex, width, height));
    // The software renderer zero-fills a new texture; a full clear of a photo
    // sized target is a measurable part of the photo touch.
    target->blank_ = software;
    return target;
}

RenderTarget::RenderTarget(std::weak_ptr<Renderer> renderer, SDL_Texture* texture, int w, int h)
    : renderer_(std::move(renderer)), texture_(texture), width_(w), height_(h) {
    setContentSize(Size(static_cast<float>(w), static_cast<float>(h)));
}

RenderTarget::~RenderTarget() {
    if (drawing_) {
        end();
    }
    platform::forgetTarget(texture_);
    // A renderer that is gone took its textures with it.
    if (renderer()) {
        SDL_DestroyTexture(texture_);
    }
}

bool RenderTarget::begin() {
    if (drawing_) {
        log("capture: begin() while already drawing into this target; call end() first");
        return false;
    }
    const std::shared_ptr<Renderer> held = renderer();
    if (!held) {
        log("capture: the render target's renderer is gone");
        return false;
    }
    Renderer& ours = *held;
    SDL_Renderer* sdl = ours.sdl();
    auto saved = std::make_unique<Saved>(Saved{saveState(sdl, ours)});
    if (SDL_SetRenderTarget(sdl, texture_) != 0) {
        log("capture: cannot draw into the render target: %s", SDL_GetError());
        return false;
    }
    if (!blank_) {
        SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 0);
        SDL_RenderClear(sdl);
    }
    blank_ = false;
    // One design point is one pixel of the target.
    ours.setDesignMapping(1.f, Vec2{0.f, 0.f}, width_, height_);
    saved_ = std::move(saved);
    drawing_ = true;
    return true;
}

void RenderTarget::visitTree(Node& root) {
    if (!drawing_) {
        log("capture: visitTree() outside begin()/end()");
        return;
    }
    if (const std::shared_ptr<Renderer> held = renderer()) {
        root.visit(*held, Transform{}, 255);
    }
}

void RenderTarget::end() {
    if (!drawing_) {
        return;
    }
    drawing_ = false;
    const std::shared_ptr<Renderer> held = renderer();
    if (held && saved_) {
        // Switching the target flushes the queued drawing into the texture.
        restoreState(held->sdl(), *held, *saved_);
    }
    saved_.reset();
}

std::optional<Image> RenderTarget::readImage() const {
    Image image;
    image.width = width_;
    image.height = height_;
    image.rgb.reserve(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3);
    if (!readRows(0, height_, image)) {
        return std::nullopt;
    }
    return image;
}

bool RenderTarget::readRows(int firstRow, int rows, Image& image) const {
    const std::size_t width = static_cast<std::size_t>(width_);
    const std::size_t rowBytes = width * 3;
    const std::size_t before = rowBytes * static_cast<std::size_t>(std::max(firstRow, 0));
    const std::size_t upTo = rowBytes * static_cast<std::size_t>(std::max(firstRow + rows, 0));
    const std::size_t have = image.rgb.size();
    if (image.width != width_ || image.height != height_ || have > rowBytes * static_cast<std::size_t>(height_) ||
        (have < upTo && have != before) || firstRow < 0 || rows <= 0 || firstRow + rows > height_) {
        log("capture: cannot read rows %d to %d of a %d x %d render target into a %d x %d picture", firstRow,
            firstRow + rows, width_, height_, image.width, image.height);
        return false;
    }
    // The band's room is left unfilled (the read fills it): zeroing a buffer
    // byte by byte was a frame's work in the size-optimised browser build.
    const std::size_t pixels = width * static_cast<std::size_t>(rows);
    const std::unique_ptr<std::uint8_t[]> band(new std::uint8_t[pixels * 4]);
    if (!readRgbaRows(firstRow, rows, band.get())) {
        return false;
    }
    // Packed in place (each RGB triple lands at or before its RGBA pixel),
    // then copied in whole: the picture grows by the band, or the band
    // overwrites its rows.
    std::uint8_t* out = band.get();
    const std::uint8_t* in = band.get();
    for (std::size_t i = 0; i < pixels; ++i, in += 4, out += 3) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
    }
    const std::uint8_t* packed = band.get();
    if (have < upTo) {
        image.rgb.insert(image.rgb.end(), packed, packed + pixels * 3);
    } else {
        std::copy(packed, packed + pixels * 3, image.rgb.begin() + static_cast<std::ptrdiff_t>(before));
    }
    return true;
}

bool RenderTarget::readRgbaRows(int firstRow, int rows, std::uint8_t* rgba) const {
    const std::shared_ptr<Renderer> held = renderer();
    if (!held) {
        log("capture: cannot read the render target: its renderer is gone");
        return false;
    }
    if (rgba == nullptr || firstRow < 0 || rows <= 0 || firstRow + rows > height_) {
        log("capture: cannot read rows %d to %d of a %d x %d render target", firstRow, firstRow + rows, width_,
            height_);
        return false;
    }
    markFrame("photo");
    Renderer& ours = *held;
    SDL_Renderer* sdl = ours.sdl();
    // Read as R, G, B, A bytes (what a GL renderer reads: SDL only copies);
    // SDL's general conversion to RGB24 took some 15 ms in a browser. SDL's
    // rows run top to bottom: the picture is upright.
    // The platform's own read where it has one, else through SDL's target.
    if (platform::readTargetRows(sdl, texture_, firstRow, rows, width_, rgba)) {
        return true;
    }
    const State saved = saveState(sdl, ours);
    if (SDL_SetRenderTarget(sdl, texture_) != 0) {
        log("capture: cannot read the render target: %s", SDL_GetError());
        return false;
    }
    SDL_RenderSetViewport(sdl, nullptr); // read the whole texture
    const SDL_Rect rect{0, firstRow, width_, rows};
    const int rc = SDL_RenderReadPixels(sdl, &rect, SDL_PIXELFORMAT_RGBA32, rgba, width_ * 4);
    if (rc != 0) {
        log("capture: cannot read the render target's pixels: %s", SDL_GetError());
    }
    restoreState(sdl, ours, saved);
    return rc == 0;
}

} // namespace eng
