// The view: a drawing surface (an SDL window, or headless an SDL_Surface with
// the software renderer) and the design resolution mapped onto it.
#pragma once

#include "engine/geometry.hpp"

#include <memory>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

namespace eng {

enum class FitPolicy {
    ExactFit,    // stretch both axes
    FixedHeight, // scale = frame height / design height; design width follows
    FixedWidth,  // scale = frame width / design width; design height follows
};

// Colour, depth and stencil bits asked of the drawing surface.
struct SurfaceAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

class View {
public:
    // A window of the given size in window points (high-DPI aware). Null when
    // no window can be made (no display).
    static std::unique_ptr<View> createWindowed(const std::string& title, int width, int height);
    // No display: the software renderer into a surface of width x height pixels.
    static std::unique_ptr<View> createHeadless(int width, int height);
    // What the platform prefers: a window (in window points) when it has a
    // display, else headless (in pixels).
    static std::unique_ptr<View> create(const std::string& title, Size windowSize, Size headlessSize);
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    static void setSurfaceAttributes(const SurfaceAttributes& a);
    static SurfaceAttributes surfaceAttributes();

    SDL_Renderer* renderer() const { return renderer_; }
    SDL_Window* window() const { return window_; }
    SDL_Surface* surface() const { return surface_; }
    bool isHeadless() const { return window_ == nullptr; }
    const std::string& title() const { return title_; }

    // Frame size in pixels: what the scenes are laid out on. A window's frame
    // is its pixel size when it opened and stays so when the window changes
    // shape: the frame is then scaled uniformly into it, centred, with bars.
    Size frameSize() const { return frame_; }
    // Re-reads a headless surface's size; a window keeps its frame.
    void refreshFrameSize();
    // Window points to frame pixels for mouse positions: 1, as SDL already
    // maps them onto the frame.
    float pixelRatio() const { return pixelRatio_; }
    // Where the frame is drawn in the window, in window points (x, y of the
    // top left corner, y down); the whole frame when headless.
    Rect frameInWindow() const;
    bool isFullscreen() const;
    // The desktop's full screen (no mode change), or back to the window.
    void setFullscreen(bool on);
    // The window manager's icon for the window, from a picture file; a
    // missing or broken picture is logged and the window keeps its icon.
    void setIcon(const std::string& picturePath);

    void setDesignResolution(float width, float height, FitPolicy policy);
    Size designSize() const { return design_; }
    FitPolicy fitPolicy() const { return policy_; }
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    Size visibleSize() const;
    Vec2 visibleOrigin() const;
    // Lower-left of the design area in frame pixels (y up).
    Vec2 viewportOrigin() const { return viewport_; }

    // View pixels (origin top left, y down) to design points (y up).
    Vec2 convertToGL(Vec2 viewPoint) const;
    // Design points to view pixels (origin top left, y down).
    Vec2 convertToView(Vec2 designPoint) const;

    // Shows the frame (windowed); nothing headless.
    void present();

private:
    View() = default;
    void updateScale();

    std::string title_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    Size frame_;
    float pixelRatio_ = 1.f;
    Size design_;
    Size requested_;
    FitPolicy policy_ = FitPolicy::ExactFit;
    float scaleX_ = 1.f, scaleY_ = 1.f;
    Vec2 viewport_;
};

// Frame timing for the benchmarks: when DRESSUP_FRAME_LOG names a file, each
// presented frame (headless ones included) appends a line "WALL MS MARKS":
// the wall-clock second of the present, the milliseconds since the previous
// present, and what happened in between ("scene", "fade", "photo"; "-":
// nothing of these).
void markFrame(const char* what);
void noteFramePresented();

} // namespace eng
