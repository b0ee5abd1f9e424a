// The scene graph: nodes own their children, actions, scheduled calls and
// input listeners; everything a node started goes when the node goes.
// Where nodes come in the frame (advance, removals, visit) is written down
// once, with Engine::frame.
#pragma once

#include "engine/geometry.hpp"
#include "engine/picture_needs.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Action;
struct Context;
class Renderer;
class TouchListener;
class KeyListener;
class EventListener;
class Touch;

class Node {
public:
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // --- tree -------------------------------------------------------------
    // Adds a child (taking ownership) and returns it. Equal z-orders draw in
    // the order they were added.
    Node* addChild(std::unique_ptr<Node> child, int zOrder = 0);
    template <class T>
    T* add(std::unique_ptr<T> child, int zOrder = 0) {
        T* raw = child.get();
        addChild(std::unique_ptr<Node>(std::move(child)), zOrder);
        return raw;
    }
    // Removes this node from its parent and destroys it. Safe at any time:
    // while its tree is being walked the removal waits for the end of the walk.
    void removeFromParent();
    Node* parent() const { return parent_; }
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    Node* childByTag(int tag) const;
    // Nodes in this subtree, this one included.
    std::size_t subtreeSize() const;

    // --- properties ---------------------------------------------------------
    void setPosition(Vec2 p);
    void setPosition(float x, float y) { setPosition(Vec2{x, y}); }
    Vec2 position() const { return position_; }
    void setScaleX(float s);
    void setScaleY(float s);
    void setScale(float s); // both axes
    void setScale(float sx, float sy);
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    // Anchor as a fraction of the content size; (0.5, 0.5), the centre, by default.
    void setAnchorPoint(Vec2 a);
    Vec2 anchorPoint() const { return anchor_; }
    void setContentSize(Size s);
    Size contentSize() const { return contentSize_; }
    void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    void setOpacity(std::uint8_t o) { opacity_ = o; }
    std::uint8_t opacity() const { return opacity_; }
    void setTag(int t) { tag_ = t; }
    int tag() const { return tag_; }
    void setLocalZOrder(int z);
    int localZOrder() const { return zOrder_; }

    // --- geometry -------------------------------------------------------------
    // Node space to parent space (cached; every setter marks it dirty).
    const Transform& nodeToParentTransform() const;
    Transform nodeToWorldTransform() const;
    Vec2 convertToNodeSpace(Vec2 worldPoint) const;
    Vec2 convertToWorldSpace(Vec2 nodePoint) const;
    // The content rectangle in the parent's space (position, size, scale).
    Rect boundingBox() const;

    // --- actions and scheduled calls ------------------------------------------
    Action* runAction(std::unique_ptr<Action> action);
    void stopAllActions();
    std::size_t runningActionCount() const;
    // Runs fn once, `delay` seconds of frame time from now; fn gets the time
    // that actually elapsed.
    void scheduleOnce(std::function<void(float)> fn, float delay);
    void unscheduleAll();
    std::size_t scheduledCount() const { return scheduled_.size(); }

    // --- input ------------------------------------------------------------------
    // Listeners live as long as this node and are dispatched by scene-graph
    // priority: front-most node first.
    TouchListener* addTouchListener(std::unique_ptr<TouchListener> listener);
    KeyListener* addKeyListener(std::unique_ptr<KeyListener> listener);
    // Pauses or resumes the listeners registered for this node itself
    // (not those of its children).
    void pauseListeners() { listenersPaused_ = true; }
    void resumeListeners() { listenersPaused_ = false; }
    bool listenersPaused() const { return listenersPaused_; }
    const std::vector<std::unique_ptr<EventListener>>& listeners() const { return listeners_; }

    // --- frame ------------------------------------------------------------------
    // Per-frame hook for nodes that simulate something (particles).
    virtual void update(float dt);
    // Draws this node only; `world` maps node space to design space.
    virtual void draw(Renderer& renderer, const Transform& world, std::uint8_t opacity);

    // Advances scheduled calls, actions and update() over this subtree (a
    // walk); the removals asked for meanwhile are done when it returns.
    void advance(float dt);
    // Walks several trees as one: removals asked for in any of them wait
    // until all are walked (both scenes of a fade).
    static void advanceTrees(std::initializer_list<Node*> roots, float dt);
    // Draws this subtree in z-order (negative z before this node, the rest after).
    void visit(Renderer& renderer, const Transform& parentWorld, std::uint8_t parentOpacity);
    // Children sorted by (z-order, insertion order); sorted lazily.
    const std::vector<Node*>& sortedChildren() const;

    // Nodes alive in the process (for leak checks and invariants).
    static std::size_t liveCount();

    // A token that expires when this node is destroyed (see NodeHandle).
    std::weak_ptr<const void> lifetime() const;

protected:
    // Culling hint: a node that draws nothing outside this rectangle
    // (node space) can be skipped when it is off the target.
    virtual bool drawsContent() const { return false; }

private:
    friend class Engine;
    struct Walk; // the removals one walk deferred (node.cpp)
    void detachChild(Node* child);
    void advanceTree(float dt);
    Walk* walkOf() const; // the walk this node's tree is in, if any

    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    mutable std::vector<Node*> sorted_;
    mutable bool sortDirty_ = false;
    unsigned long long orderOfArrival_ = 0;
    unsigned long long arrivals_ = 0; // children added so far

    Vec2 position_;
    float scaleX_ = 1.f;
    float scaleY_ = 1.f;
    Vec2 anchor_{0.5f, 0.5f};
    Size contentSize_;
    bool visible_ = true;
    std::uint8_t opacity_ = 255;
    int tag_ = -1;
    int zOrder_ = 0;
    mutable Transform toParent_;
    mutable bool transformDirty_ = true;
    bool removalPending_ = false;
    Walk* pendingIn_ = nullptr;                    // while removalPending_
    Walk* walk_ = nullptr;                         // set on the root of a walk while it runs
    mutable std::shared_ptr<const char> lifetime_; // made on first use

    std::vector<std::unique_ptr<Action>> actions_;
    struct Scheduled {
        std::function<void(float)> fn;
        float delay;
        double elapsed;
    };
    std::vector<Scheduled> scheduled_;
    std::vector<std::unique_ptr<EventListener>> listeners_;
    bool listenersPaused_ = false;
};

// A non-owning pointer to a node that knows when the node is gone: it reads
// as null once its node was destroyed (removed by its parent, by itself, or
// with its tree), and never touches the freed node.
template <class T>
class NodeHandle {
public:
    NodeHandle() = default;
    NodeHandle(std::nullptr_t) {}
    NodeHandle(T* node) : node_(node) {
        if (node != nullptr) {
            alive_ = node->lifetime();
        }
    }
    T* get() const { return alive_.expired() ? nullptr : node_; }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }

private:
    T* node_ = nullptr;
    std::weak_ptr<const void> alive_;
};

// A scene: the root of a tree that the engine runs. The engine that takes it
// gives it the design size and its services.
class Scene : public Node {
public:
    Scene();
    static std::unique_ptr<Scene> create();
    // The services of the engine running (or about to run) this scene; null before.
    const Context* context() const { return context_; }

    // A build spread over frames: steps queued here run in order, one a
    // frame, in the engine that is about to show the scene (the fade waits
    // at black for them); a scene shown at once is built whole first.
    // Each step says what it did: Again, run it again next frame (it waits
    // for something, but gives up at once when `now`); Done, go on to the
    // next; Stop, the build failed and ends here (the scene stays as it is).
    enum class Step { Again, Done, Stop };
    void addBuildStep(std::function<Step(bool now)> step);
    bool isWhole() const { return buildSteps_.empty(); }
    // The next step; true once the scene is whole.
    bool buildStep();
    // Every step left, at once.
    void finishBuild();

private:
    friend class Engine;
    bool runBuildStep(bool now);
    const Context* context_ = nullptr;
    std::vector<std::function<Step(bool now)>> buildSteps_; // in order; the first runs next
    std::size_t nextStep_ = 0;
};

// A full-screen node that scenes use as their one layer; its anchor is its
// lower-left corner, at the origin. Whoever makes it gives it its size
// (the game's scene kit: the design size).
class Layer : public Node {
public:
    Layer();
    // The build. Subclasses run the base set-up (Layer::init) first.
    virtual bool init();
    // The build in parts, each a frame's worth where the build is spread
    // over frames (buildLayerInSteps), parts 0 to buildParts() - 1 in order;
    // the first runs the base set-up. One part by default: init().
    virtual int buildParts() const;
    virtual bool initPart(int part);
    // The pictures this layer shows and those likely next (none by default);
    // the engine reads them around the build and after touches.
    virtual PictureNeeds pictureNeeds() const;
    // The sounds and sparkles its taps start (none by default).
    virtual TapNeeds tapNeeds() const;
    // Handlers that a layer's listeners are usually bound to.
    virtual bool onTouchBegan(Touch& touch);
    virtual void onTouchMoved(Touch& touch);
    virtual void onTouchEnded(Touch& touch);
    virtual void onKeyReleased(int keyCode);
};

// Builds a layer: asks the texture cache for the pictures the layer
// declares, then runs its init(). What the layer's init() returned.
bool buildLayer(const Context& context, Layer& layer);

// The same build queued on `scene` a step a frame (Scene::addBuildStep), the
// layer added to it at once: its pictures asked for, then waited for in the
// frames while they are decoded elsewhere and made textures a few a frame
// (held by the build until its sprites take them), then its parts. A part
// that fails takes the layer out of the scene. `context` outlives the steps
// (the engine's own).
void buildLayerInSteps(const Context& context, Scene& scene, std::unique_ptr<Layer> layer);

} // namespace eng
