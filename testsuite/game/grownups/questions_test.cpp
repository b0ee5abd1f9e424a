// The questions for grown-ups drawn over the running game, driven through the
// engine's input in fixed 1/60 s frames: every way of answering them, what
// the game below hears meanwhile (nothing), that the frames keep coming, and
// what a person sees.
#include "app/scene_kit.hpp"
#include "engine/engine.hpp"
#include "engine/input.hpp"
#include "support/game_session.hpp"
#include "support/jvm_support.hpp"
#include "support/scene_probe.hpp"
#include "grownups/question_card.hpp"
#include "grownups/questions.hpp"
#include "scenes/selection/SelectCharacter.hpp"
#include "scenes/title/HelloWorld.hpp"
#include "support/headless.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Kind = eng::InputEvent::Kind;
constexpr grownups::Sum kSum{47, 38}; // 85

// One answer, remembered with how many came.
struct Answer {
    std::optional<bool> value;
    int count = 0;
    std::function<void(bool)> callback() {
        return [this](bool v) {
            value = v;
            ++count;
        };
    }
};

class QuestionsTest : public gametest::GameSession {
protected:
    explicit QuestionsTest(int width = 768, int height = 1024) : game(width, height) {}

    void SetUp() override {
        GameSession::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        grownups::setSumSource([] { return kSum; });
        game->runWithScene(HelloWorld::createScene());
        title = scene_probe::runningLayer<HelloWorld>(game.engine());
        ASSERT_NE(title, nullptr);
        game.frames(1);
    }
    void TearDown() override {
        grownups::setSumSource(nullptr);
        GameSession::TearDown();
    }

    // The card up now, of its kind (null when none is).
    template <class Card>
    Card* card() {
        for (const auto& node : game->overlay().children()) {
            auto* c = dynamic_cast<Card*>(node.get());
            if (c != nullptr && !c->closed()) {
                return c;
            }
        }
        return nullptr;
    }
    void tapOn(const grownups::QuestionCard* c, const eng::Node* node) { game.tap(game.toView(c->centreOf(node))); }
    void key(int code) {
        game->post(eng::InputEvent::key(Kind::KeyPressed, code));
        game->post(eng::InputEvent::key(Kind::KeyReleased, code));
        game.frames(1);
    }
    void type(const std::string& text) {
        for (char c : text) {
            game->post(eng::InputEvent::text(static_cast<char32_t>(c)));
        }
        game.frames(1);
    }
    void askLeave() {
        grownups::askToLeave(answer.callback());
        game.frames(20); // the card pops in
        ASSERT_NE(card<grownups::LeaveCard>(), nullptr);
    }
    void askSum() {
        grownups::askSum(answer.callback());
        game.frames(20);
        ASSERT_NE(card<grownups::SumCard>(), nullptr);
    }
    // Once answered the card is gone from the overlay after a frame, and the game hears input again.
    void expectGone() {
        game.frames(1);
        EXPECT_FALSE(grownups::asking());
        EXPECT_FALSE(game->isOverlayModal());
        EXPECT_TRUE(game->overlay().children().empty());
    }

    testkit::HeadlessEngine game;
    HelloWorld* title = nullptr;
    Answer answer;
};

// One thing a player does to a question.
struct Step {
    enum What { Type, Key, Yes, No, Pad, Erase, Ok, Close, Beside, SlideOffYes } what;
    std::string text; // Type: the characters; Pad: the digits
    int key = 0;
};
using S = Step;

class Answering : public QuestionsTest {
protected:
    void perform(const Step& s) {
        auto* leave = card<grownups::LeaveCard>();
        auto* sum = card<grownups::SumCard>();
        const grownups::QuestionCard* c = leave != nullptr ? static_cast<grownups::QuestionCard*>(leave) : sum;
        ASSERT_NE(c, nullptr);
        switch (s.what) {
            case Step::Type:
                type(s.text);
                break;
            case Step::Key:
                key(s.key);
                break;
            case Step::Yes:
                tapOn(c, leave->yesButton());
                break;
            case Step::No:
                tapOn(c, leave->noButton());
                break;
            case Step::Pad:
                for (char d : s.text) {
                    tapOn(c, sum->digitKey(d - '0'));
                }
                break;
            case Step::Erase:
                tapOn(c, sum->eraseKey());
                break;
            case Step::Ok:
                tapOn(c, sum->okKey());
                break;
            case Step::Close:
                tapOn(c, sum->closeButton());
                break;
            case Step::Beside:
                game.tapDesign({384, 60}); // on the game, below the card
                break;
            case Step::SlideOffYes: {
                // Down on Yes, slid onto the card and lifted there: no answer.
                game.down(game.toView(c->centreOf(leave->yesButton())));
                game.frames(1);
                game.move(game.toView({384, 640}));
                game.frames(1);
                game.up(game.toView({384, 640}));
                game.frames(1);
                break;
            }
        }
    }
};

// --- Leave the game? -------------------------------------------------------------------

struct LeaveCase {
    const char* name;
    std::vector<Step> steps;
    bool leaves;
};

class LeaveAnswers : public Answering, public testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveAnswers, MeanWhatTheySay) {
    askLeave();
    ASSERT_FALSE(HasFatalFailure());
    const auto& steps = GetParam().steps;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        perform(steps[i]);
        if (i + 1 < steps.size()) {
            EXPECT_EQ(answer.count, 0) << "answered at step " << i;
        }
    }
    EXPECT_EQ(answer.count, 1);
    EXPECT_EQ(answer.value, GetParam().leaves);
    expectGone();
}

INSTANTIATE_TEST_SUITE_P(
    Questions, LeaveAnswers,
    testing::Values(LeaveCase{"TapYes", {{S::Yes}}, true}, LeaveCase{"TapNo", {{S::No}}, false},
                    LeaveCase{"BackAgain", {{S::Key, "", eng::KeyCode::Back}}, true},
                    // The keyboard starts on No: Enter alone stays.
                    LeaveCase{"EnterOnTheFirstChoice", {{S::Key, "", eng::KeyCode::Enter}}, false},
                    LeaveCase{"RightThenEnter",
                              {{S::Key, "", eng::KeyCode::Right}, {S::Key, "", eng::KeyCode::Enter}}, true},
                    LeaveCase{"TabTwiceThenSpace",
                              {{S::Key, "", eng::KeyCode::Tab},
                               {S::Key, "", eng::KeyCode::Tab},
                               {S::Key, "", eng::KeyCode::Space}},
                              false},
                    LeaveCase{"TapOnTheGameBeside", {{S::Beside}}, false},
                    LeaveCase{"KeysMashed", {{S::Type, "y"}}, false},
                    LeaveCase{"SlidOffYesThenBack", {{S::SlideOffYes}, {S::Key, "", eng::KeyCode::Back}}, true}),
    [](const testing::TestParamInfo<LeaveCase>& p) { return std::string(p.param.name); });

TEST_F(QuestionsTest, OneFingerAtATimeAnswers) {
    askSum();
    ASSERT_FALSE(HasFatalFailure());
    grownups::SumCard& c = *card<grownups::SumCard>();
    const eng::Vec2 eight = game.toView(c.centreOf(c.digitKey(8)));
    const eng::Vec2 five = game.toView(c.centreOf(c.digitKey(5)));
    game.down(eight, 0);
    game.frames(1);
    game.down(five, 1); // a second finger while the first is down: ignored
    game.frames(1);
    game.up(five, 1);
    game.frames(1);
    game.up(eight, 0);
    game.frames(1);
    EXPECT_EQ(c.answer(), "8");
    game.tap(five, 1); // alone, it counts
    EXPECT_EQ(c.answer(), "85");
}

TEST_F(QuestionsTest, TheKeyboardFocusIsDrawnOnTheChoiceItWouldTake) {
    askLeave();
    ASSERT_FALSE(HasFatalFailure());
    grownups::LeaveCard& c = *card<grownups::LeaveCard>();
    EXPECT_EQ(c.focusedButton(), c.noButton());
    key(eng::KeyCode::Left);
    EXPECT_EQ(c.focusedButton(), c.yesButton());
    key(eng::KeyCode::Down);
    EXPECT_EQ(c.focusedButton(), c.noButton());
}

// --- the sum --------------------------------------------------------------------------

struct SumCase {
    const char* name;
    std::vector<Step> steps;
    std::string shown;            // the answer in the well before the last step
    std::optional<bool> answered; // by the last step (nullopt: not yet)
    bool saysNotQuite;            // and then, after the pause: false
};

class SumAnswers : public Answering, public testing::WithParamInterface<SumCase> {};

TEST_P(SumAnswers, OnlyTheRightSumOpens) {
    const SumCase& tc = GetParam();
    askSum();
    ASSERT_FALSE(HasFatalFailure());
    grownups::SumCard& c = *card<grownups::SumCard>();
    for (std::size_t i = 0; i + 1 < tc.steps.size(); ++i) {
        perform(tc.steps[i]);
    }
    EXPECT_EQ(c.answer(), tc.shown);
    std::vector<std::string> pictures;
    for (char d : tc.shown) {
        pictures.push_back(std::string("grownups_digit_") + d + ".png");
    }
    EXPECT_EQ(c.shownAnswer(), pictures);
    EXPECT_EQ(answer.count, 0);
    perform(tc.steps.back());
    EXPECT_EQ(answer.value, tc.answered);
    // An answered card is gone by now: only one still up may be asked.
    grownups::SumCard* up = card<grownups::SumCard>();
    EXPECT_EQ(up != nullptr, !tc.answered.has_value());
    EXPECT_EQ(up != nullptr && up->sayingNotQuite(), tc.saysNotQuite);
    if (tc.saysNotQuite && up != nullptr) {
        // It says so for a while; taps and keys meanwhile change nothing.
        game.seconds(grownups::SumCard::kNotQuiteSeconds - 0.3);
        tapOn(&c, c.okKey());
        type("85");
        key(eng::KeyCode::Enter);
        EXPECT_EQ(answer.count, 0);
        EXPECT_TRUE(grownups::asking());
        EXPECT_EQ(c.answer(), tc.shown);
        game.seconds(0.3);
        EXPECT_EQ(answer.value, std::optional<bool>(false));
    }
    if (answer.count == 0) {
        EXPECT_TRUE(grownups::asking());
        return;
    }
    EXPECT_EQ(answer.count, 1);
    expectGone();
}

INSTANTIATE_TEST_SUITE_P(
    Questions, SumAnswers,
    testing::Values(
        SumCase{"TypedAndEnter", {{S::Type, "85"}, {S::Key, "", eng::KeyCode::Enter}}, "85", true, false},
        SumCase{"PadAndTick", {{S::Pad, "85"}, {S::Ok}}, "85", true, false},
        SumCase{"WrongTyped", {{S::Type, "84"}, {S::Key, "", eng::KeyCode::Enter}}, "84", std::nullopt, true},
        SumCase{"WrongOnThePad", {{S::Pad, "58"}, {S::Ok}}, "58", std::nullopt, true},
        // Letters are refused, never kept: of "25abc" only "25" is there.
        SumCase{"LettersRefused", {{S::Type, "25abc"}, {S::Key, "", eng::KeyCode::Enter}}, "25", std::nullopt, true},
        SumCase{"RightDigitsAmongLetters", {{S::Type, "8a5"}, {S::Key, "", eng::KeyCode::Enter}}, "85", true, false},
        SumCase{"LeadingZero", {{S::Type, "085"}, {S::Key, "", eng::KeyCode::Enter}}, "085", std::nullopt, true},
        SumCase{"AtMostThreeDigits", {{S::Type, "8512"}, {S::Key, "", eng::KeyCode::Enter}}, "851", std::nullopt,
                true},
        SumCase{"BackspaceMends",
                {{S::Type, "86"}, {S::Key, "", eng::KeyCode::Backspace}, {S::Type, "5"}, {S::Key, "", eng::KeyCode::Enter}},
                "85", true, false},
        SumCase{"EraseKeyMends", {{S::Pad, "89"}, {S::Erase}, {S::Pad, "5"}, {S::Ok}}, "85", true, false},
        SumCase{"EscapeCancels", {{S::Type, "85"}, {S::Key, "", eng::KeyCode::Back}}, "85", false, false},
        SumCase{"CloseButton", {{S::Type, "8"}, {S::Close}}, "8", false, false},
        // A tap on the game beside the card does not cancel a sum being typed.
        SumCase{"TapBesideKeepsIt", {{S::Type, "8"}, {S::Beside}}, "8", std::nullopt, false},
        // Nothing typed: Enter only shakes the well; the question stays.
        SumCase{"EnterWithNothing", {{S::Key, "", eng::KeyCode::Enter}}, "", std::nullopt, false}),
    [](const testing::TestParamInfo<SumCase>& p) { return std::string(p.param.name); });

TEST(SumRules, TheAnswerIsDigitsAloneWrittenPlainly) {
    const struct {
        const char* typed;
        bool right;
    } cases[] = {{"85", true},   {"085", false}, {"85 ", false}, {" 85", false}, {"+85", false}, {"85abc", false},
                 {"8", false},   {"", false},    {"86", false},  {"8.5", false}, {"850", false}, {"-85", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(grownups::isRightAnswer(c.typed, kSum), c.right) << '"' << c.typed << '"';
    }
    EXPECT_TRUE(grownups::isRightAnswer("100", {51, 49}));
}

TEST(SumRules, RandomSumsAreTwoDigitsThatCarryAndVary) {
    std::set<std::pair<int, int>> seen;
    for (int i = 0; i < 2000; ++i) {
        const grownups::Sum s = grownups::randomSum();
        ASSERT_GE(s.a, 12);
        ASSERT_LE(s.a, 49);
        ASSERT_GE(s.b, 12);
        ASSERT_LE(s.b, 49);
        ASSERT_GE(s.a % 10 + s.b % 10, 10) << s.a << " + " << s.b;
        seen.insert({s.a, s.b});
    }
    EXPECT_GT(seen.size(), 300u); // some 500 pairs carry; a stuck source shows
}

// --- what the game below hears, and sees ------------------------------------------------

TEST_F(QuestionsTest, TheGameBelowHearsNothingWhileAQuestionIsUp) {
    askSum();
    ASSERT_FALSE(HasFatalFailure());
    game.clearRecords();
    game.tapDesign(title->moreButton->position()); // beside the card, in the corners
    game.tapDesign(title->rateButton->position());
    EXPECT_TRUE(scene_probe::effects(game).empty());
    game.tapDesign(title->playButton->position()); // under the card
    game.frames(40);
    EXPECT_EQ(game->runningScene()->children().front().get(), title) << "play changed the scene";
    EXPECT_FALSE(game->isInTransition());
    EXPECT_TRUE(jvmtest::calls().empty());
    key(eng::KeyCode::Back); // cancels the sum, and is not the title's Back
    EXPECT_EQ(answer.value, std::optional<bool>(false));
    EXPECT_TRUE(jvmtest::calls().empty());
    expectGone();

    // Once it is gone, the game hears again.
    game.tapDesign(title->moreButton->position());
    EXPECT_EQ(jvmtest::calls(), (std::vector<std::string>{"OpenMoreGame"}));
}

TEST_F(QuestionsTest, TheGameGoesOnDrawingUnderIt) {
    askLeave();
    ASSERT_FALSE(HasFatalFailure());
    const unsigned long long drawn = game->drawnFrameCount();
    const float pulse = title->titleSprite->scaleX();
    for (int i = 0; i < 120; ++i) {
        game->frame(1.f / 60.f, {.onlyWhenMoving = true});
    }
    EXPECT_GE(game->drawnFrameCount() - drawn, 100u); // the title's pulses move on
    EXPECT_NE(title->titleSprite->scaleX(), pulse);
    EXPECT_TRUE(grownups::asking());
}

TEST_F(QuestionsTest, ItIsDrawnOverTheGame) {
    const eng::Vec2 corner = game.toView({20, 1000});
    const eng::Color4B before = game.pixel(static_cast<int>(corner.x), static_cast<int>(corner.y));
    askLeave();
    ASSERT_FALSE(HasFatalFailure());
    // The game beside the card is shaded, and the card covers the middle.
    const eng::Color4B shaded = game.pixel(static_cast<int>(corner.x), static_cast<int>(corner.y));
    EXPECT_LT(shaded.r + shaded.g + shaded.b, (before.r + before.g + before.b) * 3 / 4);
    const eng::Vec2 middle = game.toView({384, 560});
    const eng::Color4B cream = game.pixel(static_cast<int>(middle.x), static_cast<int>(middle.y));
    EXPECT_GT(cream.r, 240);
    EXPECT_GT(cream.g, 235);
    EXPECT_GT(cream.b, 225);
    // Yes is coral, No mint, where they are.
    grownups::LeaveCard& c = *card<grownups::LeaveCard>();
    const eng::Vec2 yes = game.toView(c.centreOf(c.yesButton()) + eng::Vec2{-85, -10});
    const eng::Vec2 no = game.toView(c.centreOf(c.noButton()) + eng::Vec2{-85, -10});
    const eng::Color4B coral = game.pixel(static_cast<int>(yes.x), static_cast<int>(yes.y));
    const eng::Color4B mint = game.pixel(static_cast<int>(no.x), static_cast<int>(no.y));
    EXPECT_GT(coral.r, coral.g + 60) << int(coral.r) << "," << int(coral.g) << "," << int(coral.b);
    EXPECT_GT(mint.g, mint.r + 40) << int(mint.r) << "," << int(mint.g) << "," << int(mint.b);
    // Answered, the game shows as before.
    key(eng::KeyCode::Enter);
    game.frames(2);
    const eng::Color4B after = game.pixel(static_cast<int>(corner.x), static_cast<int>(corner.y));
    EXPECT_NEAR(after.r + after.g + after.b, before.r + before.g + before.b, 30);
}

TEST_F(QuestionsTest, ItStaysUpThroughASceneChangeAndStillAnswers) {
    askSum();
    ASSERT_FALSE(HasFatalFailure());
    type("8");
    game->replaceScene(eng::FadeTransition::create(0.5f, SelectCharacter::createScene()));
    game.frames(10); // in the middle of the fade
    ASSERT_TRUE(game->isInTransition());
    const eng::Vec2 onCard = game.toView({130, 560}); // cream, left of the pad
    const eng::Color4B seen = game.pixel(static_cast<int>(onCard.x), static_cast<int>(onCard.y));
    EXPECT_GT(seen.r + seen.g + seen.b, 700) << "the card is not drawn over the fade";
    type("5"); // heard during the fade too
    game.frames(30);
    ASSERT_NE(scene_probe::runningLayer<SelectCharacter>(game.engine()), nullptr);
    grownups::SumCard* c = card<grownups::SumCard>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->answer(), "85");
    tapOn(c, c->okKey());
    EXPECT_EQ(answer.value, std::optional<bool>(true));
    expectGone();
}

TEST_F(QuestionsTest, ASecondQuestionWhileOneIsUpIsRefusedAtOnce) {
    askLeave();
    ASSERT_FALSE(HasFatalFailure());
    Answer second;
    grownups::askSum(second.callback());
    EXPECT_EQ(second.value, std::optional<bool>(false));
    EXPECT_TRUE(game.logged("grown-ups: a question is already up; \"a sum for grown-ups\" is not asked"));
    EXPECT_EQ(card<grownups::SumCard>(), nullptr);
    ASSERT_NE(card<grownups::LeaveCard>(), nullptr);
    key(eng::KeyCode::Back);
    EXPECT_EQ(answer.value, std::optional<bool>(true));
    EXPECT_EQ(second.count, 1);
}

TEST_F(QuestionsTest, AnAnswerMayAskTheNextQuestion) {
    Answer next;
    grownups::askToLeave([&](bool) { grownups::askSum(next.callback()); });
    game.frames(20);
    key(eng::KeyCode::Enter); // No: and the sum comes up at once
    game.frames(20);
    grownups::SumCard* c = card<grownups::SumCard>();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(grownups::asking());
    EXPECT_TRUE(game->isOverlayModal());
    type("85");
    key(eng::KeyCode::Enter);
    EXPECT_EQ(next.value, std::optional<bool>(true));
    expectGone();
}

namespace {
void collectPictures(const eng::Node& node, std::set<std::string>& out) {
    if (const auto* sprite = dynamic_cast<const eng::Sprite*>(&node)) {
        out.insert(sprite->fileName());
    }
    for (const auto& child : node.children()) {
        collectPictures(*child, out);
    }
}
} // namespace

TEST_F(QuestionsTest, TheTitleHasEveryPictureOfTheQuestionsReadySoAQuestionDecodesNothing) {
    const std::vector<std::string> all = grownups::pictures();
    for (int i = 0; i < 600; ++i) {
        bool ready = true;
        for (const std::string& name : all) {
            ready = ready && game->textures().contains(name);
        }
        if (ready) {
            break;
        }
        game.frames(1);
    }
    const std::size_t decoded = game->textures().decodeCount();
    std::set<std::string> shown;
    askLeave();
    ASSERT_FALSE(HasFatalFailure());
    collectPictures(game->overlay(), shown);
    key(eng::KeyCode::Enter);
    askSum();
    ASSERT_FALSE(HasFatalFailure());
    type("85");
    collectPictures(game->overlay(), shown);
    EXPECT_EQ(game->textures().decodeCount(), decoded);
    // The list names what the cards show, no more, no less.
    EXPECT_EQ(shown, std::set<std::string>(all.begin(), all.end()));
}

// The touch or key that brought a question up is never taken as its answer.
class AskingLayer : public eng::Layer {
public:
    std::vector<std::string> heard;
    Answer* answer = nullptr;
    bool onTouchBegan(eng::Touch&) override {
        heard.emplace_back("began");
        grownups::askSum(answer->callback()); // as the title's corner buttons do
        return true;
    }
    void onTouchEnded(eng::Touch&) override { heard.emplace_back("ended"); }
    void onKeyReleased(int keyCode) override {
        heard.push_back("key " + std::to_string(keyCode));
        if (keyCode == eng::KeyCode::Back) {
            grownups::askToLeave(answer->callback()); // as the title's Back does
        }
    }
};

TEST_F(QuestionsTest, WhatOpenedAQuestionIsNotItsAnswer) {
    auto scene = eng::Scene::create();
    auto layer = std::make_unique<AskingLayer>();
    layer->init();
    layer->answer = &answer;
    layer->setContentSize({768, 1024});
    scene_kit::addTouchListener(*layer);
    scene_kit::addKeyListener(*layer);
    AskingLayer* asking = scene->add(std::move(layer));
    game->runWithScene(std::move(scene));
    game.frames(1);

    // Down on the spot where the sum's 5 key will be; up there after it came.
    const eng::Vec2 spot = game.toView({384, 512 + 20 - 96});
    game.down(spot);
    game.frames(20);
    grownups::SumCard* c = card<grownups::SumCard>();
    ASSERT_NE(c, nullptr);
    game.up(spot);
    game.frames(1);
    EXPECT_EQ(c->answer(), "");
    EXPECT_EQ(asking->heard, (std::vector<std::string>{"began"})); // its end was cancelled
    key(eng::KeyCode::Back);
    EXPECT_EQ(answer.value, std::optional<bool>(false));
    expectGone();

    // Back opens "Leave the game?" on its release; only a second Back leaves.
    asking->heard.clear();
    answer = Answer{};
    key(eng::KeyCode::Back);
    game.frames(20);
    EXPECT_TRUE(grownups::asking());
    EXPECT_FALSE(answer.value.has_value());
    key(eng::KeyCode::Back);
    EXPECT_EQ(answer.value, std::optional<bool>(true));
    EXPECT_EQ(asking->heard, (std::vector<std::string>{"key 6"}));
}

// A 9:16 phone squeezes the frame sideways: the card with it, and taps still land.
class QuestionsTallTest : public QuestionsTest {
protected:
    QuestionsTallTest() : QuestionsTest(1080, 1920) {}
};

TEST_F(QuestionsTallTest, TheSumIsAnsweredOnAPhoneShapedFrame) {
    askSum();
    ASSERT_FALSE(HasFatalFailure());
    grownups::SumCard& c = *card<grownups::SumCard>();
    EXPECT_FLOAT_EQ(c.card()->scaleX(), 0.75f);
    for (char d : std::string("85")) {
        tapOn(&c, c.digitKey(d - '0'));
    }
    tapOn(&c, c.okKey());
    EXPECT_EQ(answer.value, std::optional<bool>(true));
}

} // namespace

// A question still up when its engine goes is never answered, and none is up after.
TEST(QuestionsLifetime, AQuestionUpWhenTheEngineGoesIsNeverAnswered) {
    Answer answer;
    {
        testkit::HeadlessEngine game;
        game->runWithScene(eng::Scene::create());
        grownups::askToLeave(answer.callback());
        game.frames(5);
        EXPECT_TRUE(grownups::asking());
    }
    EXPECT_FALSE(grownups::asking());
    EXPECT_EQ(answer.count, 0);
    {
        testkit::HeadlessEngine game;
        game->runWithScene(eng::Scene::create());
        EXPECT_FALSE(game->isOverlayModal());
        grownups::askToLeave(answer.callback());
        EXPECT_TRUE(grownups::asking());
    }
}

TEST(QuestionsLifetime, WithNoGameOnScreenTheAnswerIsNo) {
    Answer answer;
    grownups::askSum(answer.callback());
    EXPECT_EQ(answer.value, std::optional<bool>(false));
    EXPECT_FALSE(grownups::asking());
}
