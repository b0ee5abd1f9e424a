// The browser's frame loop and the few calls the page makes into the engine.
#include "platform_web.hpp"

#include "engine/log.hpp"

#include <SDL.h>
#include <emscripten.h>

#include <cstdlib>
#include <utility>

namespace eng {
namespace {

std::function<bool()>& pageTick() {
    static std::function<bool()> tick;
    return tick;
}

void frame() {
    if (!pageTick()()) {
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

void runInPage(std::function<bool()> tick) {
    pageTick() = std::move(tick);
    // 0: the browser's animation frames pace the loop; 1: leave main here.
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
