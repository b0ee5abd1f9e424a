/*
 * Opens the surface the game draws on, a window or an off-screen picture, and maps design points
 * to its pixels. Creation fixes the frame in pixels; setDesignResolution then derives scale and
 * offset from it, and the conversions between view and design points read those. Design points run
 * y up, frame pixels y down. Context forwards its size and point queries here, and each present
 * also feeds an optional log of frame times.
 */
#include "engine/view.hpp"

#include "engine/context.hpp"
#include "engine/log.hpp"
#include "core/pictures/picture_decode.hpp"
#include "core/platform_seam.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace eng {
namespace {
SurfaceAttributes g_attributes;
}

// SDL applies GL attributes to windows created afterwards, so this has to run before
// createWindowed to affect the window.
void View::setSurfaceAttributes(const SurfaceAttributes& a) {
    g_attributes = a;
    // Only meaningful for OpenGL windows; harmless otherwise.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, a.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, a.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, a.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, a.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, a.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, a.stencil);
}

SurfaceAttributes View::surfaceAttributes() {
    return g_attributes;
}

std::unique_ptr<View> View::createWindowed(const std::string& title, int width, int height) {
    // Video is started only if nobody has done so yet.
    if ((SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) || width <= 0 || height <= 0) {
        log("view: no display for a window: %s", SDL_GetError());
        return nullptr;
    }
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
    // Chosen before the window exists, as SDL takes the OpenGL flag only at creation.
    if (platform::windowOpensWithOpenGL()) {
        flags |= SDL_WINDOW_OPENGL;
    }
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (window == nullptr) {
        log("view: cannot open a window: %s", SDL_GetError());
        return nullptr;
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (renderer == nullptr) {
        // Software drawing is the fallback when no accelerated renderer with render targets is
        // available.
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer == nullptr) {
        log("view: cannot make a renderer: %s", SDL_GetError());
        // No View owns the window yet, so it is released by hand; once the View below holds both,
        // its destructor does it.
        SDL_DestroyWindow(window);
        return nullptr;
    }
    std::unique_ptr<View> view(new View());
    view->title_ = title;
    view->window_ = window;
    view->renderer_ = renderer;
    // The frame is fixed at the pixel size the window opened with. Whatever
    // shape the window takes later (resized, full screen), SDL scales the
    // whole frame uniformly into it, centred with bars, and maps mouse and
    // finger positions back onto the frame, so no scene needs rebuilding.
    int w = 0, h = 0;
    // Pixels, not window points: an 800x600 window on a 2x display gives a 1600x1200 frame.
    SDL_GetRendererOutputSize(renderer, &w, &h);
    view->frame_ = Size(static_cast<float>(w), static_cast<float>(h));
    SDL_RenderSetLogicalSize(renderer, w, h);
    return view;
}

std::unique_ptr<View> View::createHeadless(int width, int height) {
    if (width <= 0 || height <= 0) {
        log("view: bad headless size %dx%d", width, height);
        return nullptr;
    }
    // The software renderer draws straight into this surface without owning it, so the View keeps
    // both.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) {
        log("view: cannot make a %dx%d surface: %s", width, height, SDL_GetError());
        return nullptr;
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (renderer == nullptr) {
        log("view: cannot make a software renderer: %s", SDL_GetError());
        SDL_FreeSurface(surface);
        return nullptr;
    }
    std::unique_ptr<View> view(new View());
    view->title_ = "headless";
    view->surface_ = surface;
    view->renderer_ = renderer;
    view->refreshFrameSize();
    return view;
}

// Without a view, sizes and origin come back as default values, so callers need no null check.
Size Context::winSize() const {
    return view != nullptr ? view->designSize() : Size();
}

Size Context::visibleSize() const {
    return view != nullptr ? view->visibleSize() : Size();
}

Vec2 Context::visibleOrigin() const {
    return view != nullptr ? view->visibleOrigin() : Vec2();
}

Vec2 Context::convertToGL(Vec2 viewPoint) const {
    return view != nullptr ? view->convertToGL(viewPoint) : viewPoint;
}

std::unique_ptr<View> View::create(const std::string& title, Size windowSize, Size headlessSize) {
    const char* driver = SDL_getenv("SDL_VIDEODRIVER");
    // The dummy driver, or neither an X11 nor a Wayland display in the environment, goes straight
    // to headless.
    const bool noDisplay = (driver != nullptr && SDL_strcmp(driver, "dummy") == 0) ||
                           (SDL_getenv("DISPLAY") == nullptr && SDL_getenv("WAYLAND_DISPLAY") == nullptr);
    if (!noDisplay) {
        if (auto view =
                createWindowed(title, static_cast<int>(windowSize.width), static_cast<int>(windowSize.height))) {
            return view;
        }
    }
    // Also reached when the window failed to open, so the result is null only if the headless
    // surface fails too.
    auto view = createHeadless(static_cast<int>(headlessSize.width), static_cast<int>(headlessSize.height));
    if (view) {
        view->title_ = title;
    }
    return view;
}

View::~View() {
    // The renderer goes first, since it draws into the window or surface released after it.
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
    if (surface_ != nullptr) {
        SDL_FreeSurface(surface_);
    }
}

void View::refreshFrameSize() {
    if (window_ != nullptr) {
        return; // a window keeps its frame; SDL fits it into the new shape
    }
    if (surface_ != nullptr) {
        frame_ = Size(static_cast<float>(surface_->w), static_cast<float>(surface_->h));
    }
    // Until a design resolution is set there is nothing to scale.
    if (design_.width > 0.f) {
        updateScale();
    }
}

Rect View::frameInWindow() const {
    if (window_ == nullptr) {
        return Rect(0.f, 0.f, frame_.width, frame_.height);
    }
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (frame_.width <= 0.f || frame_.height <= 0.f || ww <= 0 || wh <= 0) {
        return Rect();
    }
    // The smaller ratio keeps the whole frame visible. An 800x600 frame in a 1000x600 window has
    // ratios 1.25 and 1, so it stays 800 wide with a 100 point bar on either side.
    const float scale = std::min(static_cast<float>(ww) / frame_.width, static_cast<float>(wh) / frame_.height);
    const float w = frame_.width * scale, h = frame_.height * scale;
    return Rect((static_cast<float>(ww) - w) / 2.f, (static_cast<float>(wh) - h) / 2.f, w, h);
}

bool View::isFullscreen() const {
    // SDL's desktop full screen value contains this bit, so the test holds for both kinds of full
    // screen.
    return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void View::setFullscreen(bool on) {
    if (window_ == nullptr || on == isFullscreen()) {
        return;
    }
    // The desktop's own mode: no mode switch, the frame is fitted like on a resize.
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        log("view: cannot %s full screen: %s", on ? "enter" : "leave", SDL_GetError());
    }
}

void View::setIcon(const std::string& picturePath) {
    if (window_ == nullptr || !platform::windowShowsIcon()) {
        return;
    }
    // Through the game's own bounded reader and decoder, like every picture.
    std::string why;
    const auto bytes = readPictureFile(picturePath, &why);
    // Whichever of reading and decoding fails leaves its reason in why for the log line.
    SDL_Surface* icon = bytes ? decodePicture(bytes->data(), bytes->size(), picturePath, &why) : nullptr;
    if (icon == nullptr) {
        log("view: no window icon from %s: %s", picturePath.c_str(), why.c_str());
        return;
    }
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
}

void View::setDesignResolution(float width, float height, FitPolicy policy) {
    if (width <= 0.f || height <= 0.f) {
        log("view: ignoring design resolution %gx%g", static_cast<double>(width), static_cast<double>(height));
        return;
    }
    // Kept apart from design_, whose free side updateScale may change to suit the frame.
    requested_ = Size(width, height);
    design_ = requested_;
    policy_ = policy;
    updateScale();
}

namespace {

// The side that follows the frame's shape, in whole design points. Less than a
// point from the asked size is the asked size: a frame of the design's shape
// comes out a device pixel off when a browser rounds CSS pixels times a
// fractional pixel ratio (412 x 549 at 2.625 is 1081 x 1441, not 3:4).
float freeSide(float fitted, float asked) {
    // Rounding up makes the design cover the frame, at most a fraction of a point over: 1365.33
    // against an asked 1024 becomes 1366.
    return std::fabs(fitted - asked) < 1.f ? asked : std::ceil(fitted);
}

} // namespace

// Needs a frame and a requested size above zero. A 1024x768 design with FixedHeight in a 1920x1080
// frame gets scale 1.40625 and a width of 1366.
void View::updateScale() {
    if (frame_.width <= 0.f || frame_.height <= 0.f) {
        return;
    }
    design_ = requested_;
    switch (policy_) {
        case FitPolicy::ExactFit:
            scaleX_ = frame_.width / design_.width;
            scaleY_ = frame_.height / design_.height;
            break;
        case FitPolicy::FixedHeight:
            scaleX_ = scaleY_ = frame_.height / design_.height;
            design_.width = freeSide(frame_.width / scaleX_, requested_.width);
            break;
        case FitPolicy::FixedWidth:
            scaleX_ = scaleY_ = frame_.width / design_.width;
            design_.height = freeSide(frame_.height / scaleY_, requested_.height);
            break;
    }
    // Centres the design. In that example 1366 points make 1920.94 pixels, so x is about -0.47:
    // the excess is split between both edges.
    viewport_ = Vec2((frame_.width - design_.width * scaleX_) / 2.f, (frame_.height - design_.height * scaleY_) / 2.f);
}

Size View::visibleSize() const {
    // The design already follows the frame's shape, so all of it counts as visible and its origin
    // is zero.
    return design_;
}

Vec2 View::visibleOrigin() const {
    return {0.f, 0.f};
}

Vec2 View::convertToGL(Vec2 p) const {
    // Flips y and undoes offset and scale: in the 1920x1080 example, the top centre (960, 0)
    // becomes (683, 768).
    return {(p.x - viewport_.x) / scaleX_, (frame_.height - p.y - viewport_.y) / scaleY_};
}

Vec2 View::convertToView(Vec2 p) const {
    // The exact inverse of convertToGL; change the two together.
    return {p.x * scaleX_ + viewport_.x, frame_.height - (p.y * scaleY_ + viewport_.y)};
}

void View::present() {
    // A headless view has no screen to show, yet its frames are still logged.
    if (window_ != nullptr) {
        SDL_RenderPresent(renderer_);
    }
    noteFramePresented();
}

namespace {
struct FrameLog {
    FrameLog() {
        const char* path = std::getenv("DRESSUP_FRAME_LOG");
        // An unset or empty variable leaves file null, which turns logging off; otherwise an
        // earlier log at that path is overwritten.
        file = path != nullptr && *path != '\0' ? std::fopen(path, "w") : nullptr;
        if (file != nullptr) {
            std::setvbuf(file, nullptr, _IOLBF, 0); // a reader sees each frame as it comes
        } else if (path != nullptr && *path != '\0') {
            log("frame log %s cannot be written", path);
        }
    }
    ~FrameLog() {
        if (file != nullptr) {
            std::fclose(file);
        }
    }
    std::FILE* file = nullptr;
    // Negative until the first frame has been logged.
    double last = -1.0;
    std::string marks;
};

FrameLog& frameLog() {
    // Built on first use, so the environment is read once, and the file is closed at program exit.
    static FrameLog frames;
    return frames;
}

double seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
} // namespace

void markFrame(const char* what) {
    FrameLog& f = frameLog();
    if (f.file != nullptr) {
        // Marks gather until the next frame is presented: "a" then "b" are written as "a,b".
        f.marks += f.marks.empty() ? what : std::string(",") + what;
    }
}

void noteFramePresented() {
    FrameLog& f = frameLog();
    if (f.file == nullptr) {
        return;
    }
    // The interval uses the monotonic clock, which setting the system time does not make jump; the
    // wall clock only stamps the line.
    const double now = seconds(CLOCK_MONOTONIC);
    // Wall time in seconds, milliseconds since the previous frame (0 for the first), then the
    // marks or "-".
    std::fprintf(f.file, "%.6f %.3f %s\n", seconds(CLOCK_REALTIME), f.last < 0.0 ? 0.0 : (now - f.last) * 1e3,
                 f.marks.empty() ? "-" : f.marks.c_str());
    f.marks.clear();
    f.last = now;
}

} // namespace eng
