// The desktop's real-time loop: the game paces its own frames, sleeping out
// what is left of each, and while minimised waits for events instead.
#include "platform/shared/platform_side.hpp"
#include "platform/shared/realtime_loop.hpp"

#include <SDL.h>

namespace eng::platform {

int runRealTime(RealTimeLoop& loop) {
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    for (;;) {
        if (loop.inBackground()) {
            SDL_Event ev;
            if (SDL_WaitEventTimeout(&ev, 250) != 0) {
                loop.handle(ev);
            }
        }
        const Uint64 frameStart = SDL_GetPerformanceCounter();
        if (!loop.tick()) {
            break;
        }
        if (loop.inBackground()) {
            continue;
        }
        const double spent = static_cast<double>(SDL_GetPerformanceCounter() - frameStart) / freq;
        const double rest = loop.frameInterval() - spent;
        if (rest > 0.001) {
            SDL_Delay(static_cast<Uint32>(rest * 1000.0));
        }
    }
    return 0;
}

} // namespace eng::platform
