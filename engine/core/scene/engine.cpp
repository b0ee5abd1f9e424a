#include "engine/engine.hpp"

#include "core/pictures/picture_decode.hpp"
#include "engine/application.hpp"
#include "engine/capture.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/particles.hpp"

#include <SDL.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <iterator>

namespace eng {
namespace {
Engine* g_engine = nullptr;
}

// --- FadeTransition ------------------------------------------------------------

FadeTransition::FadeTransition(float duration, std::unique_ptr<Scene> scene)
    : duration_(std::max(duration, 0.f)), in_(std::move(scene)) {}

std::unique_ptr<FadeTransition> FadeTransition::create(float duration, std::unique_ptr<Scene> scene) {
    if (!scene) {
        return nullptr;
    }
    return std::unique_ptr<FadeTransition>(new FadeTransition(duration, std::move(scene)));
}

bool FadeTransition::inWhole() const {
    return in_ == nullptr || in_->isWhole();
}

void FadeTransition::advanceScenes(float dt) {
    elapsed_ += dt;
    if (!inWhole()) {
        elapsed_ = std::min(elapsed_, duration_ / 2.f); // black until the new scene is whole
    }
    // Both scenes go on playing their actions while the fade runs; nodes
    // removed in either go when both are walked.
    Node::advanceTrees({out_.get(), in_.get()}, dt);
}

void FadeTransition::drawScenes(Renderer& renderer) {
    const float half = duration_ / 2.f;
    float alpha = 1.f;
    Scene* shown = nullptr;
    if (elapsed_ < half || !inWhole()) {
        shown = out_.get();
        alpha = half > 0.f ? elapsed_ / half : 1.f;
    } else {
        shown = in_.get();
        alpha = half > 0.f ? 1.f - (elapsed_ - half) / half : 0.f;
    }
    const auto black = static_cast<std::uint8_t>(std::clamp(alpha, 0.f, 1.f) * 255.f + 0.5f);
    // Not under a black that covers it whole: the frames that wait for the
    // new scene's build each hold a step of it, and the slow phone's frame
    // has no room for a scene drawn for nothing beside it.
    if (shown != nullptr && black < 255) {
        shown->visit(renderer, Transform{}, 255);
    }
    if (black > 0) {
        renderer.fillTarget(Color4B{0, 0, 0, black});
    }
}

// --- Engine -------------------------------------------------------------------------

Engine::Engine()
    : audio_(std::make_unique<Audio>(files_)), pictureBudget_(std::make_shared<PictureBudget>()),
      decoder_(makePlatformPictureDecoder(pictureBudget_)), particles_(std::make_unique<ParticleLibrary>()),
      pngSaver_(makePlatformPngSaver()), overlay_(Scene::create()) {
    assert(g_engine == nullptr && "only one Engine may exist at a time");
    g_engine = this;
    forgetPictureWarnings(); // a new game says each picture's warnings again
    context_.files = &files_;
    context_.audio = audio_.get();
    context_.particles = particles_.get();
    context_.pngSaver = pngSaver_.get();
    adopt(*overlay_);
}

Engine::~Engine() {
    // Scenes first: their sprites hold textures of the cache and renderer.
    warmUp_.reset();
    warmUpMade_.reset();
    photoAside_.reset();
    pending_.reset();
    running_.reset();
    retiring_.clear();
    overlay_.reset();
    context_ = Context{};
    textures_.reset();
    renderer_.reset();
    view_.reset();
    audio_.reset();
    if (g_engine == this) {
        g_engine = nullptr;
    }
}

Engine* Engine::get() {
    return g_engine;
}

void Engine::setView(std::unique_ptr<View> view) {
    if (!view) {
        log("engine: no view");
        return;
    }
    // Textures belong to a renderer; a new view means a new cache.
    warmUp_.reset();
    warmUpMade_.reset();
    if (textures_) {
        textures_->clear();
    }
    redrawAsked_ = true;
    view_ = std::move(view);
    renderer_ = std::make_shared<Renderer>(view_->renderer());
    textures_ = std::make_unique<TextureCache>(view_->renderer(), files_, *decoder_, pictureBudget_);
    context_.view = view_.get();
    context_.renderer = renderer_;
    context_.textures = textures_.get();
    adopt(*overlay_);
}

void Engine::setPictureDecoder(std::unique_ptr<PictureDecoder> decoder) {
    if (!decoder) {
        return;
    }
    if (textures_) {
        textures_->useDecoder(*decoder);
    }
    decoder_ = std::move(decoder);
}

void Engine::setPngSaver(std::unique_ptr<PngSaver> saver) {
    if (!saver) {
        return;
    }
    pngSaver_ = std::move(saver);
    context_.pngSaver = pngSaver_.get();
}

void Engine::requestPictures(const std::vector<std::string>& fileNames, PictureNeed need) {
    for (const std::string& name : fileNames) {
        decoder_->request(name, files_.resourcePath(name), need);
    }
}

void Engine::askAheadOfTap() {
    if (!textures_ || !running_ || isInTransition()) {
        return;
    }
    for (Node* child : running_->sortedChildren()) {
        if (const auto* layer = dynamic_cast<const Layer*>(child)) {
            textures_->needAhead(layer->pictureNeeds());
        }
    }
}

Size Engine::visibleSize() const {
    return context_.visibleSize();
}

Vec2 Engine::visibleOrigin() const {
    return context_.visibleOrigin();
}

Size Engine::winSize() const {
    return context_.winSize();
}

Vec2 Engine::convertToGL(Vec2 viewPoint) const {
    return context_.convertToGL(viewPoint);
}

void Engine::adopt(Scene& scene) const {
    // A scene covers the design size and reaches the services through the
    // engine that runs it.
    scene.context_ = &context_;
    scene.setContentSize(winSize());
    if (auto* fade = dynamic_cast<FadeTransition*>(&scene); fade != nullptr && fade->in_) {
        adopt(*fade->in_);
    }
}

bool Engine::isInTransition() const {
    return dynamic_cast<FadeTransition*>(running_.get()) != nullptr;
}

void Engine::runWithScene(std::unique_ptr<Scene> scene) {
    // At once and without a fade; a scene already running is released, and
    // so is whatever was still being taken apart.
    dropSceneClaims();
    pending_.reset();
    retiring_.clear();
    running_ = std::move(scene);
    forgetTapWork();
    if (running_) {
        adopt(*running_);
        finishBuild(*running_);
    }
    redrawAsked_ = true;
}

void Engine::replaceScene(std::unique_ptr<Scene> scene) {
    if (!scene) {
        log("engine: replaceScene without a scene");
        return;
    }
    markFrame("scene");
    adopt(*scene);
    pending_ = std::move(scene);
}

void Engine::applyPendingScene() {
    if (!pending_) {
        return;
    }
    redrawAsked_ = true;
    // A scene shown at once takes the place of what was shown at once too;
    // one that fades in leaves what goes to be taken apart over frames.
    auto* pendingFade = dynamic_cast<FadeTransition*>(pending_.get());
    const auto leave = [this, pendingFade](std::unique_ptr<Scene> gone) {
        if (pendingFade != nullptr) {
            retire(std::move(gone));
        }
    };
    // A change asked for during a fade: finish the fade at once first (a
    // new scene not yet whole goes unseen; the old one is still on screen).
    if (auto* fade = dynamic_cast<FadeTransition*>(running_.get())) {
        std::unique_ptr<Scene> in = std::move(fade->in_), out = std::move(fade->out_);
        const bool whole = !in || in->isWhole();
        running_ = whole ? std::move(in) : std::move(out);
        leave(whole ? std::move(out) : std::move(in));
    }
    dropSceneClaims();
    if (pendingFade != nullptr) {
        pendingFade->out_ = std::move(running_);
    } else {
        finishBuild(*pending_); // shown at once
        running_.reset();
    }
    running_ = std::move(pending_);
    forgetTapWork();
}

void Engine::retire(std::unique_ptr<Scene> scene) {
    if (scene) {
        retiring_.push_back(std::move(scene));
    }
}

void Engine::tearDownStep() {
    // The last child first, leaves before their parents (as a tree dies
    // whole), the root last. At least one node a frame: a teardown ends
    // within as many frames as it has nodes, however slow the frame.
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (int n = 0; n < kTeardownNodesPerFrame && !retiring_.empty(); ++n) {
        if (n > 0 && std::chrono::duration<double>(Clock::now() - start).count() >= kTeardownSeconds) {
            return;
        }
        Node* leaf = retiring_.front().get();
        while (!leaf->children_.empty()) {
            leaf = leaf->children_.back().get();
        }
        if (leaf->parent_ == nullptr) {
            retiring_.pop_front();
        } else {
            leaf->parent_->detachChild(leaf);
        }
    }
}

// --- the frame ---------------------------------------------------------------------
// The order is written at the top of engine.hpp; keep the two in step.

void Engine::frame(float dt, FrameOptions options) {
    dispatchInput(); // 1
    if (!animating_) {
        return; // stopped: nothing runs, nothing new to show
    }
    presentPending(); // 2
    update(dt);       // 3 to 5
    // A photo's next band is read once the GPU has drawn what it was given:
    // on a moving screen this frame leaves it alone.
    const bool quiet = pngSaver_->takeQuietFrame();
    if (!options.draw || quiet) {
        return;
    }
    if (options.onlyWhenMoving && !wantsDrawing()) {
        return; // nothing moved: the screen shows this frame already
    }
    draw(); // 6
    ++drawnFrames_;
    if (options.presentLater) {
        unpresented_ = true;
    } else {
        present(); // 7
    }
}

namespace {
bool treeMoves(const Node& node) {
    if (node.runningActionCount() > 0 || node.scheduledCount() > 0) {
        return true;
    }
    if (const auto* ps = dynamic_cast<const ParticleSystem*>(&node); ps != nullptr && !ps->isFinished()) {
        return true;
    }
    for (const Node* child : node.sortedChildren()) {
        if (treeMoves(*child)) {
            return true;
        }
    }
    return false;
}
} // namespace

bool Engine::wantsDrawing() {
    const bool moving = redrawAsked_ || warmUp_ != nullptr || pending_ != nullptr || isInTransition() ||
                        (running_ && treeMoves(*running_)) || treeMoves(*overlay_);
    redrawAsked_ = false;
    stillFrames_ = moving ? 0 : std::min(stillFrames_ + 1, 2);
    // The frame in which the last move ended shows where it ended.
    return stillFrames_ <= 1;
}

void Engine::finishBuild(Scene& scene) {
    scene.finishBuild();
    if (auto* fade = dynamic_cast<FadeTransition*>(&scene); fade != nullptr && fade->in_) {
        fade->in_->finishBuild();
    }
}

void Engine::update(float dt) {
    lastDt_ = dt;
    ++frames_;
    // The frame that hears a touch does the touch: what it starts (a new
    // picture, a sparkle, a sound, a scene) is a slow phone's whole frame.
    // The work ahead, and a step of a scene's build, wait one frame, never
    // two in a row.
    const bool yield = inputHeard_ && !yieldedToInput_;
    inputHeard_ = false;
    yieldedToInput_ = yield;
    applyPendingScene();
    bool busy = false; // with a build step, or the frame a fade ends
    if (auto* fade = dynamic_cast<FadeTransition*>(running_.get())) {
        if (!yield && !fade->inWhole()) {
            fade->in_->buildStep(); // while the old scene fades out
            busy = true;
        }
        fade->advanceScenes(dt);
        if (fade->finished()) {
            // The old scene leaves the screen; it is taken apart over the
            // next frames, not in this one, which draws the new scene alone.
            std::unique_ptr<Scene> in = std::move(fade->in_);
            retire(std::move(fade->out_));
            running_ = std::move(in);
            forgetTapWork();
            busy = true;
        }
    } else if (running_) {
        running_->advance(dt);
    }
    overlay_->advance(dt);
    if (!yield) {
        if (aheadAskDue_) {
            aheadAskDue_ = false;
            askAheadOfTap(); // what the touch showed decides what the next one would
            tapNeedsListed_ = false; // its sounds, sparkles and photo too
        }
        // One kind of background work a frame, none beside a build step
        // nor in the new scene's first frame on its own: the teardown of the
        // scenes that left the screen first, then the work ahead of the
        // running scene's taps. Pictures decoded in the background become
        // textures a few a frame, ahead of the scene that will show them;
        // not while a fade draws two scenes in each frame (a fade is short,
        // the next scene is further off).
        // A photo's steps (a band of its pixels read, its file written, the
        // host told) take a frame with nothing else of weight: not the
        // touch's, a build step's, a fade's (two scenes drawn, the GPU busy
        // for the read) nor a teardown step's; a frame that does one leaves
        // the pictures and the work ahead to the next (after home, the
        // title's pictures arrive while the photo is still read).
        if (!busy && !retiring_.empty()) {
            tearDownStep();
        } else if (!busy && !isInTransition() && !pngSaver_->pump()) {
            if (textures_) {
                textures_->uploadPrefetched();
            }
            prepareAheadOfTap();
        }
    }
}

void Engine::forgetTapWork() {
    tapNeedsListed_ = false;
    effectsToDraw_.clear();
    warmUpMade_.reset();
    photoAside_.reset();
    photoAsideStep_ = AsideStep::Make;
}

void Engine::prepareAheadOfTap() {
    // Listed again after every touch, in the order the layers give now (the
    // finished studio's next taps are its camera and share, not the
    // categories'); what is made ready stays so, and a sparkle read and not
    // yet drawn, or the photo's drawing half done, goes on.
    if (!tapNeedsListed_) {
        tapNeedsListed_ = true;
        tapNeeds_.clear();
        photoDrawingDue_ = false;
        if (running_) {
            for (Node* child : running_->sortedChildren()) {
                if (const auto* layer = dynamic_cast<const Layer*>(child)) {
                    const TapNeeds needs = layer->tapNeeds();
                    for (const std::string& s : needs.sounds) {
                        tapNeeds_.emplace_back(true, s);
                    }
                    for (const std::string& e : needs.effects) {
                        tapNeeds_.emplace_back(false, e);
                    }
                    photoDrawingDue_ = photoDrawingDue_ || needs.photo;
                }
            }
        }
        if (!photoDrawingDue_) { // no photo now: a drawing half done is dropped
            photoAside_.reset();
            photoAsideStep_ = AsideStep::Make;
        }
    }
    // One step of work a frame: reading a sparkle, or a sound's file or a
    // slice of its decode, costs a frame's worth on a slow phone, spent
    // while the player looks. A need leaves the list once it has no step left.
    while (!tapNeeds_.empty()) {
        const auto& [sound, name] = tapNeeds_.front();
        if (sound ? audio_->prepareEffect(name) : particles_->prepare(files_, name)) {
            if (!sound && particles_->isRead(files_, name)) {
                effectsToDraw_.push_back(name);
            }
            return;
        }
        tapNeeds_.pop_front();
    }
    // A sparkle read ahead is drawn once on the screen, in this frame's
    // drawing, under the scene: a browser readies its first drawing of a
    // sparkle there, not in the tap (30-40 ms of the first tap in a fresh
    // WebKit; a picture aside readies the picture's format, not the
    // screen's). Only once its picture is in the cache: drawn before, it
    // would decode the picture here, on the game thread. One whose picture
    // has not come waits for it.
    // Made, moved a quarter second (its particles born), drawn: a frame each,
    // as a browser compiles each part's code on its first run.
    if (warmUpMade_) {
        if (!warmUpMoved_) {
            warmUpMade_->update(0.25f);
            warmUpMoved_ = true;
        } else {
            warmUp_ = std::move(warmUpMade_);
        }
        return;
    }
    for (auto it = effectsToDraw_.begin(); it != effectsToDraw_.end() && !warmUp_; ++it) {
        const std::string picture = particles_->pictureFileOf(files_, *it);
        if (!picture.empty() && !textures_->contains(picture)) {
            continue;
        }
        const std::string name = std::move(*it);
        effectsToDraw_.erase(it);
        warmUpMade_ = ParticleSystem::createAside(context_, name);
        warmUpMoved_ = false;
        return;
    }
    // Last, once a run: the scene into a picture of the screen's size (what
    // a photo draws), and the picture dropped. A step a frame: making the
    // picture, binding it, drawing into it, dropping it (a browser makes and
    // frees the GPU's copy there; any two in one frame were over a slow
    // phone's frame).
    if (photoDrawingDue_ && !photoDrawingReady_ && running_) {
        switch (photoAsideStep_) {
            case AsideStep::Make: {
                const Size win = context_.winSize();
                const int w = static_cast<int>(win.width), h = static_cast<int>(win.height);
                photoAside_ = w > 0 && h > 0 ? RenderTarget::create(context_, w, h) : nullptr;
                photoAsideStep_ = photoAside_ ? AsideStep::Bind : AsideStep::Drop;
                if (photoAside_) {
                    return;
                }
                break;
            }
            case AsideStep::Bind:
                photoAsideStep_ = AsideStep::Draw;
                if (photoAside_->begin()) {
                    photoAside_->end();
                    return;
                }
                photoAsideStep_ = AsideStep::Drop; // it cannot be drawn into: nothing to ready
                break;
            case AsideStep::Draw:
                photoAsideStep_ = AsideStep::Drop;
                if (photoAside_->begin()) {
                    photoAside_->visitTree(*running_);
                    photoAside_->end();
                }
                return;
            case AsideStep::Drop:
                break;
        }
        photoAside_.reset();
        photoAsideStep_ = AsideStep::Make;
        photoDrawingDue_ = false;
        photoDrawingReady_ = true;
    }
}

void Engine::present() {
    unpresented_ = false;
    if (view_) {
        view_->present();
    }
}

void Engine::presentPending() {
    if (unpresented_) {
        present();
    }
}

void Engine::draw() {
    if (!view_ || !renderer_) {
        return;
    }
    const Size frame = view_->frameSize();
    renderer_->setDesignMapping(view_->scaleY(), view_->viewportOrigin(), static_cast<int>(frame.width),
                                static_cast<int>(frame.height));
    renderer_->resetStats();
    renderer_->clear(Color4B{0, 0, 0, 255});
    drawWarmUp();
    if (auto* fade = dynamic_cast<FadeTransition*>(running_.get())) {
        markFrame("fade"); // for the frame log: part of a scene change
        fade->drawScenes(*renderer_);
    } else if (running_) {
        running_->visit(*renderer_, Transform{}, 255);
    }
    overlay_->visit(*renderer_, Transform{}, 255);
    if (displayStats_) {
        drawStats();
    }
}

void Engine::drawWarmUp() {
    const std::unique_ptr<ParticleSystem> system = std::move(warmUp_);
    const float scale = renderer_->scale();
    if (!system || scale <= 0.f) {
        return;
    }
    // Into the corner pixel only, before the scene draws over it: the same
    // screen, picture and blending as the sparkle a tap starts.
    SDL_Renderer* sdl = renderer_->sdl();
    const SDL_Rect corner{0, 0, 1, 1};
    SDL_RenderSetClipRect(sdl, &corner);
    const Vec2 offset = renderer_->offset();
    system->setPosition((0.5f - offset.x) / scale,
                        (static_cast<float>(renderer_->targetHeight()) - 0.5f - offset.y) / scale);
    system->visit(*renderer_, Transform{}, 255);
    SDL_RenderSetClipRect(sdl, nullptr);
}

void Engine::drawStats() {
    // A frame-time bar in the lower-left corner: green under the frame
    // interval, red over it. Its length is the frame time in milliseconds.
    const float ms = lastDt_ * 1000.f;
    const bool slow = lastDt_ > interval_ * 1.05f;
    renderer_->fillRect(Rect{4, 4, std::min(ms, 100.f) * 4.f, 10},
                        slow ? Color4B{230, 40, 40, 220} : Color4B{40, 200, 80, 220});
}

// --- input ------------------------------------------------------------------------------

void Engine::post(const InputEvent& event) {
    posted_.push_back(event);
}

void Engine::dispatchInput() {
    // A handler may post more; those wait for the next frame.
    std::vector<InputEvent> events;
    events.swap(posted_);
    for (const InputEvent& e : events) {
        dispatch(e);
    }
}

void Engine::dispatch(const InputEvent& e) {
    using Kind = InputEvent::Kind;
    redrawAsked_ = true; // a handler may change what is shown
    switch (e.kind) {
        case Kind::TouchBegan:
            touchBegan(e.id, e.point);
            break;
        case Kind::TouchMoved:
            touchMoved(e.id, e.point);
            break;
        case Kind::TouchEnded:
            touchEnded(e.id, e.point);
            break;
        case Kind::TouchCancelled:
            touchCancelled(e.id, e.point);
            break;
        case Kind::KeyPressed:
            keyPressed(e.id);
            break;
        case Kind::KeyReleased:
            keyReleased(e.id);
            break;
        case Kind::Text:
            textTyped(static_cast<char32_t>(e.id));
            break;
        case Kind::Background:
            enterBackground();
            break;
        case Kind::Foreground:
            enterForeground();
            break;
    }
}

bool Engine::inputBlocked() const {
    return !running_ || isInTransition() || !animating_;
}

bool Engine::inOverlay(const Node* node) const {
    for (; node != nullptr; node = node->parent()) {
        if (node == overlay_.get()) {
            return true;
        }
    }
    return false;
}

bool Engine::hears(const EventListener& listener) const {
    if (!listener.isActive() || !animating_) {
        return false;
    }
    // Asked afresh for every listener: a handler may make the overlay modal,
    // and the scene's listeners after it then hear nothing more.
    return inOverlay(listener.owner()) || (!overlayModal_ && !inputBlocked());
}

void Engine::setOverlayModal(bool modal) {
    if (modal == overlayModal_) {
        return;
    }
    overlayModal_ = modal;
    redrawAsked_ = true;
    if (!modal) {
        return;
    }
    // A touch the scene held now ends there as cancelled; its end, when it
    // comes, finds no claim of the scene's and plays nothing.
    for (auto& [id, claim] : claimed_) {
        cancelSceneClaims(id, claim.listeners, claim.lastPoint);
    }
}

void Engine::cancelSceneClaims(int id, std::vector<ListenerHandle>& claimers, Vec2 point) {
    std::vector<ListenerHandle> scene;
    std::erase_if(claimers, [&](ListenerHandle h) {
        EventListener* l = listeners_.resolve(h);
        if (l != nullptr && inOverlay(l->owner())) {
            return false;
        }
        scene.push_back(h);
        return true;
    });
    Touch touch(id, point);
    for (ListenerHandle h : scene) {
        auto* tl = live<TouchListener>(h);
        if (tl != nullptr && tl->onTouchCancelled) {
            tl->onTouchCancelled(touch);
        }
    }
}

void Engine::dropSceneClaims() {
    // A new scene starts with no touch of the old one's; the overlay keeps its own.
    for (auto it = claimed_.begin(); it != claimed_.end();) {
        std::erase_if(it->second.listeners, [this](ListenerHandle h) {
            EventListener* l = listeners_.resolve(h);
            return l == nullptr || !inOverlay(l->owner());
        });
        it = it->second.listeners.empty() ? claimed_.erase(it) : std::next(it);
    }
}

void Engine::collectListeners(Node& node, std::vector<ListenerHandle>& out) {
    // Draw order: negative z children, the node, then the rest.
    const auto& kids = node.sortedChildren();
    std::size_t i = 0;
    for (; i < kids.size() && kids[i]->localZOrder() < 0; ++i) {
        collectListeners(*kids[i], out);
    }
    for (const auto& l : node.listeners()) {
        out.push_back(listeners_.handleOf(*l));
    }
    for (; i < kids.size(); ++i) {
        collectListeners(*kids[i], out);
    }
}

std::vector<ListenerHandle> Engine::frontToBackListeners() {
    // Handles, not pointers: a handler may destroy listeners later in the list.
    // The overlay is drawn last, so it comes first.
    std::vector<ListenerHandle> all;
    if (running_) {
        collectListeners(*running_, all);
    }
    collectListeners(*overlay_, all);
    std::reverse(all.begin(), all.end());
    return all;
}

template <class L>
L* Engine::live(ListenerHandle handle) const {
    return dynamic_cast<L*>(listeners_.resolve(handle));
}

void Engine::touchBegan(int id, Vec2 viewPoint) {
    if (!animating_) {
        return;
    }
    inputHeard_ = true;
    Touch touch(id, viewPoint);
    std::vector<ListenerHandle> claimers;
    for (ListenerHandle h : frontToBackListeners()) {
        auto* tl = live<TouchListener>(h);
        if (tl == nullptr || !hears(*tl) || !tl->onTouchBegan) {
            continue;
        }
        const bool swallows = tl->swallowTouches; // the handler may destroy the listener
        if (tl->onTouchBegan(touch)) {
            claimers.push_back(h);
            if (swallows) {
                break;
            }
        }
    }
    if (overlayModal_) {
        cancelSceneClaims(id, claimers, viewPoint); // a handler put a question up
    }
    if (claimers.empty()) {
        claimed_.erase(id);
    } else {
        claimed_[id] = Claim{std::move(claimers), viewPoint};
    }
}

void Engine::touchMoved(int id, Vec2 viewPoint) {
    auto it = claimed_.find(id);
    if (it == claimed_.end()) {
        return;
    }
    it->second.lastPoint = viewPoint;
    Touch touch(id, viewPoint);
    const auto claimers = it->second.listeners; // a handler may change the map
    for (ListenerHandle h : claimers) {
        auto* tl = live<TouchListener>(h);
        if (tl != nullptr && hears(*tl) && tl->onTouchMoved) {
            tl->onTouchMoved(touch);
        }
    }
}

void Engine::touchEnded(int id, Vec2 viewPoint) {
    inputHeard_ = true;
    if (releaseTouch(id, viewPoint, &TouchListener::onTouchEnded, true)) {
        aheadAskDue_ = true;
    }
}

// A cancel reaches every claimer, heard or not: each must let the touch go.
void Engine::touchCancelled(int id, Vec2 viewPoint) {
    releaseTouch(id, viewPoint, &TouchListener::onTouchCancelled, false);
}

bool Engine::releaseTouch(int id, Vec2 viewPoint, std::function<void(Touch&)> TouchListener::*callback,
                          bool onlyHearing) {
    auto it = claimed_.find(id);
    if (it == claimed_.end()) {
        return false;
    }
    const auto claimers = std::move(it->second.listeners);
    claimed_.erase(it);
    Touch touch(id, viewPoint);
    for (ListenerHandle h : claimers) {
        auto* tl = live<TouchListener>(h);
        if (tl != nullptr && (!onlyHearing || hears(*tl)) && tl->*callback) {
            (tl->*callback)(touch);
        }
    }
    return true;
}

void Engine::keyPressed(int keyCode) {
    if (!animating_) {
        return;
    }
    inputHeard_ = true;
    keysDown_[keyCode] = overlayModal_;
    for (ListenerHandle h : frontToBackListeners()) {
        auto* kl = live<KeyListener>(h);
        if (kl != nullptr && hears(*kl) && kl->onKeyPressed) {
            kl->onKeyPressed(keyCode);
        }
    }
}

void Engine::keyReleased(int keyCode) {
    if (!animating_) {
        return;
    }
    inputHeard_ = true;
    // A release goes where its press went: a question that opened between
    // the two never hears the end of a key it did not see go down.
    bool pressedWhileModal = overlayModal_;
    if (auto down = keysDown_.find(keyCode); down != keysDown_.end()) {
        pressedWhileModal = down->second;
        keysDown_.erase(down);
    }
    if (overlayModal_ && !pressedWhileModal) {
        return;
    }
    for (ListenerHandle h : frontToBackListeners()) {
        auto* kl = live<KeyListener>(h);
        if (kl == nullptr || !kl->onKeyReleased) {
            continue;
        }
        const bool sceneSkipped = pressedWhileModal && !inOverlay(kl->owner());
        if (!sceneSkipped && hears(*kl)) {
            kl->onKeyReleased(keyCode);
        }
    }
}

void Engine::textTyped(char32_t character) {
    if (!animating_) {
        return;
    }
    inputHeard_ = true;
    for (ListenerHandle h : frontToBackListeners()) {
        auto* kl = live<KeyListener>(h);
        if (kl != nullptr && hears(*kl) && kl->onText) {
            kl->onText(character);
        }
    }
}

void Engine::enterBackground() {
    if (Application* app = Application::instance()) {
        app->applicationDidEnterBackground();
    } else {
        stopAnimation();
    }
}

void Engine::enterForeground() {
    if (Application* app = Application::instance()) {
        app->applicationWillEnterForeground();
    } else {
        startAnimation();
    }
}

} // namespace eng
