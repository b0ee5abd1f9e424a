// Play scripts. Kept free of every other engine part so the fuzzer links it alone.
#include "engine/script.hpp"

#include "core/files/decimal.hpp"
#include "engine/input.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace eng {
namespace {

// The message of the wait check in parseLine spells this bound out as 3600, so the two change
// together. At the 60 frames a second the script loop simulates, the longest wait is 216000
// frames.
constexpr double kMaxWaitSeconds = 3600.0; // an hour of game time is plenty
constexpr double kMaxCoordinate = 1.0e6;   // far beyond any screen, still exact in a float

// The keys a script may press, by name (the engine's key codes).
constexpr std::pair<std::string_view, int> kKeys[] = {
    {"back", KeyCode::Back},   {"enter", KeyCode::Enter}, {"backspace", KeyCode::Backspace},
    {"tab", KeyCode::Tab},     {"space", KeyCode::Space}, {"left", KeyCode::Left},
    {"right", KeyCode::Right}, {"up", KeyCode::Up},       {"down", KeyCode::Down}};

// No newline here, since parseScript has already cut the text at each one. The carriage return
// counts as blank so that lines ending in CR LF parse like the others.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Whitespace-separated words of one line; a word starting with '#' ends it.
std::vector<std::string_view> splitWords(std::string_view line) {
    // The words are views into the script's text, not copies, so they are good only as long as
    // that text; parseLine copies what a step keeps.
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) {
            ++i;
        }
        // Tested only where a word begins, so "tap 1 2 # go" gives three words, while the name in
        // "shot a#b.png" stays whole.
        if (i >= line.size() || line[i] == '#') {
            break;
        }
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i])) {
            ++i;
        }
        words.push_back(line.substr(start, i - start));
    }
    return words;
}

// A word as it may appear in a message: short and printable.
std::string shown(std::string_view word) {
    std::string out;
    for (char c : word.substr(0, 40)) {
        // Through unsigned char, since a negative char would be widened with its sign and print as
        // more than two hex digits.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f) {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        }
    }
    if (word.size() > 40) {
        out += "...";
    }
    return out;
}

// The whole word must be the number: "1.5s" fails because parsing stops before the end. `out` is
// written only on success.
bool parseNumber(std::string_view word, double& out) {
    const char* first = word.data();
    const char* last = word.data() + word.size();
    if (first != last && *first == '+') {
        ++first; // from_chars takes no plus sign, people write one
    }
    double value = 0.0;
    const auto result = decimalFromChars(first, last, value);
    // The empty range covers an empty word and a lone "+". A NaN has to stop here, because the
    // callers' range tests compare false with it and would let it through.
    if (result.ec != std::errc() || result.ptr != last || first == last || !std::isfinite(value)) {
        return false;
    }
    out = value;
    return true;
}

// Parses one non-empty line into a step; false with `error` filled.
bool parseLine(const std::vector<std::string_view>& w, ScriptStep& step, std::string& error) {
    // Needs at least one word; parseScript skips lines that have none.
    const std::string_view verb = w[0];
    const std::size_t args = w.size() - 1;
    // The count must match exactly, so "tap 1 2 3" fails with "expected 'tap X Y'" rather than
    // dropping the 3.
    auto wantArgs = [&](std::size_t n, const char* usage) {
        if (args != n) {
            error = std::string("expected '") + usage + "'";
            return false;
        }
        return true;
    };
    if (verb == "wait") {
        if (!wantArgs(1, "wait SECONDS")) {
            return false;
        }
        double s = 0.0;
        if (!parseNumber(w[1], s)) {
            error = "'" + shown(w[1]) + "' is not a number of seconds";
            return false;
        }
        if (s < 0.0 || s > kMaxWaitSeconds) {
            error = "wait must be between 0 and 3600 seconds";
            return false;
        }
        step.kind = ScriptStep::Kind::Wait;
        step.seconds = s;
        return true;
    }
    if (verb == "tap" || verb == "down" || verb == "move" || verb == "up") {
        const std::string usage = std::string(verb) + " X Y";
        if (!wantArgs(2, usage.c_str())) {
            return false;
        }
        double xy[2] = {0.0, 0.0};
        for (int k = 0; k < 2; ++k) {
            if (!parseNumber(w[1 + k], xy[k])) {
                error = "'" + shown(w[1 + k]) + "' is not a coordinate";
                return false;
            }
            if (std::fabs(xy[k]) > kMaxCoordinate) {
                error = "coordinate '" + shown(w[1 + k]) + "' is out of range";
                return false;
            }
        }
        // The last branch takes whatever is left, which can only be "up" while the condition above
        // admits just these four verbs. A verb added there needs its own branch here.
        step.kind = verb == "tap"    ? ScriptStep::Kind::Tap
                    : verb == "down" ? ScriptStep::Kind::Down
                    : verb == "move" ? ScriptStep::Kind::Move
                                     : ScriptStep::Kind::Up;
        step.x = static_cast<float>(xy[0]);
        step.y = static_cast<float>(xy[1]);
        return true;
    }
    if (verb == "key") {
        if (!wantArgs(1, "key NAME")) {
            return false;
        }
        for (const auto& [name, code] : kKeys) {
            if (w[1] == name) {
                step.kind = ScriptStep::Kind::Key;
                step.key = code;
                return true;
            }
        }
        // The names are written out by hand, so a key added to kKeys has to be added here too.
        error = "unknown key '" + shown(w[1]) + "' (back, enter, backspace, tab, space, left, right, up, down)";
        return false;
    }
    if (verb == "type") {
        if (!wantArgs(1, "type TEXT")) {
            return false;
        }
        // The script loop posts each char as one code point, so a multi-byte UTF-8 letter would
        // come out as several wrong ones. Its bytes are refused whether char is signed (below
        // 0x21) or unsigned (above 0x7e).
        for (char c : w[1]) {
            if (c < 0x21 || c > 0x7e) {
                error = "'" + shown(w[1]) + "' is not printable text";
                return false;
            }
        }
        step.kind = ScriptStep::Kind::Type;
        step.text = std::string(w[1]);
        return true;
    }
    if (verb == "background" || verb == "foreground") {
        if (!wantArgs(0, verb == "background" ? "background" : "foreground")) {
            return false;
        }
        step.kind = verb == "background" ? ScriptStep::Kind::Background : ScriptStep::Kind::Foreground;
        return true;
    }
    if (verb == "shot") {
        // A name with a blank in it makes two arguments and fails the count below.
        if (args == 0) {
            error = "shot needs a file name";
            return false;
        }
        if (!wantArgs(1, "shot FILE")) {
            return false;
        }
        step.kind = ScriptStep::Kind::Shot;
        step.file = std::string(w[1]);
        return true;
    }
    error = "unknown step '" + shown(verb) + "'";
    return false;
}

} // namespace

// All or nothing: the first bad line discards the steps before it. An empty text, or one of
// comments alone, is a valid script with no steps. `error` may be null and is written only on
// failure.
std::optional<std::vector<ScriptStep>> parseScript(std::string_view text, std::string* error) {
    if (text.size() > kMaxScriptBytes) {
        if (error != nullptr) {
            *error = "longer than the " + std::to_string(kMaxScriptBytes) + " bytes a script may have";
        }
        return std::nullopt;
    }
    std::vector<ScriptStep> steps;
    std::size_t pos = 0;
    int lineNo = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // The last line may lack its newline. In "wait 1\ntap 2 3" (14 bytes) the second search
        // finds none, so end is 14, pos becomes 15 and the loop stops.
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Counted before blank and comment lines are skipped, so the number matches the line in
        // the script's file.
        ++lineNo;
        const auto words = splitWords(line);
        if (words.empty()) {
            continue;
        }
        // A new step for each line, so nothing carries over from the one before into fields this
        // verb leaves alone.
        ScriptStep step;
        step.line = lineNo;
        std::string what;
        if (!parseLine(words, step, what)) {
            if (error != nullptr) {
                *error = "line " + std::to_string(lineNo) + ": " + what;
            }
            return std::nullopt;
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

} // namespace eng
