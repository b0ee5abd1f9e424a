/*
 * Puts one question card at a time on the engine's overlay and keeps the overlay modal until the
 * card reports back through questionClosed. Both ask functions go through show, which either
 * answers false at once or hands the callback to a new card. The handle in current() is the state
 * they share: asking reads it and questionClosed clears it. The sums and the check of a typed
 * answer need no card.
 */
#include "grownups/questions.hpp"

#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "grownups/question_card.hpp"

#include <random>
#include <utility>

namespace grownups {
namespace {

// The card up now; it reads as null once the engine that drew it is gone.
eng::NodeHandle<QuestionCard>& current() {
    static eng::NodeHandle<QuestionCard> card;
    return card;
}

// Empty means randomSum; askSum tests for that, since calling an empty std::function throws.
std::function<Sum()>& sumSource() {
    static std::function<Sum()> source;
    return source;
}

template <class Card, class... Args>
void show(const char* what, std::function<void(bool)> answered, Args&&... args) {
    eng::Engine* engine = eng::Engine::get();
    if (engine == nullptr || !engine->hasView()) {
        eng::log("grown-ups: no game on screen to ask \"%s\"; the answer is no", what);
        if (answered) {
            answered(false);
        }
        return;
    }
    if (asking()) {
        eng::log("grown-ups: a question is already up; \"%s\" is not asked", what);
        if (answered) {
            answered(false);
        }
        return;
    }
    // The callback goes in last, so a card's constructor must take it after its other arguments.
    auto card = std::make_unique<Card>(std::forward<Args>(args)..., std::move(answered));
    current() = engine->overlay().add(std::move(card));
    engine->setOverlayModal(true);
}

} // namespace

void questionClosed(const QuestionCard* card) {
    // A card that is no longer the current one must not end the modal state under its successor.
    if (current().get() == card) {
        current() = nullptr;
        if (eng::Engine* engine = eng::Engine::get()) {
            engine->setOverlayModal(false);
        }
    }
}

void askToLeave(std::function<void(bool leave)> answered) {
    show<LeaveCard>("Leave the game?", std::move(answered));
}

void askSum(std::function<void(bool right)> answered) {
    const std::function<Sum()>& source = sumSource();
    // The sum is drawn before show can refuse, so a refused question still uses one up.
    show<SumCard>("a sum for grown-ups", std::move(answered), source ? source() : randomSum());
}

bool asking() {
    const QuestionCard* card = current().get();
    return card != nullptr && !card->closed();
}

std::vector<std::string> pictures() {
    std::vector<std::string> all = {
        "grownups_card_leave.png", "grownups_focus.png",    "grownups_no.png",        "grownups_yes.png",
        "grownups_card_sum.png",   "grownups_hint.png",     "grownups_not_quite.png", "grownups_close.png",
        "grownups_plus.png",       "grownups_equals.png",   "grownups_answer.png",    "grownups_caret.png",
        "grownups_key.png",        "grownups_key_erase.png", "grownups_key_ok.png"};
    for (int d = 0; d <= 9; ++d) {
        all.push_back("grownups_digit_" + std::to_string(d) + ".png");
    }
    return all;
}

Sum randomSum() {
    // The system's source (getrandom on Linux, the browser's crypto in a
    // page): a child cannot learn the sums by starting the game again.
    std::random_device device;
    std::uniform_int_distribution<int> number(12, 49);
    Sum s;
    do {
        s.a = number(device);
    } while (s.a % 10 == 0); // no second number carries with it
    // Ends for every first number left: with a = 21 only a ones digit of 9 carries, which 19, 29,
    // 39 and 49 have.
    do {
        s.b = number(device);
    } while (s.b % 10 == 0 || s.a % 10 + s.b % 10 < 10);
    return s;
}

bool isRightAnswer(std::string_view typed, Sum sum) {
    // Three digits keep the value at 999 or less, so the int below cannot overflow.
    if (typed.empty() || typed.size() > 3 || typed.front() == '0') {
        return false;
    }
    int value = 0;
    for (char c : typed) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return value == sum.answer();
}

void setSumSource(std::function<Sum()> source) {
    sumSource() = std::move(source);
}

} // namespace grownups
