// The browser's real-time loop and the few calls the page makes into the
// engine: the browser's animation frames drive the game, paced to its frame
// interval, and the page tells it when its tab is hidden or shown.
#include "platform/shared/platform_side.hpp"
#include "platform/shared/realtime_loop.hpp"

#include "pictures_on_the_way.hpp"

#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/files.hpp"
#include "engine/frame_pacer.hpp"
#include "engine/log.hpp"

#include <SDL.h>
#include <emscripten.h>

#include <cstdlib>
#include <string>

namespace eng {
namespace {

RealTimeLoop* pageLoop = nullptr; // set once, before the first frame

FramePacer& pacer() {
    static FramePacer p;
    return p;
}

bool touchQueued() {
    SDL_PumpEvents();
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FINGERDOWN, SDL_FINGERDOWN) > 0 ||
           SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONDOWN) > 0 ||
           SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN) > 0;
}

// Touches wait while pictures the next scene or tap may show are still on
// their way: the frames go on, and the touch is heard once they are here.
bool holdInput() {
    static bool told = false;
    std::string first;
    const std::size_t waiting = picturesOnTheirWay(&first);
    if (waiting == 0) {
        told = false;
        return false;
    }
    if (!told && touchQueued()) {
        told = true;
        log("waiting for %zu pictures still on their way (%s first); the touch is heard once they are here", waiting,
            first.c_str());
    }
    return true;
}

void frame() {
    if (!pacer().due(emscripten_get_now(), pageLoop->frameInterval() * 1000.0)) {
        return;
    }
    if (!pageLoop->tick(!holdInput())) {
        emscripten_cancel_main_loop();
        log("the game has ended");
    }
}

void pushKey(Uint32 type, SDL_Scancode code) {
    SDL_Event ev{};
    ev.type = type;
    ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.scancode = code;
    ev.key.keysym.sym = SDL_GetKeyFromScancode(code);
    SDL_PushEvent(&ev);
}

} // namespace

namespace platform {

// Does not return: the page keeps the program running after main, so the
// caller's locals (the loop, the engine) stay alive.
int runRealTime(RealTimeLoop& loop) {
    pageLoop = &loop;
    if (EM_ASM_INT({ return document.hidden ? 1 : 0; }) != 0) {
        loop.setHidden(true); // started in a tab that is not shown
    }
    // 0: the browser's animation frames drive the loop (paced above); 1: leave main here.
    emscripten_set_main_loop(frame, 0, 1);
    std::abort(); // not reached
}

} // namespace platform
} // namespace eng

extern "C" {

// The phone's back gesture, which the page turns into the Back key (Escape
// already arrives as a key).
EMSCRIPTEN_KEEPALIVE void dressup_web_back() {
    eng::pushKey(SDL_KEYDOWN, SDL_SCANCODE_AC_BACK);
    eng::pushKey(SDL_KEYUP, SDL_SCANCODE_AC_BACK);
}

// The page's tab was hidden or shown: a hidden tab gets no animation frames,
// so the game hears it here, at once (music and effects pause now, not on a
// frame that never comes).
EMSCRIPTEN_KEEPALIVE void dressup_web_visibility(int hidden) {
    if (eng::pageLoop != nullptr) {
        eng::pageLoop->setHidden(hidden != 0);
        eng::pacer().restart();
    }
}

// A resource the page fetched is in the file system now.
EMSCRIPTEN_KEEPALIVE void dressup_web_arrived(const char* name) {
    eng::Engine* engine = eng::Engine::get();
    if (engine != nullptr && name != nullptr) {
        engine->files().arrived(name);
        engine->audio().resourceArrived(name);
    }
}

// The game time the last frame advanced, in milliseconds.
EMSCRIPTEN_KEEPALIVE double dressup_web_last_step() {
    return eng::pageLoop != nullptr ? eng::pageLoop->lastStep() * 1000.0 : 0.0;
}

// The page has fitted the canvas anew (resize, rotation): the window takes
// the canvas's size in CSS pixels, the frame re-fits, no scene is rebuilt.
EMSCRIPTEN_KEEPALIVE void dressup_web_resize(int width, int height) {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (window == nullptr) {
        window = SDL_GetWindowFromID(1);
    }
    if (window != nullptr && width > 0 && height > 0) {
        SDL_SetWindowSize(window, width, height);
    }
}

} // extern "C"
