/*
 * Checks the engine's text-facing edges: how a play script is parsed into steps, how the command
 * line becomes run options, what the usage, help and version text say, when a run is refused for
 * want of a display, and which folder files are written to. The script tests are table driven: a
 * row pairs input text with the steps or error words expected, and a parameterised body feeds it
 * to eng::parseScript. Later tests loop over local tables and tag the current row with
 * SCOPED_TRACE. The display and folder tests change process-wide state, namely environment
 * variables and the log sink, so they save the old value first and put it back afterwards.
 */
#include "engine/application.hpp"
#include "engine/files.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/platform.hpp"
#include "engine/script.hpp"
#include "support/headless.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Kind = eng::ScriptStep::Kind;

struct Expected {
    Kind kind;
    int line;
    double seconds = 0.0;
    float x = 0.f, y = 0.f;
    std::string file;
    int key = 0;
    std::string text;
};

// The name becomes the suffix of the generated test's name, so it must be unique within its table
// and made of characters GoogleTest accepts there, which rules out spaces and dashes.
struct ValidCase {
    const char* name;
    std::string text;
    std::vector<Expected> steps;
};

class ValidScript : public ::testing::TestWithParam<ValidCase> {};

// Compares the parsed steps with the expected ones field by field, including fields that the
// step's kind has no use for, so stray values left in a step are caught.
TEST_P(ValidScript, ParsesIntoSteps) {
    const ValidCase& c = GetParam();
    std::string error = "untouched";
    const auto steps = eng::parseScript(c.text, &error);
    // ASSERT rather than EXPECT, because the lines below dereference the optional.
    ASSERT_TRUE(steps.has_value()) << error;
    // The sizes must agree before the loop starts, since it indexes both lists with one counter.
    // For the rows that expect no steps this is the whole check: empty or comment-only text must
    // give an empty list, not a failure.
    ASSERT_EQ(steps->size(), c.steps.size());
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const eng::ScriptStep& got = (*steps)[i];
        const Expected& want = c.steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_EQ(got.line, want.line);
        EXPECT_DOUBLE_EQ(got.seconds, want.seconds);
        EXPECT_FLOAT_EQ(got.x, want.x);
        EXPECT_FLOAT_EQ(got.y, want.y);
        EXPECT_EQ(got.file, want.file);
        EXPECT_EQ(got.key, want.key);
        EXPECT_EQ(got.text, want.text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ValidScript,
    ::testing::Values(ValidCase{"Empty", "", {}},
                      ValidCase{"OnlyCommentsAndBlanks", "# a playthrough\n\n   \n\t# indented\n", {}},
                      ValidCase{"EveryStep",
                                "wait 1.5\ntap 10 20\ndown 1 2\nmove 3.5 4\nup 5 6\nkey back\nbackground\nforeground\n"
                                "shot out/a.png\n",
                                {{Kind::Wait, 1, 1.5},
                                 {Kind::Tap, 2, 0, 10, 20},
                                 {Kind::Down, 3, 0, 1, 2},
                                 {Kind::Move, 4, 0, 3.5f, 4},
                                 {Kind::Up, 5, 0, 5, 6},
                                 {Kind::Key, 6, 0, 0, 0, "", eng::KeyCode::Back},
                                 {Kind::Background, 7},
                                 {Kind::Foreground, 8},
                                 {Kind::Shot, 9, 0, 0, 0, "out/a.png"}}},
                      // Line numbers count the skipped lines too, so errors point at the file.
                      ValidCase{"LineNumbersCountSkippedLines",
                                "# start\n\nwait 0\n  # again\ntap 1 1\n",
                                {{Kind::Wait, 3, 0.0}, {Kind::Tap, 5, 0, 1, 1}}},
                      ValidCase{"WindowsLineEndingsAndNoFinalNewline",
                                "wait 2\r\nkey back\r\nshot x.png",
                                {{Kind::Wait, 1, 2.0},
                                 {Kind::Key, 2, 0, 0, 0, "", eng::KeyCode::Back},
                                 {Kind::Shot, 3, 0, 0, 0, "x.png"}}},
                      ValidCase{"EveryKeyAndTypedText",
                                "key enter\nkey backspace\nkey tab\nkey space\nkey left\nkey right\nkey up\n"
                                "key down\ntype 25abc\ntype !~\n",
                                {{Kind::Key, 1, 0, 0, 0, "", eng::KeyCode::Enter},
                                 {Kind::Key, 2, 0, 0, 0, "", eng::KeyCode::Backspace},
                                 {Kind::Key, 3, 0, 0, 0, "", eng::KeyCode::Tab},
                                 {Kind::Key, 4, 0, 0, 0, "", eng::KeyCode::Space},
                                 {Kind::Key, 5, 0, 0, 0, "", eng::KeyCode::Left},
                                 {Kind::Key, 6, 0, 0, 0, "", eng::KeyCode::Right},
                                 {Kind::Key, 7, 0, 0, 0, "", eng::KeyCode::Up},
                                 {Kind::Key, 8, 0, 0, 0, "", eng::KeyCode::Down},
                                 {Kind::Type, 9, 0, 0, 0, "", 0, "25abc"},
                                 {Kind::Type, 10, 0, 0, 0, "", 0, "!~"}}},
                      ValidCase{"TabsSpacesAndTrailingComment",
                                "\t tap \t -4  +7.25   # near the corner\n",
                                {{Kind::Tap, 1, 0, -4, 7.25f}}},
                      ValidCase{"WaitLimits",
                                "wait 0\nwait 3600\nwait 1e-3\n",
                                {{Kind::Wait, 1, 0.0}, {Kind::Wait, 2, 3600.0}, {Kind::Wait, 3, 0.001}}}),
    [](const ::testing::TestParamInfo<ValidCase>& p) { return std::string(p.param.name); });

// The two strings are matched separately, so the wording between the line number and the key
// phrase can change without breaking a row.
struct InvalidCase {
    const char* name;
    std::string text;
    std::string expectedPrefix; // the error starts with the line
    std::string mentions;       // and says what is wrong
};

class InvalidScript : public ::testing::TestWithParam<InvalidCase> {};

// Passing 0 as the start position makes rfind try only the beginning of the string, so it returns
// 0 exactly when the error starts with the prefix. The later find accepts the phrase anywhere.
TEST_P(InvalidScript, FailsNamingTheLine) {
    const InvalidCase& c = GetParam();
    std::string error;
    const auto steps = eng::parseScript(c.text, &error);
    EXPECT_FALSE(steps.has_value());
    EXPECT_EQ(error.rfind(c.expectedPrefix, 0), 0u) << error;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
}

// Two literals are written with care. "type a\x01" "b\n" is split because a hex escape swallows
// every hex digit after it, so an unsplit \x01b would be read as one escape. The NulByteInStep
// text is built with an explicit length, since a plain C string would end at the NUL and the byte
// under test would never reach the parser. The number rows cover text that a general float reader
// may accept but a script may not: inf, nan, and 1e400, which is too large for a double.
INSTANTIATE_TEST_SUITE_P(
    Scripts, InvalidScript,
    ::testing::Values(InvalidCase{"UnknownStep", "wait 1\njump 3 4\n", "line 2: ", "jump"},
                      InvalidCase{"KeywordsAreLowerCase", "WAIT 1\n", "line 1: ", "WAIT"},
                      InvalidCase{"WaitWithoutNumber", "wait\n", "line 1: ", "wait SECONDS"},
                      InvalidCase{"WaitNotANumber", "\n\nwait soon\n", "line 3: ", "soon"},
                      InvalidCase{"WaitTrailingJunk", "wait 1s\n", "line 1: ", "1s"},
                      InvalidCase{"WaitNegative", "wait -0.5\n", "line 1: ", "between 0 and 3600"},
                      InvalidCase{"WaitTooLong", "wait 3600.5\n", "line 1: ", "between 0 and 3600"},
                      InvalidCase{"WaitInfinite", "wait inf\n", "line 1: ", "inf"},
                      InvalidCase{"WaitNaN", "wait nan\n", "line 1: ", "nan"},
                      InvalidCase{"WaitHuge", "wait 1e400\n", "line 1: ", "1e400"},
                      InvalidCase{"TapMissingY", "tap 10\n", "line 1: ", "tap X Y"},
                      InvalidCase{"TapExtraWord", "tap 1 2 3\n", "line 1: ", "tap X Y"},
                      InvalidCase{"MoveNaN", "down 1 1\nmove nan 2\n", "line 2: ", "nan"},
                      InvalidCase{"UpInfinite", "up 1 -inf\n", "line 1: ", "-inf"},
                      InvalidCase{"CoordinateOutOfRange", "down 1e30 0\n", "line 1: ", "out of range"},
                      InvalidCase{"KeyOtherThanBack", "key home\n", "line 1: ", "home"},
                      InvalidCase{"KeyAlone", "key\n", "line 1: ", "key NAME"},
                      InvalidCase{"KeyNamesAreLowerCase", "key Enter\n", "line 1: ", "Enter"},
                      InvalidCase{"TypeAlone", "type\n", "line 1: ", "type TEXT"},
                      InvalidCase{"TypeTwoWords", "type 1 2\n", "line 1: ", "type TEXT"},
                      InvalidCase{"TypeNotPrintable", "type a\x01" "b\n", "line 1: ", "\\x01"},
                      InvalidCase{"TypeNotAscii", "type caf\xc3\xa9\n", "line 1: ", "not printable"},
                      InvalidCase{"ShotWithoutFile", "shot\n", "line 1: ", "file"},
                      InvalidCase{"ShotWithCommentOnly", "shot # later\n", "line 1: ", "file"},
                      InvalidCase{"ShotTwoFiles", "shot a.png b.png\n", "line 1: ", "shot FILE"},
                      InvalidCase{"BackgroundWithArgument", "background now\n", "line 1: ", "background"},
                      // The first bad line is reported even when later ones are bad too.
                      InvalidCase{"FirstErrorWins", "wait 1\nfly\nswim\n", "line 2: ", "fly"},
                      InvalidCase{"NulByteInStep", std::string("wait 1\nta\0p 1 2\n", 15), "line 2: ", "\\x00"}),
    [](const ::testing::TestParamInfo<InvalidCase>& p) { return std::string(p.param.name); });

TEST(ScriptErrors, LongOrBinaryWordsAreShownShortAndPrintable) {
    // The escape byte sits at index 3, near the front, so it must still show up as the printable
    // text \x1b after the 500-character word has been cut to keep the whole message under 120
    // characters.
    std::string word(500, 'z');
    word[3] = '\x1b';
    std::string error;
    ASSERT_FALSE(eng::parseScript(word + " 1\n", &error).has_value());
    EXPECT_LT(error.size(), 120u) << error;
    EXPECT_EQ(error.find('\x1b'), std::string::npos);
    EXPECT_NE(error.find("\\x1b"), std::string::npos) << error;
}

// The bound holds for the text itself, whoever read it: one byte over is
// refused whole (even a script of nothing but comments), the bound itself is fine.
TEST(ScriptErrors, TextBeyondTheBoundIsRefusedWhole) {
    // One comment line that fills the bound exactly, its newline being the last byte allowed.
    std::string text(eng::kMaxScriptBytes, '#');
    text[eng::kMaxScriptBytes - 1] = '\n';
    EXPECT_TRUE(eng::parseScript(text, nullptr).has_value());
    // The extra byte merely starts another comment, so nothing but the length can make this parse
    // fail.
    text += "#";
    std::string error;
    EXPECT_FALSE(eng::parseScript(text, &error).has_value());
    EXPECT_NE(error.find("longer than the 4194304 bytes"), std::string::npos) << error;
}

// Covers both outcomes, because a failing parse is the one with a message to store and must skip
// that when given no place for it.
TEST(ScriptErrors, NullErrorPointerIsAllowed) {
    EXPECT_FALSE(eng::parseScript("nope\n", nullptr).has_value());
    EXPECT_TRUE(eng::parseScript("wait 1\n", nullptr).has_value());
}

// The launcher's command line, which says which script to play and how.
TEST(RunOptions, ParsesEveryOption) {
    // The first entry is the program name, and parsing starts after it. The array has no
    // terminating null pointer, so the count passed below must match its 10 entries and the parser
    // must stay within it.
    const char* argv[] = {"dressup", "--headless", "--size",   "360x640",     "--writable-dir",
                          "/tmp/w",  "--script",   "play.txt", "--resources", "res"};
    eng::RunOptions o;
    std::string error;
    ASSERT_TRUE(eng::parseRunOptions(10, argv, o, &error)) << error;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.width, 360);
    EXPECT_EQ(o.height, 640);
    EXPECT_EQ(o.writableDir, "/tmp/w");
    EXPECT_EQ(o.scriptFile, "play.txt");
    EXPECT_EQ(o.resourceDir, "res");

    // With only the program name the parse succeeds and the fields keep their defaults; a width of
    // 0 is what the options hold when no size was given.
    const char* none[] = {"dressup"};
    eng::RunOptions d;
    ASSERT_TRUE(eng::parseRunOptions(1, none, d, &error));
    EXPECT_FALSE(d.headless);
    EXPECT_EQ(d.width, 0);
    EXPECT_TRUE(d.scriptFile.empty());
}

// Runs bad command lines one at a time and checks three things: the parse fails, the message names
// the offending argument, and the options passed in are unchanged.
TEST(RunOptions, RejectsBadArguments) {
    struct Case {
        std::vector<const char*> args;
        const char* mentions;
    };
    // The rows cover unknown options, options whose value is missing or empty, stray words, and
    // sizes that are malformed or out of range. "0x100" must be read as width 0 and height 100,
    // and refused for the zero, not taken as a hexadecimal number. "8193x100" is one past the
    // largest width, which the edge case after the loop accepts.
    const std::vector<Case> cases = {
        {{"--fullscreen"}, "--fullscreen"}, {{"--size"}, "--size"},
        {{"--size", "0x100"}, "--size"},    {{"--size", "100x0"}, "--size"},
        {{"--size", "-5x100"}, "--size"},   {{"--size", "8193x100"}, "--size"},
        {{"--size", "100"}, "--size"},      {{"--size", "100x200x3"}, "--size"},
        {{"--size", "1e3x100"}, "--size"},  {{"--script"}, "--script"},
        {{"--script", ""}, "--script"},     {{"--writable-dir"}, "--writable-dir"},
        {{"--resources"}, "--resources"},   {{"--headless", "extra"}, "extra"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"dressup"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // The second argument is added to the trace only if there is one, as some rows hold a
        // single argument.
        SCOPED_TRACE(std::string(c.args.front()) + (c.args.size() > 1 ? std::string(" ") + c.args[1] : ""));
        eng::RunOptions o;
        // A marker value to detect partial writes: a parser that stored values as it went would
        // replace it with an empty string on the row {"--script", ""} before reporting the error.
        o.scriptFile = "kept";
        std::string error;
        EXPECT_FALSE(eng::parseRunOptions(static_cast<int>(argv.size()), argv.data(), o, &error));
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        EXPECT_EQ(o.scriptFile, "kept") << "a failed parse must leave the options alone";
    }
    // Both ends of the accepted range in one size: 8192 is the largest width and 1 is a valid
    // height.
    const char* edge[] = {"dressup", "--size", "8192x1"};
    eng::RunOptions o;
    EXPECT_TRUE(eng::parseRunOptions(3, edge, o, nullptr));
    EXPECT_EQ(o.width, 8192);
}

// The game names itself; the command line only adds to what the game gave.
TEST(RunOptions, ParsingKeepsTheGamesIdentity) {
    // The identity is filled in before parsing, so a parser that began by resetting the options to
    // their defaults would fail here.
    eng::RunOptions o;
    o.game.title = "A Game";
    o.game.frameWidth = 300;
    o.game.threadName = "its-thread";
    const char* argv[] = {"dressup", "--headless"};
    ASSERT_TRUE(eng::parseRunOptions(2, argv, o, nullptr));
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.game.title, "A Game");
    EXPECT_EQ(o.game.frameWidth, 300);
    EXPECT_EQ(o.game.threadName, "its-thread");
}

// --help and --version answer at once: what follows them is not read, and a
// bad argument before them is still an error.
TEST(RunOptions, HelpAndVersionEndTheParse) {
    struct Case {
        std::vector<const char*> args;
        bool parses, help, version;
    };
    // Order decides the outcome. In "--headless --help --no-such-option" the parse stops at --help
    // and succeeds without seeing the unknown option; with "--no-such-option --help" it fails
    // first and showHelp stays false.
    const std::vector<Case> cases = {
        {{"--help"}, true, true, false},
        {{"-h"}, true, true, false},
        {{"--version"}, true, false, true},
        {{"--headless", "--help", "--no-such-option"}, true, true, false},
        {{"--version", "--size", "0x0"}, true, false, true},
        {{"--no-such-option", "--help"}, false, false, false},
        {{"--size", "0x0", "--version"}, false, false, false},
        {{"--headless"}, true, false, false},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"dressup"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(std::string(c.args.front()) + (c.args.size() > 1 ? std::string(" ") + c.args[1] : ""));
        eng::RunOptions o;
        EXPECT_EQ(eng::parseRunOptions(static_cast<int>(argv.size()), argv.data(), o, nullptr), c.parses);
        EXPECT_EQ(o.showHelp, c.help);
        EXPECT_EQ(o.showVersion, c.version);
    }
}

// What a player reads names the command the game gives and the options a
// player types, not the one the launcher's script adds.
TEST(RunOptions, UsageNamesTheCommandAndThePlayersOptions) {
    // The values differ from anything the engine would plausibly supply itself, so finding them in
    // the text shows that they came from this struct.
    eng::GameIdentity game;
    game.title = "A Game";
    game.command = "a-game";
    game.version = "1.2";
    game.frameWidth = 300;
    game.frameHeight = 400;
    const std::string usage = eng::usageLine(game);
    const std::string help = eng::helpText(game);
    EXPECT_EQ(usage.rfind("usage: a-game [", 0), 0u) << usage;
    EXPECT_EQ(usage.find('\n'), std::string::npos) << "one line, for the log";
    // The help text opens with the very line that usageLine returns, so the two cannot drift
    // apart.
    EXPECT_EQ(help.rfind(usage + "\n", 0), 0u) << help;
    for (const char* option : {"--size WxH", "--headless", "--script FILE", "--writable-dir DIR", "--help", "--version"}) {
        // The same option is looked for in two layouts: in brackets within the usage line, as in
        // "[--size WxH]", and in the help at the start of a line after two spaces, followed by at
        // least one space.
        EXPECT_NE(usage.find(std::string("[") + option + "]"), std::string::npos) << option << "\n" << usage;
        EXPECT_NE(help.find(std::string("\n  ") + option + " "), std::string::npos) << option << "\n" << help;
    }
    // --resources is an option the parser accepts, yet neither text may show it.
    for (const std::string& text : {usage, help}) {
        EXPECT_EQ(text.find("--resources"), std::string::npos) << text;
        EXPECT_EQ(text.find("dressup"), std::string::npos) << text;
    }
    EXPECT_NE(help.find("A Game"), std::string::npos) << help;
    EXPECT_NE(help.find("300x400"), std::string::npos) << "the default frame is the game's\n" << help;
    EXPECT_EQ(help.back(), '\n');
    // The version line carries its own newline, unlike the usage line, so a caller prints it as it
    // is.
    EXPECT_EQ(eng::versionLine(game), "a-game 1.2\n");
}

// Sets (a value) or unsets (nothing) environment variables for one scope.
class ScopedEnv {
public:
    // Records the old value of a variable before changing it. The old text is copied into a
    // std::string because the pointer from getenv may stop being valid once the environment is
    // modified. A name should be listed only once: a second entry would save the value just set by
    // the first, and the destructor would restore that one last.
    explicit ScopedEnv(const std::vector<std::pair<const char*, std::optional<std::string>>>& vars) {
        for (const auto& [name, value] : vars) {
            const char* old = std::getenv(name);
            saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
            put(name, value);
        }
    }
    // A variable that did not exist before was saved as an empty optional, so put removes it again
    // instead of leaving it set to an empty string.
    ~ScopedEnv() {
        for (const auto& [name, value] : saved_) {
            put(name, value);
        }
    }
    // A copy would restore the same variables a second time, possibly undoing changes made after
    // the first restore.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Keeps "set but empty" apart from "not set": an optional holding "" calls setenv, and only an
    // optional without a value calls unsetenv. The "both empty" display case relies on this
    // difference.
    static void put(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    // Holds the name pointers without copying the characters, so the names must outlive this
    // object; the callers pass string literals.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// A minimal application that records whether its launch callback ran, so a test can tell that a
// run ended before reaching it.
class NeverLaunched : public eng::Application {
public:
    bool applicationDidFinishLaunching() override {
        launched = true;
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    bool launched = false;
};

// A window with no display to show it on is refused in one line, before
// anything starts; a display of either kind, a driver chosen by the caller or
// --headless lets the game run.
TEST(RunOptions, AWindowWithoutADisplayIsRefusedInOneLine) {
    using Value = std::optional<std::string>;
    struct Case {
        const char* name;
        Value display, wayland, driver;
        bool headless;
        bool refused;
    };
    // In these rows {} means the variable is removed and "" means it is set to nothing. Both must
    // count as having no display, so the first two rows expect the same refusal.
    const std::vector<Case> cases = {
        {"nothing set", {}, {}, {}, false, true},
        {"both empty", "", "", {}, false, true},
        {"X11", ":0", {}, {}, false, false},
        {"Wayland", {}, "wayland-0", {}, false, false},
        {"a driver chosen", {}, {}, "dummy", false, false},
        {"headless", {}, {}, {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one pass of the loop, so the caller's own display settings cannot affect a row
        // and are back in place before the next one.
        ScopedEnv env({{"DISPLAY", c.display}, {"WAYLAND_DISPLAY", c.wayland}, {"SDL_VIDEODRIVER", c.driver}});
        std::vector<std::string> lines;
        // The sink holds a reference to lines, which is destroyed at the end of this pass, so the
        // sink must not stay installed beyond it.
        const eng::LogSink old = eng::setLogSink([&lines](const std::string& line) { lines.push_back(line); });
        eng::RunOptions o;
        o.game.command = "a-game";
        o.headless = c.headless;
        EXPECT_EQ(eng::reportMissingDisplay(o), c.refused);
        // The old sink goes back before the ASSERT below, which leaves the test function at once
        // when it fails and would otherwise leave the sink pointing at a dead vector.
        eng::setLogSink(old);
        if (c.refused) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].rfind("a-game: no display", 0), 0u) << lines[0];
            EXPECT_NE(lines[0].find("--headless"), std::string::npos) << lines[0];
        } else {
            // lines.front() is evaluated only when the expectation fails, and then the list has at
            // least one entry.
            EXPECT_TRUE(lines.empty()) << lines.front();
        }
    }
    // The whole run ends there, with nothing launched.
    ScopedEnv none({{"DISPLAY", {}}, {"WAYLAND_DISPLAY", {}}, {"SDL_VIDEODRIVER", {}}});
    // Discards the refusal message, whose wording the loop has already checked.
    const eng::LogSink old = eng::setLogSink([](const std::string&) {});
    NeverLaunched app;
    eng::RunOptions o;
    o.game.command = "a-game";
    // The refusal comes back as a return value of 1, and the launched flag shows that the
    // application's launch callback was not called on the way.
    EXPECT_EQ(eng::runApplication(app, o), 1);
    eng::setLogSink(old);
    EXPECT_FALSE(app.launched);
}

// The per-user folder carries the names the game gives; without them the
// engine writes beside itself rather than under a name of its own.
TEST(WritableDir, PreferenceFolderIsNamedByTheGame) {
    testkit::TempDir home;
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied before the setenv below, which may invalidate the pointer from getenv. Afterwards old
    // is used only to tell whether the variable existed.
    const std::string saved = old != nullptr ? old : "";
    // Points the per-user data folder at a temporary directory, so the expected paths are known
    // and the real one is left alone.
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    struct Case {
        const char* organisation;
        const char* application;
        std::string expected;
    };
    // The application name is the one that matters: with only "maker" the result is still ".",
    // while with only "Thing" the folder is directly under the data directory, with no doubled
    // slash where the organisation would go.
    for (const Case& c :
         {Case{"", "", "."}, Case{"maker", "", "."}, Case{"maker", "Thing", home.path() + "/maker/Thing"},
          Case{"", "Thing", home.path() + "/Thing"}}) {
        SCOPED_TRACE(std::string(c.organisation) + "/" + c.application);
        // A new object for each row, because a folder set explicitly at the end of one pass would
        // override the preference folder in the next.
        eng::Files files;
        files.setPreferenceFolder(c.organisation, c.application);
        EXPECT_EQ(files.writableDir(), c.expected);
        files.setWritableDir("/somewhere/else");
        EXPECT_EQ(files.writableDir(), "/somewhere/else") << "an explicit folder wins";
    }
    // Restored by hand, so the checks above use EXPECT, which carries on after a failure; an
    // ASSERT would return early and leave the variable pointing at the temporary directory for
    // later tests.
    if (old != nullptr) {
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
}

} // namespace
