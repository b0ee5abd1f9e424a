/*
 * Keeps a tree of nodes, advances and draws it frame by frame, and builds scenes step by step. A
 * parent owns its children, while the pointers back to parents and walks own nothing. advance runs
 * due calls, actions and update from the top down, and a Walk marked on the root collects removals
 * until the pass is over. visit takes the same tree with accumulated transform and opacity and
 * draws children in z order around their parent. A scene queues build steps, which buildStep runs
 * singly and finishBuild drains; buildLayerInSteps fills that queue with picture loading first and
 * the layer's parts after it.
 */
#include "engine/node.hpp"
#include "engine/action.hpp"
#include "engine/context.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/renderer.hpp"
#include "engine/texture.hpp"

#include <algorithm>
#include <cassert>

namespace eng {
namespace {
std::size_t g_liveNodes = 0;
} // namespace

// One walk over one or more trees: nodes removed meanwhile wait here, and
// go (last asked, first gone) when the walk is over.
struct Node::Walk {
    std::vector<Node*> pending;

    // Destroying one node can take others off the list through ~Node, so each round looks at the
    // end of the list afresh instead of holding an iterator.
    void sweep() {
        while (!pending.empty()) {
            Node* n = pending.back();
            pending.pop_back();
            n->removalPending_ = false;
            n->pendingIn_ = nullptr;
            if (n->parent_ != nullptr) {
                n->parent_->detachChild(n);
            }
        }
    }
};

Node::Node() {
    ++g_liveNodes;
}

Node::~Node() {
    // Children go first (they may still look at their parent while dying).
    children_.clear();
    // A node waiting for removal can die earlier together with its parent. It must leave the list
    // then, or sweep would follow a dangling pointer.
    if (removalPending_ && pendingIn_ != nullptr) {
        std::erase(pendingIn_->pending, this);
    }
    --g_liveNodes;
}

std::size_t Node::liveCount() {
    return g_liveNodes;
}

std::weak_ptr<const void> Node::lifetime() const {
    // The token is made on first request and owned by the node, so the weak pointers handed out
    // expire when the node is destroyed.
    if (!lifetime_) {
        lifetime_ = std::make_shared<const char>('\0');
    }
    return lifetime_;
}

Node* Node::addChild(std::unique_ptr<Node> child, int zOrder) {
    assert(child && "addChild needs a node");
    assert(child->parent_ == nullptr && "the node already has a parent");
    Node* raw = child.get();
    raw->parent_ = this;
    raw->zOrder_ = zOrder;
    // The arrival number breaks ties between children of equal z order, so later ones are drawn on
    // top.
    raw->orderOfArrival_ = ++arrivals_;
    children_.push_back(std::move(child));
    sortDirty_ = true;
    return raw;
}

void Node::detachChild(Node* child) {
    auto it = std::find_if(children_.begin(), children_.end(), [child](const auto& c) { return c.get() == child; });
    if (it == children_.end()) {
        return;
    }
    // The child is taken out of the list before it is destroyed, so code run by its destructor
    // finds children_ already without it and no parent to go back to.
    std::unique_ptr<Node> doomed = std::move(*it);
    children_.erase(it);
    sortDirty_ = true;
    doomed->parent_ = nullptr;
    // `doomed` dies here, with its subtree.
}

void Node::removeFromParent() {
    if (parent_ == nullptr || removalPending_) {
        return;
    }
    // During a walk the node is only queued, because destroying it now could free an object whose
    // method is still running and shift the children_ being iterated. The flag also makes a second
    // request a no-op.
    if (Walk* walk = walkOf()) {
        removalPending_ = true;
        pendingIn_ = walk;
        walk->pending.push_back(this);
        return;
    }
    parent_->detachChild(this);
}

// Only the roots of a walk carry walk_, so a node deeper down finds it by climbing through its
// parents.
Node::Walk* Node::walkOf() const {
    for (const Node* n = this; n != nullptr; n = n->parent_) {
        if (n->walk_ != nullptr) {
            return n->walk_;
        }
    }
    return nullptr;
}

Node* Node::childByTag(int tag) const {
    for (const auto& c : children_) {
        if (c->tag_ == tag) {
            return c.get();
        }
    }
    return nullptr;
}

std::size_t Node::subtreeSize() const {
    std::size_t n = 1;
    for (const auto& c : children_) {
        n += c->subtreeSize();
    }
    return n;
}

void Node::setPosition(Vec2 p) {
    position_ = p;
    transformDirty_ = true;
}
void Node::setScaleX(float s) {
    scaleX_ = s;
    transformDirty_ = true;
}
void Node::setScaleY(float s) {
    scaleY_ = s;
    transformDirty_ = true;
}
void Node::setScale(float s) {
    setScale(s, s);
}
void Node::setScale(float sx, float sy) {
    scaleX_ = sx;
    scaleY_ = sy;
    transformDirty_ = true;
}
void Node::setAnchorPoint(Vec2 a) {
    anchor_ = a;
    transformDirty_ = true;
}
void Node::setContentSize(Size s) {
    contentSize_ = s;
    transformDirty_ = true;
}
void Node::setLocalZOrder(int z) {
    zOrder_ = z;
    if (parent_ != nullptr) {
        // The order is cached in the parent, so the parent's list is what becomes outdated.
        parent_->sortDirty_ = true;
    }
}

const Transform& Node::nodeToParentTransform() const {
    if (transformDirty_) {
        // The anchor is the point of the content that lands on position_. With size 100 x 50,
        // anchor (0.5, 0.5), scale 2 and position (200, 100), the offset is 200 - 2 * 50 = 100 and
        // 100 - 2 * 25 = 50, so the centre (50, 25) maps back to (200, 100).
        const float ax = anchor_.x * contentSize_.width;
        const float ay = anchor_.y * contentSize_.height;
        toParent_ = Transform{scaleX_, scaleY_, position_.x - scaleX_ * ax, position_.y - scaleY_ * ay};
        transformDirty_ = false;
    }
    return toParent_;
}

Transform Node::nodeToWorldTransform() const {
    Transform t = nodeToParentTransform();
    for (const Node* p = parent_; p != nullptr; p = p->parent_) {
        // The parent goes on the left: a point passes through the child's transform first, then
        // through each ancestor's.
        t = p->nodeToParentTransform() * t;
    }
    return t;
}

Vec2 Node::convertToNodeSpace(Vec2 worldPoint) const {
    return nodeToWorldTransform().inverse().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(Vec2 nodePoint) const {
    return nodeToWorldTransform().apply(nodePoint);
}

Rect Node::boundingBox() const {
    return nodeToParentTransform().applyRect(Rect{0, 0, contentSize_.width, contentSize_.height});
}

Action* Node::runAction(std::unique_ptr<Action> action) {
    assert(action && "runAction needs an action");
    Action* raw = action.get();
    // The action is started before it joins the list; its first step comes with a later pass over
    // actions_.
    raw->start(this);
    actions_.push_back(std::move(action));
    return raw;
}

void Node::stopAllActions() {
    actions_.clear();
}

std::size_t Node::runningActionCount() const {
    return actions_.size();
}

void Node::scheduleOnce(std::function<void(float)> fn, float delay) {
    // A delay of 0 does not call fn here: it fires the next time advanceTree looks through the
    // list, once, with the elapsed time as its argument.
    scheduled_.push_back(Scheduled{std::move(fn), delay, 0.0});
}

void Node::unscheduleAll() {
    scheduled_.clear();
}

TouchListener* Node::addTouchListener(std::unique_ptr<TouchListener> listener) {
    TouchListener* raw = listener.get();
    // The listener asks its owner whether listeners are paused, and without an owner it counts as
    // inactive.
    raw->owner_ = this;
    listeners_.push_back(std::move(listener));
    return raw;
}

KeyListener* Node::addKeyListener(std::unique_ptr<KeyListener> listener) {
    KeyListener* raw = listener.get();
    raw->owner_ = this;
    listeners_.push_back(std::move(listener));
    return raw;
}

void Node::update(float) {}

void Node::draw(Renderer&, const Transform&, std::uint8_t) {}

void Node::advance(float dt) {
    advanceTrees({this}, dt);
}

void Node::advanceTrees(std::initializer_list<Node*> roots, float dt) {
    // A subtree advanced from inside its own tree's walk stays in that walk.
    Walk walk;
    std::vector<Node*> rooted;
    for (Node* root : roots) {
        // A root already inside a walk gets no mark of its own, so its removals wait for the outer
        // walk, which may still be iterating over it.
        if (root != nullptr && root->walkOf() == nullptr) {
            root->walk_ = &walk;
            rooted.push_back(root);
        }
    }
    for (Node* root : roots) {
        if (root != nullptr) {
            root->advanceTree(dt);
        }
    }
    // The marks go before the sweep, so a removal requested by a dying node takes effect at once
    // instead of being queued. They also must not outlast walk, which is a local.
    for (Node* root : rooted) {
        root->walk_ = nullptr;
    }
    walk.sweep();
}

void Node::advanceTree(float dt) {
    // Scheduled calls: a call may schedule another, so walk by index and
    // remove the fired ones afterwards.
    if (!scheduled_.empty()) {
        // Due calls are moved out of scheduled_ before any runs, so a call may schedule or clear
        // without disturbing this loop. Clearing from one of them does not stop the others already
        // due.
        std::vector<std::pair<std::function<void(float)>, float>> due;
        for (auto it = scheduled_.begin(); it != scheduled_.end();) {
            it->elapsed += dt;
            // A small tolerance so that 60 frames of 1/60 s make one second.
            if (it->elapsed + 1e-6 >= it->delay) {
                due.emplace_back(std::move(it->fn), static_cast<float>(it->elapsed));
                it = scheduled_.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& [fn, elapsed] : due) {
            fn(elapsed);
        }
    }
    // Actions side by side; new ones started meanwhile join next frame.
    const std::size_t actionCount = actions_.size();
    for (std::size_t i = 0; i < actionCount && i < actions_.size(); ++i) {
        actions_[i]->step(dt);
    }
    // Finished actions leave before update runs, so runningActionCount no longer includes them
    // there.
    std::erase_if(actions_, [](const std::unique_ptr<Action>& a) { return a->isDone(); });

    update(dt);

    // The size is read each round and access is by index, since addChild may reallocate the list.
    // A child appended during this loop is therefore advanced in the same frame, unlike a new
    // action.
    for (std::size_t i = 0; i < children_.size(); ++i) {
        Node* c = children_[i].get();
        if (!c->removalPending_) {
            c->advanceTree(dt);
        }
    }
}

// Returns the cached list itself, not a copy: a later call after a change rebuilds it in place,
// which invalidates iterators into it.
const std::vector<Node*>& Node::sortedChildren() const {
    if (sortDirty_ || sorted_.size() != children_.size()) {
        sorted_.clear();
        sorted_.reserve(children_.size());
        for (const auto& c : children_) {
            sorted_.push_back(c.get());
        }
        std::stable_sort(sorted_.begin(), sorted_.end(), [](const Node* a, const Node* b) {
            if (a->zOrder_ != b->zOrder_) {
                return a->zOrder_ < b->zOrder_;
            }
            return a->orderOfArrival_ < b->orderOfArrival_;
        });
        sortDirty_ = false;
    }
    return sorted_;
}

void Node::visit(Renderer& renderer, const Transform& parentWorld, std::uint8_t parentOpacity) {
    if (!visible_) {
        return;
    }
    const Transform world = parentWorld * nodeToParentTransform();
    // Multiplies two opacities on the 0 to 255 scale and rounds to nearest: 128 under 127 gives
    // (16256 + 127) / 255 = 64, where plain division gives 63. 255 under 255 stays 255.
    const auto opacity = static_cast<std::uint8_t>((static_cast<unsigned>(opacity_) * parentOpacity + 127) / 255);
    const auto& kids = sortedChildren();
    std::size_t i = 0;
    // The list is sorted, so children with negative z order come first; they are drawn behind this
    // node's own content and the rest in front of it.
    for (; i < kids.size() && kids[i]->zOrder_ < 0; ++i) {
        kids[i]->visit(renderer, world, opacity);
    }
    draw(renderer, world, opacity);
    for (; i < kids.size(); ++i) {
        kids[i]->visit(renderer, world, opacity);
    }
}

Scene::Scene() {
    setAnchorPoint({0.f, 0.f});
}

void Scene::addBuildStep(std::function<Step(bool now)> step) {
    if (step) {
        buildSteps_.push_back(std::move(step));
    }
}

// Runs at most one step and returns true when none is left. Again keeps the index, so the same
// step runs on the next call.
bool Scene::runBuildStep(bool now) {
    if (nextStep_ >= buildSteps_.size()) {
        return true;
    }
    // The step may queue more: it runs from a copy, the list may grow.
    const std::function<Step(bool)> step = buildSteps_[nextStep_];
    Step done = step(now);
    if (now && done == Step::Again) {
        done = Step::Done; // nothing waits in a build done at once
    }
    switch (done) {
        case Step::Again:
            break;
        case Step::Done:
            ++nextStep_;
            break;
        case Step::Stop:
            // The size is read after the step has run, so steps it has just queued are dropped as
            // well.
            nextStep_ = buildSteps_.size();
            break;
    }
    if (nextStep_ >= buildSteps_.size()) {
        // Clearing frees what the steps captured, and the index returns to 0 so that a new build
        // can be queued.
        buildSteps_.clear();
        nextStep_ = 0;
        return true;
    }
    return false;
}

bool Scene::buildStep() {
    return runBuildStep(false);
}

void Scene::finishBuild() {
    // With now set a step cannot ask to be repeated, so each round moves on to the next step or
    // ends the build.
    while (!runBuildStep(true)) {
    }
}

std::unique_ptr<Scene> Scene::create() {
    return std::make_unique<Scene>();
}

Layer::Layer() {
    setAnchorPoint({0.f, 0.f});
}

bool Layer::init() {
    return true;
}

PictureNeeds Layer::pictureNeeds() const {
    return {};
}

TapNeeds Layer::tapNeeds() const {
    return {};
}

int Layer::buildParts() const {
    return 1;
}

bool Layer::initPart(int part) {
    // By default part 0 runs init and any other part succeeds without doing anything, so a layer
    // that overrides only init is built in one part.
    return part != 0 || init();
}

// Builds the layer in one call: pictures are requested first, then the parts run in order up to
// the first failure. On failure it returns false without the request for pictures ahead.
bool buildLayer(const Context& context, Layer& layer) {
    if (context.textures != nullptr) {
        context.textures->need(layer.pictureNeeds());
    }
    for (int part = 0; part < layer.buildParts(); ++part) {
        if (!layer.initPart(part)) {
            return false;
        }
    }
    if (context.textures != nullptr) {
        context.textures->needAhead(layer.pictureNeeds());
    }
    return true;
}

namespace {
// About two seconds of frames: a decoder that never answers cannot hold a
// scene change for longer; the build then decodes what is missing itself.
constexpr int kPictureWaitFrames = 120;

// The pictures a build in steps waits for, held from the frame each is a
// texture until the build ends: nothing trims them before their sprites take them.
struct PictureWait {
    std::vector<std::string> missing;
    std::vector<TexturePtr> held;
    int frames = 0;

    // Takes what is cached now; true once nothing more is to come.
    bool take(TextureCache& textures) {
        // A name leaves the list either because its texture is now held or because the cache
        // reports it settled without one; the others stay for the next call.
        std::erase_if(missing, [&](const std::string& name) {
            if (textures.contains(name)) {
                held.push_back(textures.get(name));
                return true;
            }
            return textures.isSettled(name);
        });
        return missing.empty();
    }
};
} // namespace

void buildLayerInSteps(const Context& context, Scene& scene, std::unique_ptr<Layer> layer) {
    if (!layer) {
        return;
    }
    // The layer joins the scene before any part is built, and the steps keep only this raw pointer
    // to it.
    Layer* built = scene.add(std::move(layer));
    auto wait = std::make_shared<PictureWait>();
    // The cache as it is when each step runs: the context follows the view.
    const Context* services = &context;
    scene.addBuildStep([built, wait, services](bool) {
        if (TextureCache* textures = services->textures) {
            const PictureNeeds needs = built->pictureNeeds();
            textures->need(needs); // where the decoder can wait, they are all here after it
            textures->prefetch(needs.shown, PictureNeed::Now);
            wait->missing = needs.shown;
            // Pictures already cached are held from this step on, so the wait concerns only the
            // remaining ones.
            wait->take(*textures);
        }
        return Scene::Step::Done;
    });
    scene.addBuildStep([wait, services](bool now) {
        TextureCache* textures = services->textures;
        // take is evaluated before now, so even a build done at once holds the pictures that are
        // already cached.
        if (textures == nullptr || wait->take(*textures) || now) {
            return Scene::Step::Done;
        }
        textures->uploadPrefetched();
        // The second look counts what the upload has just put in the cache, which saves waiting
        // for another step.
        if (wait->take(*textures)) {
            return Scene::Step::Done;
        }
        // The first 119 fruitless tries return Again; the 120th logs and lets the build go on.
        if (++wait->frames >= kPictureWaitFrames) {
            log("scene: %zu pictures still not decoded after %d frames (the first '%s'); the build decodes them",
                wait->missing.size(), kPictureWaitFrames, wait->missing.front().c_str());
            return Scene::Step::Done;
        }
        return Scene::Step::Again;
    });
    // The number of parts is read once here, before any of them has run, while buildLayer asks
    // again after each part.
    for (int part = 0; part < built->buildParts(); ++part) {
        scene.addBuildStep([built, part](bool) {
            if (built->initPart(part)) {
                return Scene::Step::Done;
            }
            built->removeFromParent(); // as a scene whose layer failed its build
            // Stop has to follow the removal: the remaining steps still point to the layer, which
            // may already be destroyed. Ending the build also drops the held pictures along with
            // the steps.
            return Scene::Step::Stop;
        });
    }
    scene.addBuildStep([built, wait, services](bool) {
        if (TextureCache* textures = services->textures) {
            textures->needAhead(built->pictureNeeds());
        }
        wait->held.clear(); // the sprites hold what they show
        return Scene::Step::Done;
    });
}

bool Layer::onTouchBegan(Touch&) {
    // A layer does not claim a touch unless it overrides this.
    return false;
}
void Layer::onTouchMoved(Touch&) {}
void Layer::onTouchEnded(Touch&) {}
void Layer::onKeyReleased(int) {}

} // namespace eng
