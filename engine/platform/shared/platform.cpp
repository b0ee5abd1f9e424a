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

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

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

// A script file's text; nullopt with the reason. A folder opens as a file
// and reads as nothing, so it is refused by name (a pipe is fine: it is read).
std::optional<std::string> readWholeFile(const std::string& path, std::string* why) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        *why = "it is a folder, not a script file";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *why = std::filesystem::exists(path, ec) ? "cannot read it" : "no such file";
        return std::nullopt;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) {
        *why = "cannot read it";
        return std::nullopt;
    }
    return buffer.str();
}

void ensureDirectory(const std::string& dir) {
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) {
        return;
    }
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        log("writable dir %s cannot be made: %s", dir.c_str(), ec.message().c_str());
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
        const auto text = readWholeFile(options.scriptFile, &why);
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
        ensureDirectory(engine.files().writableDir());
        EarlyPictures early(engine.files(), options.game.firstPictures);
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
        engine.textures().adopt(early);

        if (!app.applicationDidFinishLaunching()) {
            log("the application did not start");
            return 1;
        }
        if (scripted) {
            status = runScript(engine, steps);
        } else {
            RealTimeLoop loop(engine);
            status = platform::runRealTime(loop);
        }
    } // the engine goes before the audio device and SDL
    return status;
}

} // namespace eng
