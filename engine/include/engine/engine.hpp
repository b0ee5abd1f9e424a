// The engine object: owns the view, renderer, texture cache, audio and files;
// runs the scene, the frame loop and the fade transitions; dispatches input.
#pragma once

#include "engine/audio.hpp"
#include "engine/files.hpp"
#include "engine/geometry.hpp"
#include "engine/node.hpp"
#include "engine/renderer.hpp"
#include "engine/texture.hpp"
#include "engine/view.hpp"

#include <map>
#include <memory>
#include <vector>

namespace eng {

class TouchListener;

// Fades the old scene out to black over the first half of the duration and
// the new one in over the second half. While it runs no input reaches either.
class FadeTransition : public Scene {
public:
    static std::unique_ptr<FadeTransition> create(float duration, std::unique_ptr<Scene> scene);
    float duration() const { return duration_; }
    float elapsed() const { return elapsed_; }
    bool finished() const { return elapsed_ >= duration_; }
    Scene* inScene() const { return in_.get(); }
    Scene* outScene() const { return out_.get(); }

    void advanceScenes(float dt);
    void drawScenes(Renderer& renderer);

private:
    friend class Engine;
    FadeTransition(float duration, std::unique_ptr<Scene> scene);
    float duration_;
    float elapsed_ = 0.f;
    std::unique_ptr<Scene> in_;
    std::unique_ptr<Scene> out_;
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this process (null before one is made).
    static Engine* get();

    Files& files() { return files_; }
    Audio& audio() { return *audio_; }
    // Only valid once a view is set.
    Renderer& renderer() { return *renderer_; }
    TextureCache& textures() { return *textures_; }
    bool hasView() const { return view_ != nullptr; }

    // --- view ----------------------------------------------------------------
    View* view() const { return view_.get(); }
    void setView(std::unique_ptr<View> view);
    Size visibleSize() const;
    Vec2 visibleOrigin() const;
    // The design size of the window (the visible size under fixed-height fit).
    Size winSize() const;
    Vec2 convertToGL(Vec2 viewPoint) const;

    // --- frame loop ------------------------------------------------------------
    void setAnimationInterval(float seconds) { interval_ = seconds; }
    float animationInterval() const { return interval_; }
    void setDisplayStats(bool on) { displayStats_ = on; }
    bool isDisplayStats() const { return displayStats_; }
    // While stopped no frame, action or scheduled call runs.
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }
    // One frame: update by dt, then draw. Does nothing while stopped.
    void step(float dt);
    void update(float dt);
    void draw();
    unsigned long long frameCount() const { return frames_; }

    // --- scenes ------------------------------------------------------------------
    // Shows a scene at once, without a fade (the first scene, or a reset).
    void runWithScene(std::unique_ptr<Scene> scene);
    // Takes effect at the start of the next frame; a FadeTransition fades.
    void replaceScene(std::unique_ptr<Scene> scene);
    // The scene shown (a FadeTransition while one runs).
    Scene* runningScene() const { return running_.get(); }
    bool isInTransition() const;
    bool hasPendingScene() const { return pending_ != nullptr; }
    void end() { ended_ = true; }
    bool hasEnded() const { return ended_; }

    // --- input (view pixels, origin top left, y down) ------------------------------
    void touchBegan(int id, Vec2 viewPoint);
    void touchMoved(int id, Vec2 viewPoint);
    void touchEnded(int id, Vec2 viewPoint);
    void touchCancelled(int id, Vec2 viewPoint);
    void keyPressed(int keyCode);
    void keyReleased(int keyCode);

    // --- app lifecycle (forwarded to the Application) ------------------------------
    void enterBackground();
    void enterForeground();

private:
    void applyPendingScene();
    void collectListeners(Node& node, std::vector<EventListener*>& out) const;
    std::vector<EventListener*> frontToBackListeners() const;
    bool inputBlocked() const;
    void drawStats();

    Files files_;
    std::unique_ptr<Audio> audio_;
    std::unique_ptr<View> view_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<TextureCache> textures_;
    std::unique_ptr<Scene> running_;
    std::unique_ptr<Scene> pending_;
    float interval_ = 1.f / 60.f;
    bool displayStats_ = false;
    bool animating_ = true;
    bool ended_ = false;
    unsigned long long frames_ = 0;
    float lastDt_ = 0.f;
    std::map<int, std::vector<TouchListener*>> claimed_; // touch id -> listeners
};

} // namespace eng
