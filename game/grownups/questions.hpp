// The questions a grown-up answers before the game lets go of a child:
// "Leave the game?" and a sum before a web page opens. They are drawn in the
// game, over whatever scene runs (a fade under them included), in the engine's
// overlay: the game keeps drawing while one is up and the scene below hears
// nothing. Touch, mouse and keyboard all answer them. Everything here runs on
// the game thread.
//
// A second question while one is up is refused: its answered(false) comes at
// once. A question still up when the game ends is never answered.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace grownups {

// Asks "Leave the game?" over the running scene; answered(true) when the player chose to
// leave (Yes, or Back again), false otherwise. Answers come later, on the game thread.
void askToLeave(std::function<void(bool leave)> answered);
// Asks a sum of two two-digit numbers that carry; answered(true) only for the right sum.
void askSum(std::function<void(bool right)> answered);
bool asking(); // a question is up

// Every picture a question shows. A scene whose buttons ask names them as
// ahead of a tap, so a question decodes nothing when it comes up.
std::vector<std::string> pictures();

// --- the sum itself ------------------------------------------------------------

struct Sum {
    int a = 0;
    int b = 0;
    int answer() const { return a + b; }
};

// Two numbers from 12 to 49 whose ones carry (beyond counting on fingers),
// drawn from the system's random source.
Sum randomSum();
// True only when `typed` is the answer written plainly: digits alone, no
// sign, space, leading zero or anything after ("25abc" is no answer).
bool isRightAnswer(std::string_view typed, Sum sum);
// Where the sums come from; tests set their own, an empty function restores
// randomSum.
void setSumSource(std::function<Sum()> source);

} // namespace grownups
