// The engine object: owns the view, renderer, texture cache, audio and files;
// runs the scene, the frames and the fade transitions; dispatches input.
//
// One frame is Engine::frame(dt), the only place the frame order lives. The
// real-time loop, the script loop and the tests all run their frames through it:
//   1. input: the events posted since the last frame are dispatched in the
//      order they came (touches, keys and text to the overlay, then to the
//      running scene, front-most node first; leaving and coming back to the
//      screen to the Application).
//      While stopped (in the background) the frame ends here.
//   2. a frame drawn by the last call and left unpresented goes to the screen
//   3. a scene switch asked for since the last frame takes effect (a scene
//      shown at once is built whole first); in a fade, one step of the new
//      scene's build, unless this frame is a touch's own. A scene that a
//      fade took off the screen (at its end, or cut short by a new fade) is
//      held, unseen, not advanced and deaf, until step 5 of later frames
//      takes it apart; one replaced by a scene shown at once goes at once
//   4. every node of the running tree (both scenes of a fade), then of the
//      overlay, parents before children: its scheduled calls, then its
//      actions, then update(dt)
//   5. the removals asked for while the tree was walked are done; the work
//      ahead of the next tap, unless this frame is a touch's own (then it
//      waits one frame): the pictures the last touch made likely next are
//      asked for; then one kind of work, none in a frame with a build step
//      nor in the frame a fade ends: a few nodes of the scenes that left the
//      screen are destroyed, or, once none is left and no fade runs, a few
//      pictures decoded in the background become textures and one of the
//      running scene's tap sounds or sparkle descriptions (listed again
//      after each touch, as the scene's layers list them then) is made ready;
//      photos whose PNG was made elsewhere are written and their callers told
//   6. drawing: a sparkle read ahead, once, under everything in one pixel (the
//      renderer readies its first drawing on the screen here, not in a tap);
//      the running scene (or the fade), the overlay, then the statistics bar;
//      an onlyWhenMoving frame skips 6 and 7 while nothing moves
//   7. presenting: the drawn frame goes to the screen (now, or at step 2 of
//      the next frame when the caller still wants to read it)
#pragma once

#include "engine/audio.hpp"
#include "engine/capture.hpp"
#include "engine/context.hpp"
#include "engine/files.hpp"
#include "engine/geometry.hpp"
#include "engine/input.hpp"
#include "engine/node.hpp"
#include "engine/renderer.hpp"
#include "engine/texture.hpp"
#include "engine/view.hpp"

#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace eng {

class ParticleLibrary;
class ParticleSystem;
class TouchListener;

// An input or lifecycle event for the next frame (Engine::post). Points are
// view pixels, origin top left, y down.
struct InputEvent {
    enum class Kind {
        TouchBegan,
        TouchMoved,
        TouchEnded,
        TouchCancelled,
        KeyPressed,
        KeyReleased,
        Text, // one typed character: id is its Unicode code point
        Background,
        Foreground
    };
    Kind kind = Kind::TouchBegan;
    int id = 0; // touch id, or key code
    Vec2 point;

    static InputEvent touch(Kind k, int touchId, Vec2 viewPoint) { return InputEvent{k, touchId, viewPoint}; }
    static InputEvent key(Kind k, int keyCode) { return InputEvent{k, keyCode, Vec2{}}; }
    static InputEvent text(char32_t character) { return InputEvent{Kind::Text, static_cast<int>(character), Vec2{}}; }
    static InputEvent lifecycle(Kind k) { return InputEvent{k, 0, Vec2{}}; }
};

// What a frame does after advancing the game (Engine::frame).
struct FrameOptions {
    // False: game time only; nothing is drawn or presented.
    bool draw = true;
    // True: the drawn frame is left unpresented, so its pixels can still be
    // read (a script's shot); the next frame, or presentPending(), shows it.
    bool presentLater = false;
    // True: while nothing moves the frame is not drawn nor presented (the
    // screen already shows it); game time still runs. Something moves while
    // an action, a scheduled call, a live particle system or a fade runs, a
    // scene switch waits, input came, or a redraw was asked for (the window
    // was exposed or resized); the frame after the last move is still drawn.
    bool onlyWhenMoving = false;
};

// Fades the old scene out to black over the first half of the duration and
// the new one in over the second half. While it runs no input reaches either.
// A new scene built over frames (Scene::addBuildStep) is built a step a frame
// in the first half.
class FadeTransition : public Scene {
public:
    static std::unique_ptr<FadeTransition> create(float duration, std::unique_ptr<Scene> scene);
    float duration() const { return duration_; }
    float elapsed() const { return elapsed_; }
    bool finished() const { return elapsed_ >= duration_ && inWhole(); }
    // The new scene is built (Scene::isWhole); until then the fade holds at
    // black, half-way, and shows the old scene.
    bool inWhole() const;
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

    // The engine of this process (null before one is made). Only the game's
    // edge uses it; nodes get the engine's services through a Context.
    static Engine* get();

    // The services nodes are made with; kept current as the view changes.
    const Context& context() const { return context_; }

    Files& files() { return files_; }
    Audio& audio() { return *audio_; }
    // Only valid once a view is set.
    Renderer& renderer() { return *renderer_; }
    TextureCache& textures() { return *textures_; }
    bool hasView() const { return view_ != nullptr; }
    // Every decoded picture's bytes, kept by the texture cache.
    const std::shared_ptr<PictureBudget>& pictureBudget() const { return pictureBudget_; }
    // Where pictures are decoded (the platform's decoder unless replaced).
    PictureDecoder& pictureDecoder() { return *decoder_; }
    void setPictureDecoder(std::unique_ptr<PictureDecoder> decoder);
    // Asks for pictures before there is a view (the first scene's, while the
    // window is made); the first cache takes them.
    void requestPictures(const std::vector<std::string>& fileNames, PictureNeed need);
    // Where photos become PNG files (the platform's saver unless replaced;
    // one being made is dropped with the saver it was given to).
    PngSaver& pngSaver() { return *pngSaver_; }
    void setPngSaver(std::unique_ptr<PngSaver> saver);

    // --- view ----------------------------------------------------------------
    View* view() const { return view_.get(); }
    void setView(std::unique_ptr<View> view);
    Size visibleSize() const;
    Vec2 visibleOrigin() const;
    // The design size of the window (the visible size under fixed-height fit).
    Size winSize() const;
    Vec2 convertToGL(Vec2 viewPoint) const;

    // --- frames ------------------------------------------------------------------
    // One whole frame of dt seconds, in the order written at the top of this file.
    void frame(float dt, FrameOptions options = {});
    // Shows a frame that frame() drew and left unpresented (nothing otherwise).
    void presentPending();
    // Draws the running scene as it stands, without advancing or presenting
    // (step 6 alone: benchmarks and captures of the current state).
    void draw();
    unsigned long long frameCount() const { return frames_; }
    // The next frame is drawn even if nothing moves (the window needs its pixels again).
    void requestRedraw() { redrawAsked_ = true; }
    // Frames drawn so far (an onlyWhenMoving frame that rested is not one).
    unsigned long long drawnFrameCount() const { return drawnFrames_; }
    // The interval the real-time loop aims for between frames.
    void setAnimationInterval(float seconds) { interval_ = seconds; }
    float animationInterval() const { return interval_; }
    void setDisplayStats(bool on) { displayStats_ = on; }
    bool isDisplayStats() const { return displayStats_; }
    // While stopped no frame, action or scheduled call runs.
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }

    // --- scenes ------------------------------------------------------------------
    // Shows a scene at once, without a fade (the first scene, or a reset).
    void runWithScene(std::unique_ptr<Scene> scene);
    // Takes effect at the start of the next frame; a FadeTransition fades.
    void replaceScene(std::unique_ptr<Scene> scene);
    // The scene shown (a FadeTransition while one runs).
    Scene* runningScene() const { return running_.get(); }
    bool isInTransition() const;
    bool hasPendingScene() const { return pending_ != nullptr; }
    // Scenes that left the screen and are still being taken apart (step 5).
    bool isTearingDown() const { return !retiring_.empty(); }
    // Nodes destroyed a frame at most, and the time after which a frame
    // destroys no more (one at least): a sprite's end lets go of its
    // texture, which the cache may free, and a phone's frame holds a few.
    static constexpr int kTeardownNodesPerFrame = 16;
    static constexpr double kTeardownSeconds = 0.002;
    void end() { ended_ = true; }
    bool hasEnded() const { return ended_; }

    // --- overlay ------------------------------------------------------------------
    // The engine's own layer above the running scene: drawn over it (and over
    // both scenes of a fade) in every frame, advanced with the frames, offered
    // input before the scene, and kept through scene changes. Empty until
    // something is added; what is added there is placed in design points.
    Scene& overlay() { return *overlay_; }
    // While modal only the overlay hears touches, keys and text: the scene
    // below hears nothing, and the touches it held are cancelled. A key
    // pressed while modal is released to the overlay alone (even once modal
    // ended); one pressed before is released to nobody while modal.
    void setOverlayModal(bool modal);
    bool isOverlayModal() const { return overlayModal_; }

    // --- input (view pixels, origin top left, y down) ------------------------------
    // Queues an event for the first step of the next frame.
    void post(const InputEvent& event);
    // Dispatches the queued events now, without a frame (a loop that runs no
    // frames, as in the background, still hears what happens).
    void dispatchInput();
    // Dispatch at once, between frames (what dispatchInput does per event).
    void touchBegan(int id, Vec2 viewPoint);
    void touchMoved(int id, Vec2 viewPoint);
    void touchEnded(int id, Vec2 viewPoint);
    void touchCancelled(int id, Vec2 viewPoint);
    void keyPressed(int keyCode);
    void keyReleased(int keyCode);
    void textTyped(char32_t character);

    // --- app lifecycle (forwarded to the Application) ------------------------------
    void enterBackground();
    void enterForeground();

private:
    void dispatch(const InputEvent& event);
    void update(float dt); // steps 3 to 5
    void present();        // step 7
    void applyPendingScene();
    void retire(std::unique_ptr<Scene> scene); // taken apart over the next frames
    void tearDownStep();
    void finishBuild(Scene& scene); // and a fade's new scene
    void adopt(Scene& scene) const;
    void collectListeners(Node& node, std::vector<ListenerHandle>& out);
    std::vector<ListenerHandle> frontToBackListeners();
    template <class L>
    L* live(ListenerHandle handle) const; // null once the listener is gone
    bool inputBlocked() const;
    bool inOverlay(const Node* node) const;
    bool hears(const EventListener& listener) const; // may it be offered input now
    // Ends a claimed touch for its claimers (only those that hear input now,
    // when asked); false when no listener held it.
    bool releaseTouch(int id, Vec2 viewPoint, std::function<void(Touch&)> TouchListener::*callback, bool onlyHearing);
    void cancelSceneClaims(int id, std::vector<ListenerHandle>& claimers, Vec2 point);
    void dropSceneClaims();
    bool wantsDrawing(); // for onlyWhenMoving frames
    void drawStats();
    void askAheadOfTap();     // the running scene's layers' pictures ahead of a tap
    void prepareAheadOfTap(); // one of the running scene's sounds or sparkles a frame
    void forgetTapWork();     // another scene runs: its tap needs from scratch
    void drawWarmUp();        // a sparkle read ahead, once on the screen, under the scene

    Files files_;
    std::unique_ptr<Audio> audio_;
    std::unique_ptr<View> view_;
    std::shared_ptr<Renderer> renderer_;
    std::shared_ptr<PictureBudget> pictureBudget_;
    std::unique_ptr<PictureDecoder> decoder_;
    std::unique_ptr<TextureCache> textures_;
    std::unique_ptr<ParticleLibrary> particles_;
    // The running scene's tap sounds and sparkles still to make ready (true:
    // a sound); listed again after each touch and whenever another scene
    // starts running (then the old one's work in flight is forgotten).
    std::deque<std::pair<bool, std::string>> tapNeeds_;
    bool tapNeedsListed_ = false;
    std::deque<std::string> effectsToDraw_;      // sparkles read ahead, to draw once on the screen
    std::unique_ptr<ParticleSystem> warmUp_;     // the one this frame draws under the scene
    std::unique_ptr<ParticleSystem> warmUpMade_; // the next one, made and not drawn yet
    bool warmUpMoved_ = false;                   // it has been moved on
    // A touch or key was heard since the last frame's update: that frame is
    // the input's own, and the work ahead waits for the next (never two in a row).
    bool inputHeard_ = false;
    bool yieldedToInput_ = false;
    bool aheadAskDue_ = false;       // a touch ended: the next tap's pictures, asked the frame after
    bool photoDrawingDue_ = false;   // the running scene takes photos
    bool photoDrawingReady_ = false; // the renderer has drawn into a picture once
    // The screen-sized picture of that drawing, made, bound, drawn into and
    // dropped a step a frame; the step it is at.
    std::unique_ptr<RenderTarget> photoAside_;
    enum class AsideStep { Make, Bind, Draw, Drop };
    AsideStep photoAsideStep_ = AsideStep::Make;
    std::unique_ptr<PngSaver> pngSaver_;
    std::unique_ptr<Scene> running_;
    std::unique_ptr<Scene> pending_;
    std::deque<std::unique_ptr<Scene>> retiring_; // oldest first
    float interval_ = 1.f / 60.f;
    bool displayStats_ = false;
    bool animating_ = true;
    bool ended_ = false;
    unsigned long long frames_ = 0;
    unsigned long long drawnFrames_ = 0;
    bool redrawAsked_ = true;
    int stillFrames_ = 0; // frames in a row in which nothing moved
    float lastDt_ = 0.f;
    bool unpresented_ = false;       // drawn by frame() and not yet shown
    std::vector<InputEvent> posted_; // for the next frame
    ListenerRegistry listeners_;     // the listeners the engine holds handles to
    struct Claim {
        std::vector<ListenerHandle> listeners; // those that claimed the touch
        Vec2 lastPoint;                        // where it was last seen
    };
    std::map<int, Claim> claimed_; // touch id -> its claim
    std::unique_ptr<Scene> overlay_;
    bool overlayModal_ = false;
    std::map<int, bool> keysDown_; // key code -> pressed while the overlay was modal
    Context context_;
};

} // namespace eng
