// The cards the questions are drawn with (questions.hpp asks them): a shade
// over the game, a cream card, its buttons, and the keys each one hears.
// Laid out in the 768 x 1024 design space, centred on the visible area and
// scaled with it like every scene of the game.
#pragma once

#include "engine/geometry.hpp"
#include "engine/node.hpp"
#include "engine/sprite.hpp"
#include "grownups/questions.hpp"

#include <functional>
#include <string>
#include <vector>

namespace grownups {

class QuestionCard;
// The card that was up has answered (questions.cpp): no question is up now.
void questionClosed(const QuestionCard* card);

class QuestionCard : public eng::Node {
public:
    explicit QuestionCard(std::function<void(bool)> answered);
    ~QuestionCard() override;

    // Answered and on its way out (hidden, deaf, gone after this frame).
    bool closed() const { return closed_; }
    eng::Node* card() const { return card_; }
    // The design point (the overlay's space) at the centre of a node of the card.
    eng::Vec2 centreOf(const eng::Node* node) const;

    void update(float dt) override;

protected:
    // The shade and the card picture; call once, first.
    void build(const char* cardPicture);
    eng::Sprite* addPicture(const char* file, float x, float y, eng::Node* parent = nullptr);
    void addButton(eng::Sprite* button) { buttons_.push_back(button); }
    // Hides the card, gives input back to the game and answers, once.
    void finish(bool answer);
    void shake(eng::Node* node);

    // What the card does with its input.
    virtual void tapped(eng::Sprite* button) = 0;
    virtual void tappedOutside() {}
    virtual void keyDown(int) {}
    virtual void keyUp(int) {}
    virtual void typed(char32_t) {}

private:
    eng::Sprite* buttonAt(eng::Vec2 glPoint) const;
    bool onCard(eng::Vec2 glPoint) const;
    void press(eng::Sprite* button, bool down);

    std::function<void(bool)> answered_;
    eng::Node* card_ = nullptr;
    eng::Sprite* picture_ = nullptr; // the card itself
    eng::Node* shade_ = nullptr;
    std::vector<eng::Sprite*> buttons_;
    int touchId_ = -1;               // the finger that answers, while it is down
    eng::Sprite* pressed_ = nullptr; // the button it went down on
    bool touchOutside_ = false;      // the touch went down beside the card
    float scaleX_ = 1.f;
    float scaleY_ = 1.f;
    float age_ = 0.f;
    bool closed_ = false;
};

// "Leave the game?": No (the keyboard's first choice) and Yes.
class LeaveCard : public QuestionCard {
public:
    explicit LeaveCard(std::function<void(bool)> answered);
    eng::Sprite* noButton() const { return no_; }
    eng::Sprite* yesButton() const { return yes_; }
    eng::Sprite* focusedButton() const { return focusYes_ ? yes_ : no_; }

protected:
    void tapped(eng::Sprite* button) override;
    void tappedOutside() override;
    void keyDown(int keyCode) override;
    void keyUp(int keyCode) override;
    void typed(char32_t character) override;

private:
    void moveFocus();
    eng::Sprite* no_ = nullptr;
    eng::Sprite* yes_ = nullptr;
    eng::Sprite* ring_ = nullptr;
    bool focusYes_ = false;
};

// The sum: "a + b = [answer]" over a number pad. The answer takes digits
// only, three at most; Enter or the pad's tick checks it, a wrong one says
// "Not quite!" before the card goes.
class SumCard : public QuestionCard {
public:
    SumCard(Sum sum, std::function<void(bool)> answered);
    const Sum& sum() const { return sum_; }
    const std::string& answer() const { return answer_; }
    bool sayingNotQuite() const { return notQuite_ != nullptr && notQuite_->isVisible(); }
    eng::Sprite* digitKey(int digit) const { return digitKeys_[digit]; }
    eng::Sprite* eraseKey() const { return erase_; }
    eng::Sprite* okKey() const { return ok_; }
    eng::Sprite* closeButton() const { return close_; }
    // The digit pictures shown in the answer well, left to right.
    std::vector<std::string> shownAnswer() const;

    // How long "Not quite!" stays before the card goes.
    static constexpr float kNotQuiteSeconds = 1.5f;

    void update(float dt) override;

protected:
    void tapped(eng::Sprite* button) override;
    void keyDown(int keyCode) override;
    void keyUp(int keyCode) override;
    void typed(char32_t character) override;

private:
    void enter(char digit);
    void erase();
    void check();
    void showAnswer();

    Sum sum_;
    std::string answer_;
    bool wrong_ = false; // saying so; deaf until the card goes
    float blink_ = 0.f;
    eng::Sprite* digitKeys_[10] = {};
    eng::Sprite* erase_ = nullptr;
    eng::Sprite* ok_ = nullptr;
    eng::Sprite* close_ = nullptr;
    eng::Node* well_ = nullptr; // the answer box with its digits and caret
    eng::Sprite* caret_ = nullptr;
    std::vector<eng::Sprite*> answerDigits_;
    eng::Sprite* hint_ = nullptr;
    eng::Sprite* notQuite_ = nullptr;
};

} // namespace grownups
