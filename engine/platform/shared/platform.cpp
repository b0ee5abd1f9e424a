// The desktop platform layer. Sections: command line, set-up and teardown,
// the real-time loop, the scripted loop.
#include "engine/platform.hpp"

#include "engine/application.hpp"
#include "engine/capture.hpp"
#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/script.hpp"
#include "engine/view.hpp"
#ifdef __EMSCRIPTEN__
#include "platform/web/platform_web.hpp"
#endif

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string_view>

namespace eng {
namespace {

constexpr int kMaxFrameSide = 8192;
constexpr double kMaxStep = 0.25; // a long stall (debugger, suspend) is not replayed in one frame
constexpr float kScriptDt = 1.f / 60.f;

// --- command line ---------------------------------------------------------------

bool parseSide(std::string_view text, int& out) {
    int v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || text.empty() || v <= 0 || v > kMaxFrameSide) {
        return false;
    }
    out = v;
    return true;
}

bool parseSize(std::string_view text, int& w, int& h) {
    const auto x = text.find('x');
    return x != std::string_view::npos && parseSide(text.substr(0, x), w) && parseSide(text.substr(x + 1), h);
}

// --- set-up -----------------------------------------------------------------------

// A window of the game's shape as tall as fits comfortably on the main display.
void defaultWindowSize(const GameIdentity& game, int& w, int& h) {
    const int aw = std::max(1, game.windowAspectWidth), ah = std::max(1, game.windowAspectHeight);
    SDL_Rect usable{0, 0, 0, 0};
    int height = game.windowHeight > 0 ? game.windowHeight : 640;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0) {
        height = std::max(320, static_cast<int>(usable.h * 0.85));
        if (usable.w > 0 && height * aw / ah > usable.w) {
            height = usable.w * ah / aw;
        }
    }
    h = height;
    w = std::max(1, height * aw / ah);
}

// Everything SDL-wide; torn down in reverse order by the destructor.
struct SdlSession {
    bool sdl = false;
    bool img = false;
    ~SdlSession() {
        Mix_CloseAudio();
        Mix_Quit();
        if (img) {
            IMG_Quit();
        }
        if (sdl) {
            SDL_Quit();
        }
    }
};

// A script file's text, at most kMaxScriptBytes of it; nullopt with the
// reason. A pipe is fine (it is read as it comes), a folder is refused by
// name, and a file (or device) with more than the bound is refused once the
// bound is passed, without holding more than it.
std::optional<std::string> readScriptFile(const std::string& path, std::string* why) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *why = errno == ENOENT ? "no such file" : std::string("cannot read it: ") + std::strerror(errno);
        return std::nullopt;
    }
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        *why = S_ISDIR(st.st_mode) ? "it is a folder, not a script file" : "cannot read it";
        return std::nullopt;
    }
    const std::string tooLong = "longer than the " + std::to_string(kMaxScriptBytes) + " bytes a script may have";
    if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > kMaxScriptBytes) {
        *why = tooLong;
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            *why = std::string("cannot read it: ") + std::strerror(errno);
            return std::nullopt;
        }
        if (n == 0) {
            return text;
        }
        if (text.size() + static_cast<std::size_t>(n) > kMaxScriptBytes) {
            *why = tooLong;
            return std::nullopt;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

// The pixels of the frame just drawn, before it is presented.
std::optional<Image> readFrame(View& view) {
    SDL_Renderer* r = view.renderer();
    int w = 0, h = 0;
    if (r == nullptr || SDL_GetRendererOutputSize(r, &w, &h) != 0 || w <= 0 || h <= 0) {
        return std::nullopt;
    }
    SDL_Texture* savedTarget = SDL_GetRenderTarget(r);
    SDL_Rect savedViewport;
    SDL_RenderGetViewport(r, &savedViewport);
    float sx = 1.f, sy = 1.f;
    SDL_RenderGetScale(r, &sx, &sy);
    SDL_SetRenderTarget(r, nullptr);
    SDL_RenderSetScale(r, 1.f, 1.f);
    SDL_RenderSetViewport(r, nullptr);

    Image image;
    image.width = w;
    image.height = h;
    image.rgb.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    const SDL_Rect all{0, 0, w, h};
    const int rc = SDL_RenderReadPixels(r, &all, SDL_PIXELFORMAT_RGB24, image.rgb.data(), w * 3);

    SDL_SetRenderTarget(r, savedTarget);
    SDL_RenderSetScale(r, sx, sy);
    SDL_RenderSetViewport(r, &savedViewport);
    if (rc != 0) {
        log("shot: cannot read the frame: %s", SDL_GetError());
        return std::nullopt;
    }
    return image;
}

// --- real-time loop ------------------------------------------------------------------

class RealTimeLoop {
public:
    explicit RealTimeLoop(Engine& engine) : engine_(engine) {}

    int run() {
        const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
        for (;;) {
            if (background_) {
                SDL_Event ev;
                if (SDL_WaitEventTimeout(&ev, 250) != 0) {
                    handle(ev);
                }
            }
            const Uint64 frameStart = SDL_GetPerformanceCounter();
            if (!tick()) {
                break;
            }
            if (background_) {
                continue;
            }
            const double spent = static_cast<double>(SDL_GetPerformanceCounter() - frameStart) / freq;
            const double rest = static_cast<double>(engine_.animationInterval()) - spent;
            if (rest > 0.001) {
                SDL_Delay(static_cast<Uint32>(rest * 1000.0));
            }
        }
        return 0;
    }

    // One pass: the events so far, then a frame unless in the background.
    // False once the game is over. The browser calls this once per
    // animation frame.
    bool tick() {
        pollAll();
        if (quit_ || engine_.hasEnded()) {
            return false;
        }
        const Uint64 now = SDL_GetPerformanceCounter();
        if (background_) {
            engine_.dispatchInput(); // no frames run here, but coming back must be heard
            last_ = now;             // no catch-up after a pause
            return true;
        }
        const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
        const double dt = std::clamp(static_cast<double>(now - last_) / freq, 0.0, kMaxStep);
        last_ = now;
        lastStep_ = dt;
        // The events just polled are its input; a still screen is not redrawn.
        engine_.frame(static_cast<float>(dt), {.onlyWhenMoving = true});
        return true;
    }

    // The page's tab hidden or shown, heard outside any frame: the game goes
    // to the background (or comes back) now, and its clock starts again
    // from now rather than counting the time away as one long frame.
    void setHidden(bool hidden) {
        if (hidden) {
            toBackground();
        } else {
            toForeground();
            engine_.requestRedraw();
        }
        engine_.dispatchInput();
        last_ = SDL_GetPerformanceCounter();
    }

    double interval() const { return static_cast<double>(engine_.animationInterval()); }
    double lastStep() const { return lastStep_; }

private:
    using Kind = InputEvent::Kind;

    void post(Kind kind, int id, Vec2 viewPoint) { engine_.post(InputEvent::touch(kind, id, viewPoint)); }

    void pollAll() {
        SDL_Event ev;
        while (!quit_ && SDL_PollEvent(&ev) != 0) {
            handle(ev);
        }
    }

    Vec2 windowPoint(int x, int y) const {
        const float ratio = engine_.view() != nullptr ? engine_.view()->pixelRatio() : 1.f;
        return {static_cast<float>(x) * ratio, static_cast<float>(y) * ratio};
    }

    Vec2 fingerPoint(float nx, float ny) const {
        const Size frame = engine_.view() != nullptr ? engine_.view()->frameSize() : Size();
        return {nx * frame.width, ny * frame.height};
    }

    // Fingers get small ids of their own; 0 is the mouse.
    int fingerId(SDL_FingerID finger, bool allocate) {
        auto it = fingers_.find(finger);
        if (it != fingers_.end()) {
            return it->second;
        }
        if (!allocate) {
            return -1;
        }
        int id = 1;
        for (;;) {
            bool used = false;
            for (const auto& [f, taken] : fingers_) {
                used = used || taken == id;
            }
            if (!used) {
                break;
            }
            ++id;
        }
        fingers_[finger] = id;
        return id;
    }

    void toBackground() {
        if (!background_) {
            background_ = true;
            engine_.post(InputEvent::lifecycle(Kind::Background));
        }
    }

    void toForeground() {
        if (background_) {
            background_ = false;
            engine_.post(InputEvent::lifecycle(Kind::Foreground));
        }
    }

    static bool isBackKey(const SDL_KeyboardEvent& k) {
        return k.keysym.scancode == SDL_SCANCODE_ESCAPE || k.keysym.scancode == SDL_SCANCODE_AC_BACK;
    }

    // F11, or Alt+Enter, switches between the window and full screen.
    static bool isFullscreenKey(const SDL_KeyboardEvent& k) {
        const bool enter = k.keysym.scancode == SDL_SCANCODE_RETURN || k.keysym.scancode == SDL_SCANCODE_KP_ENTER;
        return k.keysym.scancode == SDL_SCANCODE_F11 || (enter && (k.keysym.mod & KMOD_ALT) != 0);
    }

    // The keys the game hears by code; the rest it hears as typed text, or not at all.
    static int gameKey(const SDL_KeyboardEvent& k) {
        if (isBackKey(k)) {
            return KeyCode::Back;
        }
        switch (k.keysym.scancode) {
            case SDL_SCANCODE_RETURN:
            case SDL_SCANCODE_RETURN2:
            case SDL_SCANCODE_KP_ENTER:
                return KeyCode::Enter;
            case SDL_SCANCODE_BACKSPACE:
            case SDL_SCANCODE_KP_BACKSPACE:
                return KeyCode::Backspace;
            case SDL_SCANCODE_TAB:
                return KeyCode::Tab;
            case SDL_SCANCODE_SPACE:
                return KeyCode::Space;
            case SDL_SCANCODE_LEFT:
                return KeyCode::Left;
            case SDL_SCANCODE_RIGHT:
                return KeyCode::Right;
            case SDL_SCANCODE_UP:
                return KeyCode::Up;
            case SDL_SCANCODE_DOWN:
                return KeyCode::Down;
            default:
                return KeyCode::Unknown;
        }
    }

    // SDL's typed text is UTF-8; each character goes to the game on its own.
    // A malformed sequence is dropped (nothing the game could show).
    void postText(const char* text) {
        const auto* p = reinterpret_cast<const unsigned char*>(text);
        while (*p != 0) {
            const unsigned char lead = *p;
            const int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
            if (extra < 0) {
                return;
            }
            char32_t c = extra == 0 ? lead : (lead & (0x3F >> extra));
            for (int i = 1; i <= extra; ++i) {
                if ((p[i] & 0xC0) != 0x80) {
                    return;
                }
                c = (c << 6) | (p[i] & 0x3F);
            }
            p += extra + 1;
            engine_.post(InputEvent::text(c));
        }
    }

    void handle(const SDL_Event& ev) {
        switch (ev.type) {
            case SDL_QUIT:
                quit_ = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
                // Touch screens also send mouse copies of each finger; the finger events count.
                if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT) {
                    mouseDown_ = true;
                    post(Kind::TouchBegan, 0, windowPoint(ev.button.x, ev.button.y));
                }
                break;
            case SDL_MOUSEMOTION:
                if (ev.motion.which != SDL_TOUCH_MOUSEID && mouseDown_ && (ev.motion.state & SDL_BUTTON_LMASK) != 0) {
                    post(Kind::TouchMoved, 0, windowPoint(ev.motion.x, ev.motion.y));
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT && mouseDown_) {
                    mouseDown_ = false;
                    post(Kind::TouchEnded, 0, windowPoint(ev.button.x, ev.button.y));
                }
                break;
            case SDL_FINGERDOWN:
                post(Kind::TouchBegan, fingerId(ev.tfinger.fingerId, true), fingerPoint(ev.tfinger.x, ev.tfinger.y));
                break;
            case SDL_FINGERMOTION: {
                const int id = fingerId(ev.tfinger.fingerId, false);
                if (id >= 0) {
                    post(Kind::TouchMoved, id, fingerPoint(ev.tfinger.x, ev.tfinger.y));
                }
                break;
            }
            case SDL_FINGERUP: {
                const int id = fingerId(ev.tfinger.fingerId, false);
                if (id >= 0) {
                    fingers_.erase(ev.tfinger.fingerId);
                    post(Kind::TouchEnded, id, fingerPoint(ev.tfinger.x, ev.tfinger.y));
                }
                break;
            }
            case SDL_KEYDOWN:
                if (ev.key.repeat != 0) {
                    break;
                }
                if (isFullscreenKey(ev.key)) {
                    if (engine_.view() != nullptr) {
                        engine_.view()->setFullscreen(!engine_.view()->isFullscreen());
                    }
                } else if (const int code = gameKey(ev.key); code != KeyCode::Unknown) {
                    keysDown_.insert(code);
                    engine_.post(InputEvent::key(Kind::KeyPressed, code));
                }
                break;
            case SDL_KEYUP:
                // Only keys the game saw go down (not the Enter of Alt+Enter).
                if (const int code = gameKey(ev.key); keysDown_.erase(code) > 0) {
                    engine_.post(InputEvent::key(Kind::KeyReleased, code));
                }
                break;
            case SDL_TEXTINPUT:
                postText(ev.text.text);
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                toBackground();
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                toForeground();
                break;
            case SDL_WINDOWEVENT:
                switch (ev.window.event) {
                    case SDL_WINDOWEVENT_MINIMIZED:
                        toBackground();
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                        toForeground();
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        if (engine_.view() != nullptr) {
                            engine_.view()->refreshFrameSize();
                        }
                        engine_.requestRedraw();
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SHOWN:
                        // (A page's tab hidden or shown comes through setHidden, at once.)
                        engine_.requestRedraw(); // the window lost its pixels
                        break;
                    default:
                        break;
                }
                break;
            default:
                break;
        }
    }

    Engine& engine_;
    Uint64 last_ = SDL_GetPerformanceCounter();
    double lastStep_ = 0.0;
    bool quit_ = false;
    bool background_ = false;
    bool mouseDown_ = false;
    std::set<int> keysDown_; // game key codes pressed and not yet released
    std::map<SDL_FingerID, int> fingers_;
};

// --- scripted loop ---------------------------------------------------------------------

class ScriptLoop {
public:
    // Headless, nobody sees a frame but a shot: a wait's frames are all
    // simulated, and only its last is drawn, so a long wait costs its game
    // updates and not a drawing a frame. In a window every frame is shown.
    ScriptLoop(Engine& engine, const std::vector<ScriptStep>& steps, bool drawEveryFrame)
        : engine_(engine), steps_(steps), drawEveryFrame_(drawEveryFrame) {}

    int run() {
        int status = 0;
        for (const ScriptStep& s : steps_) {
            if (engine_.hasEnded()) {
                break;
            }
            if (!perform(s)) {
                status = 1; // the rest still plays; the run as a whole failed
            }
        }
        engine_.presentPending();
        return status;
    }

private:
    using Kind = InputEvent::Kind;

    // One simulated frame. Presenting waits until the next frame so a shot
    // can still read the frame just drawn.
    void frame(bool draw = true) { engine_.frame(kScriptDt, {.draw = draw, .presentLater = true}); }

    void post(Kind kind, Vec2 p) { engine_.post(InputEvent::touch(kind, 0, p)); }

    void frames(long n) {
        for (long i = 0; i < n && !engine_.hasEnded(); ++i) {
            frame(drawEveryFrame_ || i + 1 == n);
        }
    }

    bool perform(const ScriptStep& s) {
        const Vec2 p{s.x, s.y};
        switch (s.kind) {
            case ScriptStep::Kind::Wait:
                frames(std::lround(s.seconds * 60.0));
                break;
            case ScriptStep::Kind::Tap:
                post(Kind::TouchBegan, p);
                frame();
                post(Kind::TouchEnded, p);
                frame();
                break;
            case ScriptStep::Kind::Down:
                post(Kind::TouchBegan, p);
                frame();
                break;
            case ScriptStep::Kind::Move:
                post(Kind::TouchMoved, p);
                frame();
                break;
            case ScriptStep::Kind::Up:
                post(Kind::TouchEnded, p);
                frame();
                break;
            case ScriptStep::Kind::Key:
                engine_.post(InputEvent::key(Kind::KeyPressed, s.key));
                engine_.post(InputEvent::key(Kind::KeyReleased, s.key));
                frame();
                break;
            case ScriptStep::Kind::Type:
                for (char c : s.text) {
                    engine_.post(InputEvent::text(static_cast<char32_t>(static_cast<unsigned char>(c))));
                }
                frame();
                break;
            case ScriptStep::Kind::Background:
            case ScriptStep::Kind::Foreground:
                // At once: a shot that follows sees the game as it is now.
                engine_.post(InputEvent::lifecycle(s.kind == ScriptStep::Kind::Background ? Kind::Background
                                                                                          : Kind::Foreground));
                engine_.dispatchInput();
                break;
            case ScriptStep::Kind::Shot:
                return shot(s);
        }
        return true;
    }

    bool shot(const ScriptStep& s) {
        if (engine_.view() == nullptr) {
            log("script line %d: shot %s: no view to read", s.line, s.file.c_str());
            return false;
        }
        if (engine_.frameCount() == 0 && engine_.isAnimating()) {
            frame(); // nothing drawn yet: show the first frame
        }
        const auto image = readFrame(*engine_.view());
        std::string error;
        if (!image || !savePng(*image, s.file, &error)) {
            log("script line %d: shot %s failed: %s", s.line, s.file.c_str(),
                image ? error.c_str() : "the frame could not be read");
            return false;
        }
        return true;
    }

    Engine& engine_;
    const std::vector<ScriptStep>& steps_;
    bool drawEveryFrame_;
};

} // namespace

bool parseRunOptions(int argc, const char* const* argv, RunOptions& out, std::string* error) {
    RunOptions opts;
    opts.game = out.game;
    auto fail = [&](const std::string& what) {
        if (error != nullptr) {
            *error = what;
        }
        return false;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i] != nullptr ? argv[i] : "";
        auto value = [&](std::string& into) {
            if (i + 1 >= argc || argv[i + 1] == nullptr || argv[i + 1][0] == '\0') {
                return false;
            }
            into = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            opts.showHelp = true;
            break;
        }
        if (arg == "--version") {
            opts.showVersion = true;
            break;
        }
        if (arg == "--headless") {
            opts.headless = true;
        } else if (arg == "--size") {
            std::string text;
            if (!value(text)) {
                return fail("--size needs WIDTHxHEIGHT");
            }
            if (!parseSize(text, opts.width, opts.height)) {
                return fail("--size " + text + ": expected WIDTHxHEIGHT, each 1 to 8192");
            }
        } else if (arg == "--writable-dir") {
            if (!value(opts.writableDir)) {
                return fail("--writable-dir needs a directory");
            }
        } else if (arg == "--script") {
            if (!value(opts.scriptFile)) {
                return fail("--script needs a file");
            }
        } else if (arg == "--resources") {
            if (!value(opts.resourceDir)) {
                return fail("--resources needs a directory");
            }
        } else {
            return fail("unknown option '" + std::string(arg) + "'");
        }
    }
    out = std::move(opts);
    return true;
}

std::string usageLine(const GameIdentity& game) {
    return "usage: " + game.command + " [--size WxH] [--headless] [--script FILE] [--writable-dir DIR] [--help] [--version]";
}

std::string helpText(const GameIdentity& game) {
    return usageLine(game) + "\nPlays " + game.title +
           " in a window. F11 or Alt+Enter switches to full screen and\n"
           "back; Escape is Back.\n"
           "\n"
           "  --size WxH          the window's size in pixels (with --headless, the frame's,\n"
           "                      " +
           std::to_string(game.frameWidth) + "x" + std::to_string(game.frameHeight) +
           " unless given)\n"
           "  --headless          no window and no sound device, for a script\n"
           "  --script FILE       play the steps in FILE in simulated time, then end\n"
           "  --writable-dir DIR  the folder the game writes its photo into\n"
           "  --help              show this help and end\n"
           "  --version           show the version and end\n";
}

std::string versionLine(const GameIdentity& game) {
    return game.command + " " + game.version + "\n";
}

namespace {

[[maybe_unused]] bool isSet(const char* name) { // the browser has no display to look for
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

} // namespace

// A window needs a display server to show on. SDL would otherwise pick a
// driver that draws where nobody sees it and play on silently; a driver the
// caller chose (SDL_VIDEODRIVER) is the caller's business.
bool reportMissingDisplay(const RunOptions& options) {
#ifdef __EMSCRIPTEN__
    (void)options;
    return false; // the page is the display
#else
    if (options.headless || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("SDL_VIDEODRIVER")) {
        return false;
    }
    log("%s: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
        "--headless plays without one",
        options.game.command.c_str());
    return true;
#endif
}

int runApplication(Application& app, const RunOptions& options) {
    if (reportMissingDisplay(options)) {
        return 1;
    }
    // The script is checked whole before anything starts.
    std::vector<ScriptStep> steps;
    const bool scripted = !options.scriptFile.empty();
    if (scripted) {
        std::string why;
        const auto text = readScriptFile(options.scriptFile, &why);
        if (!text) {
            log("script %s: %s", options.scriptFile.c_str(), why.c_str());
            return 2;
        }
        std::string error;
        auto parsed = parseScript(*text, &error);
        if (!parsed) {
            log("script %s: %s", options.scriptFile.c_str(), error.c_str());
            return 2;
        }
        steps = std::move(*parsed);
    }

    if (options.headless) {
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 0); // no sound device needed
    }
    SdlSession session;
    Uint32 flags = SDL_INIT_AUDIO | SDL_INIT_EVENTS | SDL_INIT_TIMER;
    if (!options.headless) {
        flags |= SDL_INIT_VIDEO;
    }
    if (SDL_Init(flags) != 0) {
        // Audio is optional; try again without it before giving up.
        log("SDL start-up: %s", SDL_GetError());
        flags &= ~static_cast<Uint32>(SDL_INIT_AUDIO);
        if (SDL_Init(flags) != 0) {
            log("SDL cannot start: %s%s", SDL_GetError(), options.headless ? "" : " (no display? try --headless)");
            return 1;
        }
    }
    session.sdl = true;
    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) {
        log("SDL_image has no PNG support: %s", IMG_GetError());
    }
    session.img = true;

    int status = 0;
    {
        Engine engine;
        engine.files().setPreferenceFolder(options.game.organisation, options.game.application);
        if (!options.resourceDir.empty()) {
            engine.files().setResourceDir(options.resourceDir);
        }
        if (!options.writableDir.empty()) {
            engine.files().setWritableDir(options.writableDir);
        }
        engine.files().makeWritableDir();
        // Decoded while the window and its renderer are being made.
        engine.requestPictures(options.game.firstPictures, PictureNeed::Now);
        engine.audio().open();
        app.initGLContextAttrs();

        std::unique_ptr<View> view;
        if (options.headless) {
            const bool sized = options.width > 0 && options.height > 0;
            view = View::createHeadless(sized ? options.width : options.game.frameWidth,
                                        sized ? options.height : options.game.frameHeight);
        } else {
            int w = options.width, h = options.height;
            if (w <= 0 || h <= 0) {
                defaultWindowSize(options.game, w, h);
            }
            view = View::createWindowed(options.game.title, w, h);
        }
        if (!view) {
            log("no view to draw on%s", options.headless ? "" : " (no display? try --headless)");
            return 1;
        }
        engine.setView(std::move(view));

        if (!app.applicationDidFinishLaunching()) {
            log("the application did not start");
            return 1;
        }
        if (scripted) {
            status = ScriptLoop(engine, steps, !options.headless).run();
        } else {
            RealTimeLoop loop(engine);
#ifdef __EMSCRIPTEN__
            runInPage({.tick = [&loop] { return loop.tick(); },
                       .setHidden = [&loop](bool hidden) { loop.setHidden(hidden); },
                       .interval = [&loop] { return loop.interval(); },
                       .lastStep = [&loop] { return loop.lastStep(); }}); // does not return
#endif
            status = loop.run();
        }
    } // the engine goes before the audio device and SDL
    return status;
}

} // namespace eng
