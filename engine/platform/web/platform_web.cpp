// The browser's frame loop and the few calls the page makes into the engine.
#include "platform_web.hpp"

#include "engine/frame_pacer.hpp"
#include "engine/log.hpp"

#include <SDL.h>
#include <emscripten.h>

#include <cstdlib>
#include <utility>

namespace eng {

namespace {

PageLoop& page() {
    static PageLoop loop;
    return loop;
}

FramePacer& pacer() {
    static FramePacer p;
    return p;
}

void frame() {
    if (!pacer().due(emscripten_get_now(), page().interval() * 1000.0)) {
        return;
    }
    if (!page().tick()) {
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

void runInPage(PageLoop loop) {
    page() = std::move(loop);
    if (EM_ASM_INT({ return document.hidden ? 1 : 0; }) != 0) {
        page().setHidden(true); // started in a tab that is not shown
    }
    // 0: the browser's animation frames drive the loop (paced above); 1: leave main here.
    emscripten_set_main_loop(frame, 0, 1);
    std::abort(); // not reached
}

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
    if (eng::page().setHidden) {
        eng::page().setHidden(hidden != 0);
        eng::pacer().restart();
    }
}

// The game time the last frame advanced, in milliseconds.
EMSCRIPTEN_KEEPALIVE double dressup_web_last_step() {
    return eng::page().lastStep ? eng::page().lastStep() * 1000.0 : 0.0;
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
