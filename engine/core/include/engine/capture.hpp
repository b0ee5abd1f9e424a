// Render-to-texture capture and saving pictures as PNG.
#pragma once

#include "engine/node.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace eng {

struct Context;
class Renderer;

// An RGB picture, 3 bytes a pixel, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// Writes an image as PNG without alpha: into a new temporary file beside
// `path` (random name, exclusive create, never through a link), then renamed
// over it, so a reader never sees a half-written file and a failed write
// leaves the earlier file intact. Only a regular file or a new name is
// written: a folder, link, device, pipe or socket there is refused. Stale
// temporary files of an interrupted earlier save are removed. False (with
// `error`, logged) on failure.
bool savePng(const Image& image, const std::string& path, std::string* error = nullptr);

// Encodes an image as PNG bytes (fast settings: zlib level 1, no row filter).
std::vector<std::uint8_t> encodePng(const Image& image);

// An offscreen target of a whole number of design points; one design point is
// one pixel. It is a node only so that it can be placed; it draws nothing.
// It draws with the context's renderer and knows when that renderer is gone.
class RenderTarget : public Node {
public:
    static std::unique_ptr<RenderTarget> create(const Context& context, int width, int height);
    ~RenderTarget() override;

    int width() const { return width_; }
    int height() const { return height_; }

    // Starts drawing into the target (cleared to transparent black); the
    // renderer's target, viewport, clip and scale are saved.
    bool begin();
    // Draws a node tree (as the screen would show it) into the target.
    void visitTree(Node& root);
    // Restores what begin() saved.
    void end();
    // The target's pixels, upright; nullopt when they cannot be read.
    std::optional<Image> readImage() const;

private:
    struct Saved;
    RenderTarget(std::weak_ptr<Renderer> renderer, SDL_Texture* texture, int w, int h);
    // The renderer the texture belongs to; null once it is gone.
    std::shared_ptr<Renderer> renderer() const { return renderer_.lock(); }
    std::weak_ptr<Renderer> renderer_;
    SDL_Texture* texture_;
    int width_, height_;
    bool drawing_ = false;
    bool blank_ = false;           // known to hold transparent black, so begin() need not clear
    std::unique_ptr<Saved> saved_; // what begin() found, for end()
};

} // namespace eng
