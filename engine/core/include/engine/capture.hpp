// Render-to-texture capture and saving pictures as PNG.
#pragma once

#include "engine/node.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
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

// Writes bytes made elsewhere (a PNG from another encoder) the way savePng
// writes its own: whole or not at all, the same targets refused.
bool saveWholeFile(const std::vector<std::uint8_t>& bytes, const std::string& path, std::string* error = nullptr);
// saveWholeFile in its two halves, for a caller that spreads them over two
// frames: the bytes whole in a new temporary file beside `path` (its name;
// empty, logged, on failure or a refused target), then that file renamed
// over `path` (removed, logged, when the rename fails).
std::string writeTemporaryFile(const std::vector<std::uint8_t>& bytes, const std::string& path,
                               std::string* error = nullptr);
bool moveIntoPlace(const std::string& temporary, const std::string& path, std::string* error = nullptr);
// writeTemporaryFile's first half split again, for a slow phone's frames: the
// target's checks (false, logged, for a refused one) and the removal of stale
// temporary files; then, a frame later, the bytes into a new temporary file
// (created exclusively, never through a link, so a target changed in between
// is only ever replaced by the rename).
bool readyToSave(const std::string& path, std::string* error = nullptr);
std::string writeFreshTemporary(const std::vector<std::uint8_t>& bytes, const std::string& path,
                                std::string* error = nullptr);
// The file steps of a save rehearsed beside `path`, step `step` of them
// (0: the target looked at; 1: stale temporary files cleared, as readyToSave
// does; 2: a scratch file made; 3: written; 4: renamed; 5: removed), each in
// a call of its own: a browser runs its file system's code slowly the first
// time (a missing file's error most of all), and a slow phone's first photo
// spent a frame's worth on each of its file steps. Silent about a target it
// cannot write (the save itself says why).
// `scratch` names the scratch file between the calls (empty once removed).
// False when no step is left (done, or the scratch file could not be made).
bool rehearseSaveStep(int step, const std::string& path, std::string& scratch);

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
    // Rows [firstRow, firstRow + rows) of them into `image` (of the
    // target's size), for a picture read a few rows a frame: over its rows
    // when `image.rgb` holds them already, else appended after the rows
    // before firstRow (reserved room is then filled without being zeroed
    // first). False, logged, when they cannot be read.
    bool readRows(int firstRow, int rows, Image& image) const;
    // Rows [firstRow, firstRow + rows) as they come from the GPU, R, G, B, A
    // bytes a pixel, into `rgba` (room for width() * rows pixels), for a
    // reader that keeps them its own way. False, logged, when they cannot be
    // read.
    bool readRgbaRows(int firstRow, int rows, std::uint8_t* rgba) const;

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

// Where a photo becomes a PNG file: the platform's choice. On the desktop at
// once, in the tap; in a browser by the browser's own encoder, off the game
// thread, finished in a later frame.
class PngSaver {
public:
    // Whether the file is whole at its path; called on the game thread.
    using Done = std::function<void(bool saved)>;
    virtual ~PngSaver() = default;

    // Saves `image` as PNG at `path` as savePng does (whole or not at all,
    // the earlier file kept on failure, each failure logged once), then
    // calls `done`: before returning, or from pump() in a later frame.
    // `done` may outlive the caller: it must not hold on to a scene.
    virtual void save(Image image, std::string path, Done done) = 0;
    // Saves the picture drawn into `target` as save() does. Its pixels are
    // read now, or, where the PNG is made elsewhere, some frames later: the
    // GPU has drawn it by then, so the read does not wait for the drawing.
    virtual void saveTarget(std::unique_ptr<RenderTarget> target, std::string path, Done done);
    // Once a frame, on the game thread: finishes saves whose PNG arrived.
    // True when it did a step of weight (a frame's share on a slow phone),
    // so the frame's background work waits for the next.
    virtual bool pump() = 0;
    // Saves asked for whose `done` has not run yet.
    virtual std::size_t pending() const = 0;
    // Asked once a frame, after pump(): whether this frame should draw
    // nothing new (the screen keeps the last one), so the GPU has finished
    // its work by the next band of a photo read; the screen is left alone
    // in the next frame.
    virtual bool takeQuietFrame() { return false; }
};

// Saves with savePng in the call itself.
std::unique_ptr<PngSaver> makeImmediatePngSaver();
// The platform's saver (engine/platform/*/png_saver_*.cpp).
std::unique_ptr<PngSaver> makePlatformPngSaver();

} // namespace eng
