// A monkey plays the game: taps, long presses, drags, touches that begin on
// one button and end on another, Back, leaving and coming back, in every
// scene, most of them aimed at the buttons the running layer shows. Between
// events the game's invariants must hold. The random player is seeded and
// the seed is printed, so any run can be played again:
//   DRESSUP_MONKEY_SEED=N DRESSUP_MONKEY_EVENTS=M build/bin/game_tests --gtest_filter='Monkey.*'
#include "robustness/robust_kit.hpp"
#include "support/game_session.hpp"
#include "support/jvm_support.hpp"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>

namespace robust {
namespace {

constexpr unsigned kDefaultSeed = 20261223;
constexpr long kDefaultEvents = 20000;

// Bounds no honest game state comes near: one studio is about seventy nodes,
// a fade holds two scenes, and the resource folder has about two hundred
// pictures. What grows without end crosses them.
constexpr std::size_t kMostNodes = 600;
constexpr std::size_t kMostSystems = 80;
constexpr std::size_t kMostTextures = 260;

long fromEnv(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? std::strtol(v, nullptr, 10) : fallback;
}

// What a player can see and touch on the running layer.
std::vector<const eng::Node*> targets(eng::Engine& e) {
    std::vector<const eng::Node*> out;
    if (auto* t = layerOf<HelloWorld>(e)) {
        out = {t->playButton, t->moreButton, t->rateButton, t->titleSprite, t->characterSprite};
    } else if (auto* c = layerOf<SelectCharacter>(e)) {
        out = {c->backButton,       c->nextButton,       c->prevButton,
               c->character1Sprite, c->character2Sprite, c->character3Sprite};
    } else if (auto* s = layerOf<DressUpScene>(e)) {
        out = {s->hairButton,     s->dressButton,   s->coatButton,  s->topBottomButton, s->capButton,
               s->necklaceButton, s->earringButton, s->bagButton,   s->bottomButton,    s->shoesButton,
               s->downButton,     s->upButton,      s->doneButton,  s->cameraButton,    s->shareButton,
               s->homeItem,       s->musicItem,     s->restartItem, s->hairLayer,       s->bodySprite};
    }
    const eng::Rect screen{0, 0, e.visibleSize().width, e.visibleSize().height};
    std::erase_if(out, [&](const eng::Node* n) {
        if (n == nullptr) {
            return true;
        }
        const eng::Rect r = worldRect(*n);
        return r.size.width <= 0 || r.size.height <= 0 || !r.intersects(screen);
    });
    return out;
}

// The game's invariants; the first one broken is returned as text.
std::string brokenInvariant(eng::Engine& e) {
    eng::Scene* running = e.runningScene();
    if (running == nullptr) {
        return "no running scene";
    }
    if (auto* fade = dynamic_cast<eng::FadeTransition*>(running)) {
        if (fade->inScene() == nullptr || dynamic_cast<eng::FadeTransition*>(fade->inScene()) != nullptr) {
            return "a fade without one scene to fade to";
        }
    } else if (running->children().size() != 1 ||
               (layerOf<HelloWorld>(e) == nullptr && layerOf<SelectCharacter>(e) == nullptr &&
                layerOf<DressUpScene>(e) == nullptr)) {
        return "the running scene does not hold exactly one game layer";
    }
    if (auto* s = layerOf<DressUpScene>(e)) {
        if (s->panelPage != 1 && s->panelPage != 2) {
            return "panelPage " + std::to_string(s->panelPage);
        }
        const struct {
            const char* name;
            int value, low, high;
        } counters[] = {{"hair", s->hairIndex, 1, 9},
                        {"dress", s->dressIndex, 1, 10},
                        {"bag", s->bagIndex, 1, 10},
                        {"cap", s->capIndex, 0, 11},
                        {"bottom", s->bottomIndex, 0, 9},
                        {"coat", s->coatIndex, 1, 9},
                        {"topBottom", s->topBottomIndex, 1, 9},
                        {"necklace", s->necklaceIndex, 1, 9},
                        {"earring", s->earringIndex, 1, 9},
                        {"shoes", s->shoesIndex, 1, 9}};
        for (const auto& c : counters) {
            if (c.value < c.low || c.value > c.high) {
                return std::string(c.name) + "Index " + std::to_string(c.value);
            }
        }
    }
    if (auto* c = layerOf<SelectCharacter>(e); c != nullptr && (c->carouselIndex < 0 || c->carouselIndex > 2)) {
        return "carouselIndex " + std::to_string(c->carouselIndex);
    }
    if (eng::Node::liveCount() > kMostNodes) {
        return std::to_string(eng::Node::liveCount()) + " live nodes";
    }
    if (eng::ParticleSystem::liveCount() > kMostSystems) {
        return std::to_string(eng::ParticleSystem::liveCount()) + " live particle systems";
    }
    if (eng::Texture::liveCount() > kMostTextures) {
        return std::to_string(eng::Texture::liveCount()) + " live textures";
    }
    return "";
}

class RandomPlayer {
public:
    enum Kind { Tap, TapAnywhere, LongPress, Drag, Across, Back, Away, Interrupted, Idle, kKinds };
    static constexpr const char* kNames[kKinds] = {"tap",  "tap anywhere",  "long press",  "drag", "across",
                                                   "back", "away and back", "interrupted", "idle"};

    RandomPlayer(Player& p, unsigned seed) : p_(p), rng_(seed) {}

    // One event, then a few frames.
    Kind play() {
        const Kind k = pick();
        ++done_[k];
        switch (k) {
            case Tap:
                p_.tap(aim());
                break;
            case TapAnywhere:
                p_.tap(anywhere());
                break;
            case LongPress: {
                const eng::Vec2 at = aim();
                p_.down(at);
                p_.frames(between(20, 90));
                p_.up(at);
                break;
            }
            case Drag: {
                p_.down(aim());
                for (int i = between(2, 8); i > 0; --i) {
                    p_.move(coin(0.5) ? aim() : anywhere());
                }
                p_.up(coin(0.5) ? aim() : anywhere());
                break;
            }
            case Across:
                p_.down(aim());
                p_.frames(between(1, 10));
                p_.up(aim());
                break;
            case Back:
                p_.back();
                break;
            case Away:
                away();
                break;
            case Interrupted:
                p_.down(aim());
                away();
                p_.up(aim());
                break;
            case Idle:
                p_.frames(between(10, 120));
                break;
            case kKinds:
                break;
        }
        p_.frames(between(1, 6));
        return k;
    }

    long count(Kind k) const { return done_[k]; }

private:
    Kind pick() {
        // Weights: mostly touches on buttons, now and then everything else.
        static constexpr int kWeights[kKinds] = {36, 8, 6, 8, 10, 8, 3, 2, 6};
        std::discrete_distribution<int> d(std::begin(kWeights), std::end(kWeights));
        return static_cast<Kind>(d(rng_));
    }
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool coin(double p) { return std::bernoulli_distribution(p)(rng_); }

    // A point inside something the running layer shows, else anywhere.
    eng::Vec2 aim() {
        const auto t = targets(p_.engine());
        if (t.empty()) {
            return anywhere();
        }
        const eng::Rect r = worldRect(*t[static_cast<std::size_t>(between(0, static_cast<int>(t.size()) - 1))]);
        std::uniform_real_distribution<float> u(0.05f, 0.95f);
        return p_.viewOf(eng::Vec2{r.origin.x + r.size.width * u(rng_), r.origin.y + r.size.height * u(rng_)});
    }
    eng::Vec2 anywhere() {
        // A little beyond the frame too: fingers slide off the edge.
        const eng::Size f = p_.engine().view()->frameSize();
        std::uniform_real_distribution<float> x(-10.f, f.width + 10.f), y(-10.f, f.height + 10.f);
        return {x(rng_), y(rng_)};
    }
    void away() {
        p_.engine().enterBackground();
        p_.frames(between(1, 30)); // nothing runs while away
        if (coin(0.5)) {
            p_.engine().touchBegan(7, anywhere());
            p_.engine().keyReleased(eng::KeyCode::Back);
        }
        p_.engine().enterForeground();
    }

    Player& p_;
    std::mt19937 rng_;
    long done_[kKinds] = {};
};

using Monkey = gametest::GameSession;

TEST_F(Monkey, TwentyThousandEventsKeepEveryInvariant) {
    const auto seed = static_cast<unsigned>(fromEnv("DRESSUP_MONKEY_SEED", kDefaultSeed));
    const long events = fromEnv("DRESSUP_MONKEY_EVENTS", kDefaultEvents);
    std::printf("monkey: seed %u, %ld events\n", seed, events);
    RecordProperty("seed", static_cast<int>(seed));

    // Half the pixels of a 3:4 tablet each way: the same layout, and every
    // 300th frame drawn for a quarter of the cost.
    testkit::HeadlessEngine h(384, 512);
    Player p(h, static_cast<int>(fromEnv("DRESSUP_MONKEY_DRAW_EVERY", 300)));
    GameApp app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    p.frames(2);
    h->textures().purgeUnused();
    const Live baseline = live();

    RandomPlayer monkey(p, seed);
    std::set<std::string> scenesSeen;
    const eng::Node* lastLayer = nullptr;
    long sceneChanges = 0, hostCalls = 0;
    for (long i = 0; i < events; ++i) {
        const RandomPlayer::Kind k = monkey.play();
        const std::string broken = brokenInvariant(h.engine());
        ASSERT_EQ(broken, "") << "after event " << i << " (" << RandomPlayer::kNames[k] << "), seed " << seed;
        const eng::Node* layer = nullptr;
        if (auto* t = layerOf<HelloWorld>(h.engine())) {
            scenesSeen.insert("title");
            layer = t;
        } else if (auto* c = layerOf<SelectCharacter>(h.engine())) {
            scenesSeen.insert("carousel");
            layer = c;
        } else if (auto* s = layerOf<DressUpScene>(h.engine())) {
            scenesSeen.insert("studio");
            layer = s;
        }
        if (layer != nullptr && layer != lastLayer) {
            sceneChanges += lastLayer != nullptr ? 1 : 0;
            lastLayer = layer;
        }
        if (i % 1000 == 999 || i + 1 == events) { // what the test itself records must not grow either
            hostCalls += static_cast<long>(jvmtest::calls().size());
            h.clearRecords();
            jvmtest::reset();
        }
    }
    std::string summary;
    for (int k = 0; k < RandomPlayer::kKinds; ++k) {
        summary += std::string(" ") + RandomPlayer::kNames[k] + " " +
                   std::to_string(monkey.count(static_cast<RandomPlayer::Kind>(k)));
    }
    std::printf("monkey: %ld events in %llu frames (%.0f s of play), %ld scene changes, %ld host calls:%s\n", events,
                h->frameCount(), static_cast<double>(h->frameCount()) / 60.0, sceneChanges, hostCalls, summary.c_str());
    EXPECT_EQ(scenesSeen.size(), 3u) << "the monkey did not reach every scene";

    // Played out and back on a fresh title, everything made is gone again.
    h->enterForeground();
    p.settle();
    p.waitForEffects();
    h->replaceScene(HelloWorld::createScene());
    p.frames(1);
    h->textures().purgeUnused();
    EXPECT_EQ(live(), baseline);
}

} // namespace
} // namespace robust
