/*
 * Turns SDL's events into the engine's input events and runs the engine one frame per tick. A tick
 * drains the SDL queue through handle, which posts touches, keys, typed text and background
 * changes to the engine, and then advances the engine by the time measured since last_.
 * Minimising, app events and setHidden all meet in background_, which stops frames while input is
 * still dispatched. Any path that lets time pass without a frame must move last_ forward, or the
 * next step would include the pause.
 */
#include "platform/shared/realtime_loop.hpp"

#include "engine/engine.hpp"
#include "engine/view.hpp"

#include <algorithm>

namespace eng {
namespace {

constexpr double kMaxStep = 0.25; // a long stall (debugger, suspend) is not replayed in one frame

// Matched by scancode, the key's physical place, so the keyboard layout makes no difference.
// gameKey asks this first, so both keys reach the game as the one Back code.
bool isBackKey(const SDL_KeyboardEvent& k) {
    return k.keysym.scancode == SDL_SCANCODE_ESCAPE || k.keysym.scancode == SDL_SCANCODE_AC_BACK;
}

// F11, or Alt+Enter, switches between the window and full screen.
bool isFullscreenKey(const SDL_KeyboardEvent& k) {
    const bool enter = k.keysym.scancode == SDL_SCANCODE_RETURN || k.keysym.scancode == SDL_SCANCODE_KP_ENTER;
    // Enter counts only while Alt is held; without it the key falls through to gameKey and reaches
    // the game as Enter.
    return k.keysym.scancode == SDL_SCANCODE_F11 || (enter && (k.keysym.mod & KMOD_ALT) != 0);
}

// The keys the game hears by code; the rest it hears as typed text, or not at all.
int gameKey(const SDL_KeyboardEvent& k) {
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
            // handle posts nothing for Unknown; letters and digits reach the game through
            // SDL_TEXTINPUT instead.
            return KeyCode::Unknown;
    }
}

} // namespace

bool RealTimeLoop::tick() {
    pollAll();
    // Checked after polling, so a quit event just read ends the loop without one more frame.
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
    // Counter ticks over ticks per second give seconds: 16,000,000 ticks at 1,000,000,000 a second
    // is a step of 0.016, while a stall of 2 seconds is cut to 0.25.
    const double dt = std::clamp(static_cast<double>(now - last_) / freq, 0.0, kMaxStep);
    last_ = now;
    lastStep_ = dt;
    // The events just polled are its input; a still screen is not redrawn.
    engine_.frame(static_cast<float>(dt), {.onlyWhenMoving = true});
    return true;
}

// Called from outside the tick, so it dispatches the posted event itself instead of leaving it for
// the next tick. Resetting last_ keeps the hidden time out of the next step. Repeating the same
// state posts no second lifecycle event.
void RealTimeLoop::setHidden(bool hidden) {
    if (hidden) {
        toBackground();
    } else {
        toForeground();
        engine_.requestRedraw();
    }
    engine_.dispatchInput();
    last_ = SDL_GetPerformanceCounter();
}

double RealTimeLoop::frameInterval() const {
    return static_cast<double>(engine_.animationInterval());
}

void RealTimeLoop::post(Kind kind, int id, Vec2 viewPoint) {
    engine_.post(InputEvent::touch(kind, id, viewPoint));
}

void RealTimeLoop::pollAll() {
    SDL_Event ev;
    // A quit stops the draining at once; events queued behind it are not handled.
    while (!quit_ && SDL_PollEvent(&ev) != 0) {
        handle(ev);
    }
}

// Scales the mouse's window units to the view's pixels: at a ratio of 2, (100, 50) becomes (200,
// 100). Without a view the point passes unchanged.
Vec2 RealTimeLoop::windowPoint(int x, int y) const {
    const float ratio = engine_.view() != nullptr ? engine_.view()->pixelRatio() : 1.f;
    return {static_cast<float>(x) * ratio, static_cast<float>(y) * ratio};
}

// SDL gives finger positions as fractions of the window, so they are multiplied by the frame size:
// (0.5, 0.25) in an 800 by 600 frame is (400, 150).
Vec2 RealTimeLoop::fingerPoint(float nx, float ny) const {
    const Size frame = engine_.view() != nullptr ? engine_.view()->frameSize() : Size();
    return {nx * frame.width, ny * frame.height};
}

// Fingers get small ids of their own; 0 is the mouse.
int RealTimeLoop::fingerId(SDL_FingerID finger, bool allocate) {
    auto it = fingers_.find(finger);
    if (it != fingers_.end()) {
        return it->second;
    }
    if (!allocate) {
        // Tells the caller that this finger's start was never seen, so its move or lift is
        // ignored.
        return -1;
    }
    // Takes the lowest id not in use: with 1 and 3 taken, the new finger gets 2.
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

void RealTimeLoop::toBackground() {
    if (!background_) {
        background_ = true;
        engine_.post(InputEvent::lifecycle(Kind::Background));
    }
}

void RealTimeLoop::toForeground() {
    if (background_) {
        background_ = false;
        engine_.post(InputEvent::lifecycle(Kind::Foreground));
    }
}

// SDL's typed text is UTF-8; each character goes to the game on its own.
// A malformed sequence is dropped (nothing the game could show).
void RealTimeLoop::postText(const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        const unsigned char lead = *p;
        // The lead byte's high bits tell how many bytes follow: 0xC3 means one, 0xE2 two, 0xF0
        // three. A stray continuation byte such as 0x80 gives -1.
        const int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
        if (extra < 0) {
            return;
        }
        // The mask keeps the lead byte's payload bits. For 0xC3 0xA9, 0xC3 & 0x1F is 3, and
        // shifting it by 6 and adding 0x29 gives 0xE9.
        char32_t c = extra == 0 ? lead : (lead & (0x3F >> extra));
        for (int i = 1; i <= extra; ++i) {
            // The closing zero byte fails this test too, so a sequence cut short never reads past
            // the end of the text.
            if ((p[i] & 0xC0) != 0x80) {
                return;
            }
            c = (c << 6) | (p[i] & 0x3F);
        }
        p += extra + 1;
        engine_.post(InputEvent::text(c));
    }
}

void RealTimeLoop::handle(const SDL_Event& ev) {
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
            // Only a drag whose press was posted counts; movement with no button held is not a
            // touch.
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
                // Frees the id for the next finger; the event below uses the copy taken before.
                fingers_.erase(ev.tfinger.fingerId);
                post(Kind::TouchEnded, id, fingerPoint(ev.tfinger.x, ev.tfinger.y));
            }
            break;
        }
        case SDL_KEYDOWN:
            // Held keys repeat; skipping repeats gives the game one press per hold and keeps a
            // held F11 from flipping the window back and forth.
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
            handleWindow(ev.window);
            break;
        default:
            break;
    }
}

void RealTimeLoop::handleWindow(const SDL_WindowEvent& ev) {
    switch (ev.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
            toBackground();
            break;
        case SDL_WINDOWEVENT_RESTORED:
            toForeground();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // Refreshed before the redraw is requested; fingerPoint also scales by this size.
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
}

} // namespace eng
