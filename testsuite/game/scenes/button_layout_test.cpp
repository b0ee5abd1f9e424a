// One tap, one action: the scenes act on every button whose box holds the
// touch, so no two buttons on screen together may share a point, at rest or
// while one of them pops, on every frame shape a phone or tablet has. Each
// button also stays as large as a fingertip. The boxes come from the real
// scenes, so they are the pictures' own sizes at the game's positions.
#include "app/globals.hpp"
#include "bridge/AdCall_Jni.hpp"
#include "engine/engine.hpp"
#include "engine/menu.hpp"
#include "engine/sprite.hpp"
#include "scenes/dressup/DressUpScene.hpp"
#include "scenes/selection/SelectCharacter.hpp"
#include "scenes/title/HelloWorld.hpp"
#include "support/game_session.hpp"
#include "support/headless.hpp"
#include "support/jvm_support.hpp"
#include "support/scene_probe.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using scene_probe::runningLayer;

// A fingertip on a phone is about 9 mm: 70 points of the 1024-point height.
constexpr float kFingertip = 70.f;
// The pop and the title's pulse grow a button to 1.1 times its size.
constexpr float kPopGrowth = 1.1f;

struct Frame {
    const char* name;
    int width, height;
};
void PrintTo(const Frame& f, std::ostream* os) {
    *os << f.name;
}

// From the tallest phone to the 3:4 tablet (small frames: only the shape counts).
const Frame kFrames[] = {
    {"9x19_5", 360, 780}, {"9x18", 360, 720}, {"9x16", 360, 640}, {"2x3", 400, 600}, {"3x4", 384, 512},
};

struct Box {
    float left, bottom, right, top;
    float width() const { return right - left; }
    float height() const { return top - bottom; }
    // Sharing even an edge counts: a touch on it would hit both.
    bool touches(const Box& o) const {
        return left <= o.right && o.left <= right && bottom <= o.top && o.bottom <= top;
    }
    Box grown(float f) const {
        const float cx = (left + right) / 2, cy = (bottom + top) / 2;
        const float hw = width() / 2 * f, hh = height() / 2 * f;
        return {cx - hw, cy - hh, cx + hw, cy + hh};
    }
};
std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "[" << b.left << ".." << b.right << " x " << b.bottom << ".." << b.top << "]";
}

struct Button {
    std::string name;
    Box box; // at rest, in the frame's points
};

// The box a node's picture covers in the frame at its resting scale (the
// layer's design scale): the centre is the same whatever the current pulse.
Box restingBox(const eng::Node* node, float scaleX, float scaleY) {
    const eng::Size s = node->contentSize();
    const eng::Vec2 c = node->convertToWorldSpace({s.width / 2, s.height / 2});
    const float hw = s.width * scaleX / 2, hh = s.height * scaleY / 2;
    return {c.x - hw, c.y - hh, c.x + hw, c.y + hh};
}

struct Scene {
    const char* name;
    // Brings the game to the state and names its buttons.
    std::function<std::vector<Button>(testkit::HeadlessEngine&)> reach;
};

std::vector<Button> named(std::initializer_list<std::pair<const char*, const eng::Node*>> nodes, float scaleX,
                          float scaleY) {
    std::vector<Button> out;
    for (const auto& [name, node] : nodes) {
        out.push_back({name, restingBox(node, scaleX, scaleY)});
    }
    return out;
}

std::vector<Button> titleButtons(testkit::HeadlessEngine& game) {
    game->runWithScene(HelloWorld::createScene());
    game.frames(1);
    HelloWorld* t = runningLayer<HelloWorld>(game.engine());
    if (t == nullptr) {
        return {};
    }
    return named({{"play", t->playButton}, {"more", t->moreButton}, {"rate", t->rateButton}}, t->scaleX, t->scaleY);
}

// The carousel after `steps` taps on next, each slide run to its end.
std::vector<Button> carouselButtons(testkit::HeadlessEngine& game, int steps) {
    game->runWithScene(SelectCharacter::createScene());
    game.frames(1);
    SelectCharacter* c = runningLayer<SelectCharacter>(game.engine());
    if (c == nullptr) {
        return {};
    }
    for (int i = 0; i < steps; ++i) {
        game.tap(game.toView(c->nextButton->position()));
        game.seconds(1.5);
    }
    EXPECT_EQ(c->carouselIndex, steps);
    return named({{"back", c->backButton},
                  {"next", c->nextButton},
                  {"prev", c->prevButton},
                  {"character 1", c->character1Sprite},
                  {"character 2", c->character2Sprite},
                  {"character 3", c->character3Sprite}},
                 c->scaleX, c->scaleY);
}

enum class Studio { Page1, Page2, Page1Again, Finished };

std::vector<Button> studioButtons(testkit::HeadlessEngine& game, Studio state) {
    game->runWithScene(DressUpScene::createScene());
    game.frames(1);
    DressUpScene* s = runningLayer<DressUpScene>(game.engine());
    if (s == nullptr) {
        return {};
    }
    auto tapNode = [&game](const eng::Node* n) {
        const eng::Size c = n->contentSize();
        game.tap(game.toView(n->convertToWorldSpace({c.width / 2, c.height / 2})));
        game.seconds(0.5);
    };
    switch (state) {
        case Studio::Page1:
            break;
        case Studio::Page2:
            tapNode(s->downButton);
            EXPECT_EQ(s->panelPage, 2);
            break;
        case Studio::Page1Again:
            tapNode(s->downButton);
            tapNode(s->upButton);
            EXPECT_EQ(s->panelPage, 1);
            break;
        case Studio::Finished:
            tapNode(s->doneButton);
            break;
    }
    return named({{"hair", s->hairButton},
                  {"dress", s->dressButton},
                  {"coat", s->coatButton},
                  {"top and bottom", s->topBottomButton},
                  {"cap", s->capButton},
                  {"necklace", s->necklaceButton},
                  {"earrings", s->earringButton},
                  {"bag", s->bagButton},
                  {"bottom", s->bottomButton},
                  {"shoes", s->shoesButton},
                  {"page down", s->downButton},
                  {"page up", s->upButton},
                  {"finish", s->doneButton},
                  {"photo", s->cameraButton},
                  {"share", s->shareButton},
                  {"home", s->homeItem},
                  {"sound", s->musicItem},
                  {"restart", s->restartItem}},
                 s->scaleX, s->scaleY);
}

const Scene kScenes[] = {
    {"title", titleButtons},
    {"carousel, first character", [](testkit::HeadlessEngine& g) { return carouselButtons(g, 0); }},
    {"carousel, second character", [](testkit::HeadlessEngine& g) { return carouselButtons(g, 1); }},
    {"carousel, third character", [](testkit::HeadlessEngine& g) { return carouselButtons(g, 2); }},
    {"studio, page 1", [](testkit::HeadlessEngine& g) { return studioButtons(g, Studio::Page1); }},
    {"studio, page 2", [](testkit::HeadlessEngine& g) { return studioButtons(g, Studio::Page2); }},
    {"studio, page 1 again", [](testkit::HeadlessEngine& g) { return studioButtons(g, Studio::Page1Again); }},
    {"studio, after the finish", [](testkit::HeadlessEngine& g) { return studioButtons(g, Studio::Finished); }},
};

class ButtonLayoutTest : public gametest::GameSession, public testing::WithParamInterface<Frame> {};

// The buttons of a state whose box reaches into the frame.
std::vector<Button> onScreen(const std::vector<Button>& all, const eng::Size& frame) {
    const Box screen{0, 0, frame.width, frame.height};
    std::vector<Button> out;
    std::copy_if(all.begin(), all.end(), std::back_inserter(out),
                 [&screen](const Button& b) { return b.box.touches(screen); });
    return out;
}

TEST_P(ButtonLayoutTest, NoTwoButtonsOnScreenShareAPointAndEachTakesAFingertip) {
    for (const Scene& scene : kScenes) {
        SCOPED_TRACE(scene.name);
        testkit::HeadlessEngine game(GetParam().width, GetParam().height);
        const std::vector<Button> shown = onScreen(scene.reach(game), game->visibleSize());
        ASSERT_GE(shown.size(), 3u) << "every state has buttons to reach";

        for (const Button& b : shown) {
            EXPECT_GE(b.box.width(), kFingertip) << b.name << " " << b.box;
            EXPECT_GE(b.box.height(), kFingertip) << b.name << " " << b.box;
        }
        for (std::size_t i = 0; i < shown.size(); ++i) {
            for (std::size_t j = 0; j < shown.size(); ++j) {
                if (i == j) {
                    continue;
                }
                // Button i popping next to button j at rest (j < i covers both at rest).
                const Box big = shown[i].box.grown(kPopGrowth);
                EXPECT_FALSE(big.touches(shown[j].box))
                    << shown[i].name << " " << big << " while popping reaches " << shown[j].name << " " << shown[j].box;
            }
        }
    }
}

// The check itself: boxes that share only an edge or a corner count as
// touching, boxes a hair apart do not, and growth is about the centre.
TEST(ButtonBoxTest, EdgesAndCornersCountAsTouching) {
    const Box a{0, 0, 100, 100};
    struct Case {
        Box other;
        bool touches;
    };
    const Case cases[] = {
        {{100, 0, 200, 100}, true},                                                                // shared right edge
        {{100, 100, 200, 200}, true},                                                              // shared corner
        {{50, 50, 60, 60}, true},                                                                  // inside
        {{100.5f, 0, 200, 100}, false}, {{0, -80, 100, -0.5f}, false}, {{-50, 40, 150, 60}, true}, // a bar across
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.other);
        EXPECT_EQ(a.touches(c.other), c.touches);
        EXPECT_EQ(c.other.touches(a), c.touches);
    }
    const Box g = a.grown(1.1f);
    EXPECT_FLOAT_EQ(g.left, -5);
    EXPECT_FLOAT_EQ(g.top, 105);
    EXPECT_TRUE(g.touches({104, 0, 200, 100}));
}

std::string frameName(const testing::TestParamInfo<Frame>& frame) {
    return frame.param.name;
}

INSTANTIATE_TEST_SUITE_P(Frames, ButtonLayoutTest, testing::ValuesIn(kFrames), frameName);

} // namespace
