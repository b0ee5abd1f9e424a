// What the robustness tests share: a resource folder that mirrors the game's
// and can have one file broken, a player that drives the real game through
// the engine's input in simulated time, the whole playthrough, and the live
// object counts that must come back once the effects are over.
#pragma once

#include "app/GameApp.hpp"
#include "app/globals.hpp"
#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "engine/menu.hpp"
#include "engine/particles.hpp"
#include "engine/sprite.hpp"
#include "engine/texture.hpp"
#include "scenes/dressup/DressUpScene.hpp"
#include "scenes/selection/SelectCharacter.hpp"
#include "scenes/title/HelloWorld.hpp"
#include "support/headless.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace robust {

namespace fs = std::filesystem;

// --- live objects --------------------------------------------------------------------

struct Live {
    std::size_t nodes = 0, systems = 0, textures = 0;
    bool operator==(const Live&) const = default;
};

inline Live live() {
    return {eng::Node::liveCount(), eng::ParticleSystem::liveCount(), eng::Texture::liveCount()};
}

inline std::ostream& operator<<(std::ostream& os, const Live& l) {
    return os << "{nodes " << l.nodes << ", systems " << l.systems << ", textures " << l.textures << "}";
}

// Resident memory of this process in kB (0 when /proc is not there).
inline long residentKb() {
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            in >> kb;
            return kb;
        }
        in.ignore(1 << 12, '\n');
    }
    return 0;
}

// --- a resource folder with one file broken -------------------------------------------

inline std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every real resource linked into a fresh folder; a file that is broken is
// replaced by a real file (or removed), never the original.
class ResourceFolder {
public:
    ResourceFolder() {
        for (const auto& e : fs::directory_iterator(DRESSUP_RESOURCES)) {
            fs::create_symlink(e.path(), fs::path(dir_.path()) / e.path().filename());
        }
    }
    const std::string& path() const { return dir_.path(); }
    static std::string original(const std::string& name) { return readFile(fs::path(DRESSUP_RESOURCES) / name); }

    void write(const std::string& name, const std::string& bytes) const {
        remove(name);
        std::ofstream(fs::path(dir_.path()) / name, std::ios::binary) << bytes;
    }
    void remove(const std::string& name) const {
        std::error_code ec;
        fs::remove(fs::path(dir_.path()) / name, ec);
    }

private:
    testkit::TempDir dir_;
};

// --- the player ------------------------------------------------------------------------

// The game layer of the running scene; null while a fade runs.
template <class L>
L* layerOf(eng::Engine& engine) {
    eng::Scene* scene = engine.runningScene();
    if (scene == nullptr || engine.isInTransition() || scene->children().empty()) {
        return nullptr;
    }
    return dynamic_cast<L*>(scene->children().front().get());
}

// A node's rectangle in design points (world space), whatever its parents.
inline eng::Rect worldRect(const eng::Node& node) {
    const eng::Size s = node.contentSize();
    return node.nodeToWorldTransform().applyRect(eng::Rect{0, 0, s.width, s.height});
}

// Drives the engine a frame at a time. Most frames only update; every
// drawEvery-th one is drawn too, so drawing code runs all along without
// software-rendering every frame of a long session.
class Player {
public:
    static constexpr float kFrame = 1.f / 60.f;

    explicit Player(testkit::HeadlessEngine& h, int drawEvery = 30) : h_(h), drawEvery_(drawEvery) {}

    eng::Engine& engine() { return h_.engine(); }
    testkit::HeadlessEngine& headless() { return h_; }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            const bool draw = drawEvery_ > 0 && ++sinceDraw_ >= drawEvery_;
            if (draw) {
                sinceDraw_ = 0;
            }
            engine().frame(kFrame, {.draw = draw});
        }
    }
    void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }

    // Lets a scene change land: the switch frame plus the whole fade.
    // Until the change has landed: a fade also waits, a bounded number of
    // frames, for the new scene's pictures decoded on other threads (slow
    // under the sanitizers while these frames cost nothing); then the scene
    // it left is taken apart over a few frames more.
    void settle() {
        for (int i = 0; i < 1000 &&
                        (engine().hasPendingScene() || engine().isInTransition() || engine().isTearingDown());
             ++i) {
            frames(1);
        }
    }

    eng::Vec2 viewOf(eng::Vec2 design) const { return h_.toView(design); }
    eng::Vec2 viewOf(const eng::Node& node) const {
        const eng::Rect r = worldRect(node);
        return viewOf({r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2});
    }

    void down(eng::Vec2 px, int id = 0) {
        engine().touchBegan(id, px);
        frames(1);
    }
    void move(eng::Vec2 px, int id = 0) {
        engine().touchMoved(id, px);
        frames(1);
    }
    void up(eng::Vec2 px, int id = 0) {
        engine().touchEnded(id, px);
        frames(1);
    }
    void tap(eng::Vec2 px) {
        down(px);
        up(px);
    }
    // Taps a node a little off its centre, as a finger would. A node with
    // nothing to see has nothing to touch either.
    void tap(const eng::Node* node) {
        ASSERT_NE(node, nullptr);
        const eng::Rect r = worldRect(*node);
        ASSERT_GT(r.size.width * r.size.height, 0.f) << "nothing there to touch";
        tap(r);
    }
    void tap(const eng::Rect& r) {
        tap(viewOf(eng::Vec2{r.origin.x + r.size.width * 0.6f, r.origin.y + r.size.height * 0.4f}));
    }
    void back() {
        engine().keyPressed(eng::KeyCode::Back);
        engine().keyReleased(eng::KeyCode::Back);
        frames(1);
    }

    // Waits (at most `limit` seconds) until every sparkle has played out.
    bool waitForEffects(double limit = 30.0) {
        for (int i = 0; i < static_cast<int>(limit * 60) && eng::ParticleSystem::liveCount() > 0; ++i) {
            frames(1);
        }
        return eng::ParticleSystem::liveCount() == 0;
    }

private:
    testkit::HeadlessEngine& h_;
    int drawEvery_;
    int sinceDraw_ = 0;
};

// --- the playthrough -------------------------------------------------------------------

// The ten category buttons in the order their pages show them.
inline std::vector<eng::Sprite*> page1(const DressUpScene& s) {
    return {s.hairButton, s.dressButton, s.coatButton, s.topBottomButton, s.capButton};
}
inline std::vector<eng::Sprite*> page2(const DressUpScene& s) {
    return {s.necklaceButton, s.earringButton, s.bagButton, s.bottomButton, s.shoesButton};
}

// Where a playthrough got to; every step it reaches is one the game must
// survive, whatever is broken.
struct Progress {
    std::vector<std::string> reached;
    bool finished = false;
    bool has(const std::string& step) const {
        for (const auto& s : reached) {
            if (s == step) {
                return true;
            }
        }
        return false;
    }
};

// The whole game played as a player would, in named steps: launch, the
// title's buttons and Back, play, a slide each way, a pick, every category
// on both pages, the sound switch off and on, finish, photo, share,
// restart, Back to the carousel, back to the title, a second visit that
// leaves through home, and the effects left to play out. Each step checks
// the scene it leads to; one that fails ends the run with a test failure.
class Playthrough {
public:
    explicit Playthrough(Player& p) : p_(p), e_(p.engine()) {}

    Progress run() {
        using Step = bool (Playthrough::*)();
        const std::pair<const char*, Step> steps[] = {
            {"launch", &Playthrough::launch},
            {"title buttons and Back", &Playthrough::titleButtonsAndBack},
            {"play", &Playthrough::play},
            {"slide both ways", &Playthrough::slideBothWays},
            {"pick", &Playthrough::pick},
            {"every category", &Playthrough::everyCategory},
            {"sound off and on", &Playthrough::soundOffAndOn},
            {"finish, photo and share", &Playthrough::finishPhotoAndShare},
            {"restart", &Playthrough::restart},
            {"back to the title", &Playthrough::backToTheTitle},
            {"play again", &Playthrough::play},
            {"pick again", &Playthrough::pick},
            {"home", &Playthrough::home},
        };
        for (const auto& [name, step] : steps) {
            SCOPED_TRACE(testing::Message() << "playthrough step: " << name);
            if (!(this->*step)()) {
                return out_;
            }
        }
        p_.waitForEffects();
        out_.finished = true;
        return out_;
    }

private:
    // The running layer of type L, or a test failure naming what was expected.
    template <class L>
    L* expectOn(const char* what) {
        L* layer = layerOf<L>(e_);
        EXPECT_NE(layer, nullptr) << "not on " << what;
        return layer;
    }
    void reached(const char* step) { out_.reached.emplace_back(step); }

    bool launch() {
        EXPECT_TRUE(app_.applicationDidFinishLaunching());
        p_.frames(2);
        if (expectOn<HelloWorld>("the title screen after launch") == nullptr) {
            return false;
        }
        reached("title");
        return true;
    }

    bool titleButtonsAndBack() {
        auto* title = layerOf<HelloWorld>(e_);
        p_.tap(title->moreButton);
        p_.tap(title->rateButton);
        p_.back();
        p_.frames(30);
        return true;
    }

    bool play() {
        auto* title = expectOn<HelloWorld>("the title screen");
        if (title == nullptr) {
            return false;
        }
        p_.tap(title->playButton);
        p_.settle();
        if (expectOn<SelectCharacter>("the carousel after play") == nullptr) {
            return false;
        }
        reached("carousel");
        return true;
    }

    bool slideBothWays() {
        auto* carousel = layerOf<SelectCharacter>(e_);
        p_.tap(carousel->nextButton);
        p_.seconds(1.1);
        p_.tap(carousel->prevButton);
        p_.seconds(1.1);
        return true;
    }

    bool pick() {
        p_.tap(layerOf<SelectCharacter>(e_)->character1Sprite);
        p_.settle();
        studio_ = expectOn<DressUpScene>("the studio after the pick");
        if (studio_ == nullptr) {
            return false;
        }
        reached("studio");
        return true;
    }

    bool everyCategory() {
        for (eng::Sprite* b : page1(*studio_)) {
            p_.tap(b);
        }
        p_.tap(studio_->downButton);
        EXPECT_EQ(studio_->panelPage, 2);
        for (eng::Sprite* b : page2(*studio_)) {
            p_.tap(b);
        }
        p_.tap(studio_->upButton);
        EXPECT_EQ(studio_->panelPage, 1);
        reached("wardrobe");
        return true;
    }

    bool soundOffAndOn() {
        // The second tap goes where the player saw the item before.
        const eng::Rect soundItem = worldRect(*studio_->musicItem);
        p_.tap(soundItem);
        EXPECT_EQ(MUSIC, 0) << "the sound item did not switch the sound off";
        p_.tap(soundItem);
        EXPECT_EQ(MUSIC, 1) << "the sound item did not switch the sound back on";
        reached("sound");
        return true;
    }

    bool finishPhotoAndShare() {
        p_.tap(studio_->doneButton);
        p_.tap(studio_->cameraButton);
        p_.tap(studio_->shareButton);
        reached("photo");
        return true;
    }

    bool restart() {
        p_.tap(studio_->restartItem);
        p_.settle();
        studio_ = expectOn<DressUpScene>("a rebuilt studio after restart");
        if (studio_ == nullptr) {
            return false;
        }
        reached("restart");
        return true;
    }

    bool backToTheTitle() {
        p_.back();
        p_.settle();
        auto* carousel = expectOn<SelectCharacter>("the carousel after Back in the studio");
        if (carousel == nullptr) {
            return false;
        }
        p_.tap(carousel->backButton);
        p_.settle();
        reached("back");
        return true;
    }

    bool home() {
        p_.tap(studio_->homeItem);
        p_.settle();
        if (expectOn<HelloWorld>("the title after home") == nullptr) {
            return false;
        }
        reached("home");
        return true;
    }

    Player& p_;
    eng::Engine& e_;
    GameApp app_;
    DressUpScene* studio_ = nullptr;
    Progress out_;
};

inline Progress playThrough(Player& p) {
    return Playthrough(p).run();
}

// Lines of the log that mention `text`.
inline int linesNaming(const std::vector<std::string>& logs, const std::string& text) {
    int n = 0;
    for (const auto& l : logs) {
        n += l.find(text) != std::string::npos ? 1 : 0;
    }
    return n;
}

} // namespace robust
