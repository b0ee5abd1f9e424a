// The launcher's command line, the same on every platform: the options,
// and what a player is told about them.
#include "engine/platform.hpp"

#include <charconv>
#include <string>
#include <string_view>
#include <utility>

namespace eng {
namespace {

// Upper limit for each side in --size. The refusal text in parseRunOptions spells out 8192 as
// well, so the two change together.
constexpr int kMaxFrameSide = 8192;

// Writes `out` only on success. std::from_chars skips no leading space and takes no plus sign, so
// " 640" and "+640" both fail.
bool parseSide(std::string_view text, int& out) {
    int v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // The end-pointer test refuses trailing characters: "640px" parses as 640 but stops at the p.
    // A number too large for int sets r.ec instead.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || text.empty() || v <= 0 || v > kMaxFrameSide) {
        return false;
    }
    out = v;
    return true;
}

// Splits at the first x: "768x1024" gives 768 and 1024, while "768x1024x2" leaves "1024x2" for the
// height, which parseSide refuses. `w` may already be set when the height fails, so callers must
// discard both on false.
bool parseSize(std::string_view text, int& w, int& h) {
    const auto x = text.find('x');
    return x != std::string_view::npos && parseSide(text.substr(0, x), w) && parseSide(text.substr(x + 1), h);
}

} // namespace

bool parseRunOptions(int argc, const char* const* argv, RunOptions& out, std::string* error) {
    RunOptions opts;
    // The final move replaces the whole of `out`, so the identity has to be carried over first.
    opts.game = out.game;
    auto fail = [&](const std::string& what) {
        if (error != nullptr) {
            *error = what;
        }
        return false;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i] != nullptr ? argv[i] : "";
        // Advances `i` past the value it takes, so the loop does not read it as an option. A
        // missing, null or empty value fails, but leading dashes are accepted: "--script
        // --headless" names a script file "--headless".
        auto value = [&](std::string& into) {
            if (i + 1 >= argc || argv[i + 1] == nullptr || argv[i + 1][0] == '\0') {
                return false;
            }
            into = argv[++i];
            return true;
        };
        // Leaves the loop rather than returning, so options read earlier are still stored. "--help
        // --bogus" succeeds, but "--bogus --help" fails at its first argument.
        if (arg == "--help" || arg == "-h") {
            opts.showHelp = true;
            break;
        }
        if (arg == "--version") {
            opts.showVersion = true;
            break;
        }
        if (arg == "--headless") {
            opts.headless = true;
        } else if (arg == "--size") {
            std::string text;
            if (!value(text)) {
                return fail("--size needs WIDTHxHEIGHT");
            }
            if (!parseSize(text, opts.width, opts.height)) {
                return fail("--size " + text + ": expected WIDTHxHEIGHT, each 1 to 8192");
            }
        } else if (arg == "--writable-dir") {
            if (!value(opts.writableDir)) {
                return fail("--writable-dir needs a directory");
            }
        } else if (arg == "--script") {
            if (!value(opts.scriptFile)) {
                return fail("--script needs a file");
            }
        } else if (arg == "--resources") {
            if (!value(opts.resourceDir)) {
                return fail("--resources needs a directory");
            }
        } else {
            return fail("unknown option '" + std::string(arg) + "'");
        }
    }
    // The only write to `out`; each failure above returns before it.
    out = std::move(opts);
    return true;
}

std::string usageLine(const GameIdentity& game) {
    return "usage: " + game.command + " [--size WxH] [--headless] [--script FILE] [--writable-dir DIR] [--help] [--version]";
}

// Starts with usageLine, which has no newline of its own, so an option added there shows here too
// but still needs its own row below.
std::string helpText(const GameIdentity& game) {
    return usageLine(game) + "\nPlays " + game.title +
           " in a window. F11 or Alt+Enter switches to full screen and\n"
           "back; Escape is Back.\n"
           "\n"
           "  --size WxH          the window's size in pixels (with --headless, the frame's,\n"
           "                      " +
           std::to_string(game.frameWidth) + "x" + std::to_string(game.frameHeight) +
           " unless given)\n"
           "  --headless          no window and no sound device, for a script\n"
           "  --script FILE       play the steps in FILE in simulated time, then end\n"
           "  --writable-dir DIR  the folder the game writes its photo into\n"
           "  --help              show this help and end\n"
           "  --version           show the version and end\n";
}

std::string versionLine(const GameIdentity& game) {
    return game.command + " " + game.version + "\n";
}

} // namespace eng
