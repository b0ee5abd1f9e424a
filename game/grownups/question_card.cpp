/*
 * Shows question cards over the game and reports a yes or no through a callback. The base card
 * builds the shade, picture and listeners, turns touches into taps on registered buttons, and
 * hands keys and text to the derived card. Each derived constructor calls build first, because its
 * pictures hang from the node made there, then registers its buttons. Answers from buttons, keys
 * and timers all end in finish, which hides the card, calls back at most once and leaves removal
 * to the overlay's scheduler. The leave card tracks a focused button; the sum card tracks the
 * typed digits and a wrong-answer state.
 */
#include "grownups/question_card.hpp"

#include "app/scene_kit.hpp"
#include "engine/action.hpp"
#include "engine/engine.hpp"
#include "engine/input.hpp"

#include <algorithm>
#include <utility>

namespace grownups {
namespace {

constexpr eng::Color4B kShade{59, 42, 58, 150}; // the game's plum ink, dimmed
constexpr float kShadeSeconds = 0.2f;
constexpr float kPopSeconds = 0.3f;
constexpr float kPressedScale = 0.92f;

} // namespace

// --- the card ---------------------------------------------------------------------

QuestionCard::QuestionCard(std::function<void(bool)> answered) : answered_(std::move(answered)) {}

QuestionCard::~QuestionCard() = default;

// Must run before any addPicture without a parent, since that falls back to card_. The card node
// carries the whole design-to-screen scale, so derived cards place their pictures in plain design
// units around its centre.
void QuestionCard::build(const char* cardPicture) {
    eng::Engine* engine = eng::Engine::get();
    const eng::Size visible = engine->visibleSize();
    scaleX_ = visible.width / scene_kit::kDesignWidth;
    scaleY_ = visible.height / scene_kit::kDesignHeight;

    auto shade = std::make_unique<eng::ColorRect>(kShade);
    shade->setAnchorPoint({0, 0});
    shade->setContentSize(visible);
    // Starts clear; update raises the opacity as the card ages.
    shade->setOpacity(0);
    shade_ = add(std::move(shade));

    auto card = std::make_unique<eng::Node>();
    card->setPosition(visible.width / 2, visible.height / 2);
    // Starts at 0.7 of the final size, and EaseBackOut carries it slightly past that size before
    // it settles. For a visible width of 576, scaleX_ is 0.75 and the card starts at 0.525.
    card->setScale(scaleX_ * 0.7f, scaleY_ * 0.7f);
    card->runAction(eng::EaseBackOut::create(eng::ScaleTo::create(kPopSeconds, scaleX_, scaleY_)));
    card_ = add(std::move(card));
    picture_ = addPicture(cardPicture, 0, 0);

    // Every touch is the card's while it is up; the game below hears none.
    auto touch = std::make_unique<eng::TouchListener>();
    touch->swallowTouches = true;
    touch->onTouchBegan = [this](eng::Touch& t) {
        if (touchId_ >= 0) {
            return true; // one finger at a time answers; the others are held and ignored
        }
        // From here until release or cancel, the other handlers compare ids with this one and drop
        // every other finger. A negative id means no finger is being followed.
        touchId_ = t.id();
        const eng::Vec2 p = eng::Engine::get()->convertToGL(t.locationInView());
        pressed_ = buttonAt(p);
        press(pressed_, true);
        // Remembered now so that a tap outside must both begin and end off the card; a finger that
        // slides off the card does not count.
        touchOutside_ = pressed_ == nullptr && !onCard(p);
        return true;
    };
    touch->onTouchMoved = [this](eng::Touch& t) {
        if (t.id() == touchId_ && pressed_ != nullptr) {
            // Sliding off the button lets it up and sliding back presses it again, while pressed_
            // stays the button first touched.
            press(pressed_, buttonAt(eng::Engine::get()->convertToGL(t.locationInView())) == pressed_);
        }
    };
    touch->onTouchEnded = [this](eng::Touch& t) {
        if (t.id() != touchId_) {
            return;
        }
        // The touch state is cleared before tapped or tappedOutside runs, because either may close
        // the card.
        touchId_ = -1;
        eng::Sprite* down = std::exchange(pressed_, nullptr);
        press(down, false);
        const eng::Vec2 p = eng::Engine::get()->convertToGL(t.locationInView());
        // The finger must lift on the button it went down on: pressing one key and lifting on its
        // neighbour enters nothing.
        if (down != nullptr && buttonAt(p) == down) {
            tapped(down);
        } else if (std::exchange(touchOutside_, false) && !onCard(p)) {
            tappedOutside();
        }
    };
    // Resets the same state as a release but never answers the question.
    touch->onTouchCancelled = [this](eng::Touch& t) {
        if (t.id() != touchId_) {
            return;
        }
        touchId_ = -1;
        press(std::exchange(pressed_, nullptr), false);
        touchOutside_ = false;
    };
    addTouchListener(std::move(touch));

    auto keys = std::make_unique<eng::KeyListener>();
    keys->onKeyPressed = [this](int code) { keyDown(code); };
    keys->onKeyReleased = [this](int code) { keyUp(code); };
    keys->onText = [this](char32_t c) { typed(c); };
    addKeyListener(std::move(keys));
}

// Without a parent the picture joins card_, so x and y count from the card's centre. The parent
// takes ownership and the caller only borrows the returned pointer.
eng::Sprite* QuestionCard::addPicture(const char* file, float x, float y, eng::Node* parent) {
    auto sprite = eng::Sprite::create(scene_kit::context(), file);
    sprite->setPosition(x, y);
    return (parent != nullptr ? parent : card_)->add(std::move(sprite));
}

// A bounding box is measured in the parent's space, so its centre goes through the parent to reach
// world space. A node with no parent needs no such step.
eng::Vec2 QuestionCard::centreOf(const eng::Node* node) const {
    const eng::Rect box = node->boundingBox();
    const eng::Vec2 centre{box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2};
    return node->parent() != nullptr ? node->parent()->convertToWorldSpace(centre) : centre;
}

// The point is brought into card_'s space, where the picture's box is measured, so the test also
// holds while the card is still growing.
bool QuestionCard::onCard(eng::Vec2 glPoint) const {
    return picture_ != nullptr && picture_->boundingBox().containsPoint(card_->convertToNodeSpace(glPoint));
}

// Each button is tested in its own parent's space. The first visible match in the order of
// buttons_ wins, and null means the point is on no button.
eng::Sprite* QuestionCard::buttonAt(eng::Vec2 glPoint) const {
    for (eng::Sprite* b : buttons_) {
        if (b->isVisible() && b->boundingBox().containsPoint(b->parent()->convertToNodeSpace(glPoint))) {
            return b;
        }
    }
    return nullptr;
}

void QuestionCard::press(eng::Sprite* button, bool down) {
    if (button != nullptr) {
        button->setScale(down ? kPressedScale : 1.f);
    }
}

void QuestionCard::shake(eng::Node* node) {
    const eng::Vec2 at = node->position();
    node->stopAllActions();
    node->runAction(eng::Sequence::create(
        eng::MoveTo::create(0.05f, {at.x + 14, at.y}), eng::MoveTo::create(0.05f, {at.x - 14, at.y}),
        eng::MoveTo::create(0.05f, {at.x + 8, at.y}), eng::MoveTo::create(0.05f, {at.x - 8, at.y}),
        eng::MoveTo::create(0.04f, at)));
}

void QuestionCard::update(float dt) {
    age_ += dt;
    if (shade_ != nullptr) {
        // At an age of 0.1 s the ratio is 0.5 and the opacity 127. The min holds it at 255
        // afterwards, as a larger value would not fit the byte.
        shade_->setOpacity(static_cast<std::uint8_t>(255.f * std::min(age_ / kShadeSeconds, 1.f)));
    }
}

// The single way out for every answer. closed_ makes later calls harmless, which matters because a
// key and a pending timer can both try to close the same card.
void QuestionCard::finish(bool answer) {
    if (closed_) {
        return;
    }
    closed_ = true;
    setVisible(false);
    pauseListeners();
    // The node goes at the next frame: this may run inside one of its own
    // listeners, which must outlive the call.
    eng::Engine* engine = eng::Engine::get();
    // The handle is looked up again when the callback runs, so a card that has already been
    // destroyed by then is not touched.
    eng::NodeHandle<QuestionCard> self(this);
    engine->overlay().scheduleOnce(
        [self](float) {
            if (QuestionCard* card = self.get()) {
                card->removeFromParent();
            }
        },
        0.f);
    // Moved into a local so that nothing after questionClosed reads the card's members. The answer
    // goes out last, once the card is hidden and its removal is scheduled.
    auto answered = std::move(answered_);
    questionClosed(this);
    if (answered) {
        answered(answer);
    }
}

// --- Leave the game? -----------------------------------------------------------------

LeaveCard::LeaveCard(std::function<void(bool)> answered) : QuestionCard(std::move(answered)) {
    build("grownups_card_leave.png");
    ring_ = addPicture("grownups_focus.png", -140, -50);
    no_ = addPicture("grownups_no.png", -140, -50);
    yes_ = addPicture("grownups_yes.png", 140, -50);
    addButton(no_);
    addButton(yes_);
}

// Any button other than Yes answers No.
void LeaveCard::tapped(eng::Sprite* button) {
    scene_kit::playEffect("Click_1.mp3");
    finish(button == yes_);
}

void LeaveCard::tappedOutside() {
    finish(false); // a tap on the game is a child playing on
}

void LeaveCard::moveFocus() {
    // Flip first: the ring then moves to whichever button focusedButton names. With only two
    // choices, every arrow and Tab can share this one step.
    focusYes_ = !focusYes_;
    ring_->setPosition(focusedButton()->position());
}

void LeaveCard::keyDown(int keyCode) {
    switch (keyCode) {
        case eng::KeyCode::Left:
        case eng::KeyCode::Right:
        case eng::KeyCode::Up:
        case eng::KeyCode::Down:
        case eng::KeyCode::Tab:
            moveFocus();
            break;
        default:
            break;
    }
}

void LeaveCard::keyUp(int keyCode) {
    if (keyCode == eng::KeyCode::Back) {
        finish(true); // Back again: leaving was meant
    } else if (keyCode == eng::KeyCode::Enter || keyCode == eng::KeyCode::Space) {
        // Goes through tapped so that a key makes the same click and takes the same path as a
        // finger.
        tapped(focusedButton());
    }
}

void LeaveCard::typed(char32_t) {
    finish(false); // keys pressed at random keep the game going
}

// --- the sum -------------------------------------------------------------------------------

namespace {

// Expects a single digit from 0 to 9, since the number goes straight into the file name: 7 gives
// grownups_digit_7.png.
std::string digitPicture(int digit) {
    return "grownups_digit_" + std::to_string(digit) + ".png";
}

constexpr float kSumY = 140;
constexpr float kDigitPitch = 50;
constexpr float kSignWidth = 52;
constexpr float kSumScale = 0.9f;
constexpr float kAnswerPitch = 44;

} // namespace

SumCard::SumCard(Sum sum, std::function<void(bool)> answered) : QuestionCard(std::move(answered)), sum_(sum) {
    build("grownups_card_sum.png");
    hint_ = addPicture("grownups_hint.png", 0, 255);
    notQuite_ = addPicture("grownups_not_quite.png", 0, 258);
    notQuite_->setVisible(false);
    close_ = addPicture("grownups_close.png", 266, 392); // a sticker on the corner
    addButton(close_);

    // "a + b =" then the well, laid out from the left, a little smaller than the pad's digits.
    float x = -270;
    auto number = [&](int n) {
        // Draws exactly two digits, so 7 appears as 07 and n has to lie between 0 and 99. x is the
        // left edge of the next picture, hence the half pitch added for its centre.
        for (int d : {n / 10, n % 10}) {
            addPicture(digitPicture(d).c_str(), x + kDigitPitch / 2, kSumY)->setScale(kSumScale);
            x += kDigitPitch;
        }
        x += 8;
    };
    auto sign = [&](const char* file) {
        addPicture(file, x + kSignWidth / 2, kSumY)->setScale(kSumScale);
        x += kSignWidth + 8;
    };
    number(sum.a);
    sign("grownups_plus.png");
    number(sum.b);
    sign("grownups_equals.png");
    auto well = std::make_unique<eng::Node>();
    // From -270, two numbers of 108 and two signs of 60 bring x to 66, which puts the well's
    // centre at 162.
    well->setPosition(x + 96, kSumY);
    well_ = card()->add(std::move(well));
    addPicture("grownups_answer.png", 0, 0, well_);
    caret_ = addPicture("grownups_caret.png", 0, 0, well_);

    // 1 2 3 / 4 5 6 / 7 8 9 / erase 0 tick
    const float cols[] = {-146, 0, 146};
    const float rows[] = {20, -96, -212, -328};
    for (int d = 1; d <= 9; ++d) {
        // For key 5, 4 % 3 and 4 / 3 are both 1, so it sits at (0, -96).
        const float kx = cols[(d - 1) % 3];
        const float ky = rows[(d - 1) / 3];
        digitKeys_[d] = addPicture("grownups_key.png", kx, ky);
        addPicture(digitPicture(d).c_str(), 64, 60, digitKeys_[d]);
    }
    erase_ = addPicture("grownups_key_erase.png", cols[0], rows[3]);
    // Placed outside the loop because it belongs in the bottom row, yet stored in slot 0: tapped
    // turns the slot index into the digit entered.
    digitKeys_[0] = addPicture("grownups_key.png", cols[1], rows[3]);
    addPicture(digitPicture(0).c_str(), 64, 60, digitKeys_[0]);
    ok_ = addPicture("grownups_key_ok.png", cols[2], rows[3]);
    for (eng::Sprite* k : digitKeys_) {
        addButton(k);
    }
    addButton(erase_);
    addButton(ok_);
    showAnswer();
}

// Reads the sprites in the well rather than answer_, so it reports what is drawn.
std::vector<std::string> SumCard::shownAnswer() const {
    std::vector<std::string> out;
    for (const eng::Sprite* d : answerDigits_) {
        out.push_back(d->fileName());
    }
    return out;
}

// Rebuilds the well from answer_ after each change: old digits are removed, new ones are centred
// as a group, and the caret goes after the last. An empty answer leaves just the caret, at 0.
void SumCard::showAnswer() {
    for (eng::Sprite* d : answerDigits_) {
        d->removeFromParent();
    }
    answerDigits_.clear();
    const float width = kAnswerPitch * static_cast<float>(answer_.size());
    // For two digits the width is 88 and x starts at -50, so the digits centre on -28 and 16 and
    // the caret ends at 44.
    float x = -width / 2 - 6;
    for (char c : answer_) {
        answerDigits_.push_back(addPicture(digitPicture(c - '0').c_str(), x + kAnswerPitch / 2, 2, well_));
        x += kAnswerPitch;
    }
    caret_->setPosition(x + 6, 0);
    // Restarting the blink keeps the caret lit for half a second after each edit.
    blink_ = 0.f;
    caret_->setVisible(true);
    eng::Engine::get()->requestRedraw();
}

void SumCard::enter(char digit) {
    if (answer_.size() >= 3) {
        shake(well_); // no sum here has more digits
        return;
    }
    answer_ += digit;
    showAnswer();
}

void SumCard::erase() {
    if (!answer_.empty()) {
        answer_.pop_back();
        showAnswer();
    }
}

// An empty answer is not a wrong one: it only shakes the well and leaves the card open. A wrong
// answer gets no second try, because wrong_ then blocks further input until the timer closes the
// card.
void SumCard::check() {
    if (answer_.empty()) {
        shake(well_);
        return;
    }
    if (isRightAnswer(answer_, sum_)) {
        finish(true);
        return;
    }
    // Say so, then go: the page stays closed.
    wrong_ = true;
    hint_->setVisible(false);
    notQuite_->setVisible(true);
    caret_->setVisible(false);
    shake(well_);
    // Back may close the card during this wait; closed_ then turns the late call into nothing.
    scheduleOnce([this](float) { finish(false); }, kNotQuiteSeconds);
}

void SumCard::tapped(eng::Sprite* button) {
    // While the notice shows, every button is ignored, the close sticker included.
    if (wrong_) {
        return;
    }
    scene_kit::playEffect("Click_1.mp3");
    if (button == close_) {
        finish(false);
    } else if (button == erase_) {
        erase();
    } else if (button == ok_) {
        check();
    } else {
        for (int d = 0; d <= 9; ++d) {
            // Keys are matched by pointer, and the index becomes the character: slot 7 enters '7'.
            if (button == digitKeys_[d]) {
                enter(static_cast<char>('0' + d));
            }
        }
    }
}

void SumCard::keyDown(int keyCode) {
    if (!wrong_ && keyCode == eng::KeyCode::Backspace) {
        erase();
    }
}

void SumCard::keyUp(int keyCode) {
    if (keyCode == eng::KeyCode::Back) {
        finish(false); // Escape cancels, even while "Not quite!" shows
    } else if (!wrong_ && keyCode == eng::KeyCode::Enter) {
        check();
    }
}

void SumCard::typed(char32_t character) {
    if (wrong_) {
        return;
    }
    if (character >= U'0' && character <= U'9') {
        // The range test above leaves only ASCII digits, so narrowing the character loses nothing.
        enter(static_cast<char>(character));
    } else {
        shake(well_); // digits only: a letter is refused, not kept
    }
}

void SumCard::update(float dt) {
    // The base call must stay, as it drives the shade's fade.
    QuestionCard::update(dt);
    blink_ += dt;
    // wrong_ stops the blinking so that the caret hidden by check does not come back.
    if (!wrong_ && blink_ >= 0.5f) {
        blink_ = 0.f;
        caret_->setVisible(!caret_->isVisible());
        eng::Engine::get()->requestRedraw(); // a resting screen still shows the caret blink
    }
}

} // namespace grownups
