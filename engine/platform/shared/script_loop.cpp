#include "platform/shared/script_loop.hpp"

#include "engine/capture.hpp"
#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/view.hpp"

#include <SDL.h>

#include <cmath>
#include <optional>
#include <string>

namespace eng {
namespace {

constexpr float kScriptDt = 1.f / 60.f;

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

int runScript(Engine& engine, const std::vector<ScriptStep>& steps, bool drawEveryFrame) {
    return ScriptLoop(engine, steps, drawEveryFrame).run();
}

} // namespace eng
