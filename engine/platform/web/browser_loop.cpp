// The browser's real-time loop and the few calls the page makes into the
// engine: the browser's animation frames pace the game, one pass each.
#include "platform/shared/platform_side.hpp"
#include "platform/shared/realtime_loop.hpp"

#include "engine/log.hpp"

#include <SDL.h>
#include <emscripten.h>

#include <cstdlib>

namespace eng {
namespace {

RealTimeLoop* pageLoop = nullptr;

void frame() {
    if (!pageLoop->tick()) {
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
    // 0: the browser's animation frames pace the loop; 1: leave main here.
    emscripten_set_main_loop(frame, 0, 1);
    std::abort(); // not reached
}

// A page whose tab is hidden is what a phone app sent to the background is.
bool hiddenWindowIsBackground() {
    return true;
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
