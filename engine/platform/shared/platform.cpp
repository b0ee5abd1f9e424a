// The set-up and teardown every platform shares: SDL, the engine and its
// view, the application's launch, then the scripted loop or the platform's
// real-time loop.
#include "engine/platform.hpp"

#include "engine/application.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "engine/script.hpp"
#include "engine/view.hpp"
#include "platform/shared/platform_side.hpp"
#include "platform/shared/realtime_loop.hpp"
#include "platform/shared/script_loop.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace eng {
namespace {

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

} // namespace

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
            status = runScript(engine, steps, !options.headless);
        } else {
            RealTimeLoop loop(engine);
            status = platform::runRealTime(loop);
        }
    } // the engine goes before the audio device and SDL
    return status;
}

} // namespace eng
