// The launcher end to end (the desktop host, the game's library, a script)
// and the desktop host's own helpers.
#include "engine/script.hpp"
#include "support/jvm_support.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The launcher the game ships with (its host native, no JVM), and the Java
// host's, the JNI path.
const std::string kLauncher = std::string(DRESSUP_BINARY_DIR) + "/bin/dressup";
const std::string kJvmLauncher = std::string(DRESSUP_BINARY_DIR) + "/bin/dressup-jvm";

class Scratch {
public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "dressup-launch-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~Scratch() {
        std::error_code ec;
        if (!path_.empty()) {
            fs::remove_all(path_, ec);
        }
    }
    const fs::path& path() const { return path_; }
    fs::path file(const std::string& name) const { return path_ / name; }
    void write(const std::string& name, const std::string& text) const { std::ofstream(file(name)) << text; }

private:
    fs::path path_;
};

struct LaunchResult {
    int status = -1;
    std::string output;
};

// Runs a launcher in `dir` (relative shot files land there); `env` is put
// before it on the command line ("HOME=/x").
LaunchResult launch(const Scratch& dir, const std::string& args, const std::string& env = "",
                    const std::string& launcher = kLauncher) {
    const fs::path out = dir.file("launcher.out");
    const std::string cmd =
        "cd '" + dir.path().string() + "' && " + env + " '" + launcher + "' " + args + " > '" + out.string() + "' 2>&1";
    LaunchResult run;
    const int raw = std::system(cmd.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(out);
    std::ostringstream text;
    text << in.rdbuf();
    run.output = text.str();
    return run;
}

// Where a line first shows in the output, or npos.
std::size_t at(const LaunchResult& run, const std::string& text) {
    return run.output.find(text);
}

std::string headless(const Scratch& dir, const std::string& script, const std::string& extra = "") {
    return "--headless --writable-dir '" + dir.file("data").string() + "' --script '" + dir.file(script).string() +
           "'" + (extra.empty() ? "" : " " + extra);
}

std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A decoded picture's pixels, RGBA.
struct Pixels {
    int width = 0, height = 0;
    std::vector<Uint32> rgba;
    Uint32 at(int x, int y) const { return rgba[static_cast<std::size_t>(y) * width + x]; }
    static bool dark(Uint32 p) {
        const SDL_PixelFormat* f = format();
        Uint8 r, g, b, a;
        SDL_GetRGBA(p, f, &r, &g, &b, &a);
        return r < 24 && g < 24 && b < 24;
    }
    static const SDL_PixelFormat* format() {
        static SDL_PixelFormat* f = SDL_AllocFormat(SDL_PIXELFORMAT_RGBA32);
        return f;
    }
};

std::optional<Pixels> readPixels(const fs::path& file) {
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    if (loaded == nullptr) {
        return std::nullopt;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (rgba == nullptr) {
        return std::nullopt;
    }
    Pixels p;
    p.width = rgba->w;
    p.height = rgba->h;
    p.rgba.resize(static_cast<std::size_t>(p.width) * p.height);
    for (int y = 0; y < p.height; ++y) {
        std::memcpy(&p.rgba[static_cast<std::size_t>(y) * p.width],
                    static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch, static_cast<std::size_t>(p.width) * 4);
    }
    SDL_FreeSurface(rgba);
    return p;
}

struct Picture {
    int width = 0, height = 0;
    std::size_t colours = 0;
};

// Decodes a PNG and counts its distinct colours (up to a few).
std::optional<Picture> readPicture(const fs::path& file) {
    const std::optional<Pixels> pixels = readPixels(file);
    if (!pixels) {
        return std::nullopt;
    }
    Picture p{pixels->width, pixels->height, 0};
    std::set<Uint32> seen;
    for (int y = 0; y < p.height && seen.size() < 16; y += 3) {
        for (int x = 0; x < p.width && seen.size() < 16; x += 3) {
            seen.insert(pixels->at(x, y));
        }
    }
    p.colours = seen.size();
    return p;
}

TEST(Launcher, ScriptedHeadlessRunSavesScreenshots) {
    struct Case {
        const char* name;
        std::string sizeOption;
        int width, height;
    };
    for (const Case& c : {Case{"default size", "", 768, 1024}, Case{"--size", "--size 360x640", 360, 640}}) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        ASSERT_FALSE(dir.path().empty());
        const fs::path absolute = dir.file("absolute.png");
        dir.write("play.txt", "# title, a tap, then two shots\nwait 1\ntap 100 100\nwait 0.5\nshot " +
                                  absolute.string() + "\nshot relative.png\n");
        const LaunchResult run = launch(dir, headless(dir, "play.txt", c.sizeOption));
        ASSERT_EQ(run.status, 0) << run.output;
        for (const fs::path& shot : {absolute, dir.file("relative.png")}) {
            SCOPED_TRACE(shot.string());
            const auto picture = readPicture(shot);
            ASSERT_TRUE(picture.has_value()) << "no readable PNG; output:\n" << run.output;
            EXPECT_EQ(picture->width, c.width);
            EXPECT_EQ(picture->height, c.height);
            EXPECT_GT(picture->colours, 1u) << "the frame is one flat colour";
        }
        EXPECT_TRUE(fs::is_directory(dir.file("data"))) << "the writable directory was not made";
    }
}

// A bad command line or script stops everything before the game starts.
TEST(Launcher, BadInputExitsBeforeAnythingRuns) {
    struct Case {
        const char* name;
        std::string script; // written to bad.txt when not empty
        std::string args;   // after the headless options
        int status;
        std::string mentions;
    };
    const std::vector<Case> cases = {
        {"malformed step", "shot early.png\nwait 1\njump 3 4\n", "", 2, "line 3"},
        {"bad number", "shot early.png\nwait soon\n", "", 2, "line 2"},
        {"wait too long", "shot early.png\nwait 4000\n", "", 2, "line 2"},
        {"unknown option", "shot early.png\n", "--fullscreen", 2, "--fullscreen"},
        {"bad size", "shot early.png\n", "--size 0x100", 2, "--size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        dir.write("bad.txt", c.script);
        const LaunchResult run = launch(dir, headless(dir, "bad.txt", c.args));
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.mentions), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(dir.file("early.png"))) << "a step ran before the script was checked";
        if (c.args.rfind("--", 0) == 0) {
            EXPECT_NE(run.output.find("usage: twirl-and-twinkle [--size WxH] [--headless] [--script FILE] "
                                      "[--writable-dir DIR] [--help] [--version]"),
                      std::string::npos)
                << run.output;
        }
    }
    Scratch dir;
    const LaunchResult missing = launch(dir, headless(dir, "no-such-script.txt"));
    EXPECT_EQ(missing.status, 2) << missing.output;
    EXPECT_NE(missing.output.find("no-such-script.txt"), std::string::npos) << missing.output;
}

// What a player asks the command, and a window asked for with no display:
// an answer on standard output with status 0, or one line and status 1;
// nothing else is said and nothing starts.
TEST(Launcher, HelpVersionAndNoDisplayAnswerAtOnce) {
    struct Case {
        const char* name;
        std::string args;
        int status;
        std::string out; // standard output starts with this
        std::string err; // standard error starts with this (empty: says nothing)
    };
    const std::vector<Case> cases = {
        {"help", "--help", 0, "usage: twirl-and-twinkle [--size WxH]", ""},
        {"help after an option", "--size 300x400 --help --no-such-option", 0, "usage: twirl-and-twinkle ", ""},
        {"version", "--version", 0, "twirl-and-twinkle " DRESSUP_VERSION "\n", ""},
        {"no display", "", 1, "", "D/twirl: twirl-and-twinkle: no display to open the window on"},
        {"no display, a size", "--size 300x400", 1, "", "D/twirl: twirl-and-twinkle: no display"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        const std::string cmd = "cd '" + dir.path().string() +
                                "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER HOME='" +
                                dir.path().string() + "' '" + kLauncher + "' " + c.args + " > out.txt 2> err.txt";
        const int raw = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << cmd;
        const std::string out = contents(dir.file("out.txt"));
        const std::string err = contents(dir.file("err.txt"));
        EXPECT_EQ(WEXITSTATUS(raw), c.status) << out << err;
        EXPECT_EQ(out.rfind(c.out, 0), 0u) << out;
        if (c.err.empty()) {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(err.rfind(c.err, 0), 0u) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line:\n" << err;
        }
        EXPECT_FALSE(fs::exists(dir.file(".local"))) << "the game started: it made its folder";
    }
}

// A script is read within its bound: a file or device with more is refused
// once the bound is passed (not read to its end first), a pipe still plays.
TEST(Launcher, ScriptsAreReadWithinTheirBound) {
    struct Case {
        const char* name;
        std::string script; // a path, or empty for the scratch's script file
        std::uintmax_t size; // the scratch's script made this long (sparse zeros) when not 0
        int status;
        const char* mentions;
    };
    const std::vector<Case> cases = {
        {"endless device", "/dev/zero", 0, 2, "longer than the 4194304 bytes"},
        {"a byte over the bound", "", eng::kMaxScriptBytes + 1, 2, "longer than the 4194304 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        dir.write("play.txt", "shot early.png\n");
        if (c.size != 0) {
            fs::resize_file(dir.file("play.txt"), c.size);
        }
        const std::string args = "--headless --writable-dir '" + dir.file("data").string() + "' --script '" +
                                 (c.script.empty() ? dir.file("play.txt").string() : c.script) + "'";
        const LaunchResult run = launch(dir, args);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.mentions), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(dir.file("early.png")));
    }
    // Through a pipe, as a shell's process substitution hands it over.
    Scratch dir;
    const std::string cmd = "cd '" + dir.path().string() + "' && printf 'wait 0.2\\nshot piped.png\\n' | '" +
                            kLauncher + "' --headless --writable-dir '" + dir.file("data").string() +
                            "' --script /dev/stdin > launcher.out 2>&1";
    const int raw = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << cmd;
    EXPECT_TRUE(readPicture(dir.file("piped.png")).has_value());
}

// Headless, a wait is simulated frame by frame and only its last frame is
// drawn: a shot after one long wait is the very picture a shot after the
// same time in single frames (each drawn) shows, and the long wait presents
// a frame or two, not one a frame.
TEST(Launcher, HeadlessWaitsDrawOnlyTheirLastFrame) {
    Scratch dir;
    const std::string start = "wait 0.5\ntap 527 797\nwait 1\ntap 384 606\n"; // into the studio
    std::string frames;
    for (int i = 0; i < 150; ++i) {
        frames += "wait 0.0166667\n";
    }
    dir.write("long.txt", start + "wait 2.5\nshot long.png\n");
    dir.write("frames.txt", start + frames + "shot frames.png\n");
    dir.write("idle.txt", "wait 600\n");
    const LaunchResult longRun = launch(dir, headless(dir, "long.txt"));
    ASSERT_EQ(longRun.status, 0) << longRun.output;
    const LaunchResult framesRun = launch(dir, headless(dir, "frames.txt"));
    ASSERT_EQ(framesRun.status, 0) << framesRun.output;
    const auto one = readPixels(dir.file("long.png")), each = readPixels(dir.file("frames.png"));
    ASSERT_TRUE(one && each);
    ASSERT_EQ(one->width, each->width);
    ASSERT_EQ(one->height, each->height);
    // Where the two differ, and what each run said, to tell a missing picture from a moved one.
    int differ = 0, left = one->width, top = one->height, right = -1, bottom = -1;
    for (int y = 0; y < one->height; ++y) {
        for (int x = 0; x < one->width; ++x) {
            if (one->at(x, y) != each->at(x, y)) {
                ++differ;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    }
    EXPECT_EQ(differ, 0) << "a long wait must play exactly what its frames play: " << differ
                         << " pixels differ, within x " << left << "-" << right << ", y " << top << "-" << bottom
                         << "\nthe long wait's run said:\n"
                         << longRun.output << "\nthe single frames' run said:\n"
                         << framesRun.output;

    const LaunchResult idle = launch(dir, headless(dir, "idle.txt"), "DRESSUP_FRAME_LOG=presented.txt");
    ASSERT_EQ(idle.status, 0) << idle.output;
    std::ifstream log(dir.file("presented.txt"));
    int presented = 0;
    for (std::string line; std::getline(log, line);) {
        ++presented;
    }
    EXPECT_GE(presented, 1);
    EXPECT_LE(presented, 3) << "ten minutes of game time drew frame by frame";
}

TEST(Launcher, FailedShotFailsTheRunButTheScriptGoesOn) {
    Scratch dir;
    dir.write("shots.txt", "wait 0.2\nshot " + dir.file("missing-dir/x.png").string() + "\nshot after.png\n");
    const LaunchResult run = launch(dir, headless(dir, "shots.txt"));
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("line 2"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::exists(dir.file("after.png"))) << run.output;
}

// Back on the title screen goes through the bridge to the desktop host,
// which ends the game cleanly: the rest of the script never runs.
TEST(Launcher, BackOnTheTitleQuitsThroughTheHost) {
    Scratch dir;
    dir.write("back.txt", "wait 0.5\nkey back\nwait 1\nshot after.png\n");
    const LaunchResult run = launch(dir, headless(dir, "back.txt"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("quitting"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(dir.file("after.png"))) << run.output;
}

// The title's more-games and rate buttons (design points are pixels on the
// 768 x 1024 frame, y down here) and Back, answered through the host's
// scripted answers: only a right sum opens a page, only Back or yes leaves.
TEST(Launcher, ParentalGateAndLeaveQuestionDecideThroughTheHost) {
    struct Case {
        const char* name;
        std::string answers;
        std::string script;
        std::vector<std::string> opened; // pages opened, in order
        bool left;
    };
    const std::string more = "tap 70 954\nwait 0.3\n", rate = "tap 700 954\nwait 0.3\n", back = "key back\nwait 0.3\n";
    const std::vector<Case> cases = {
        {"wrong sum, cancel, then right", "wrong,cancel,right", more + rate + rate, {"https://games.test/rate"}, false},
        {"a typed number that is not the sum", "7,cancel", more + more, {}, false},
        {"no answers left: cancelled", "", more + rate, {}, false},
        {"right for both", "right,right", rate + more, {"https://games.test/rate", "https://games.test/more"}, false},
        {"no stays, yes leaves", "no,yes", back + back, {}, true},
        {"close stays, Back again leaves", "close,back", back + back, {}, true},
        {"stays without an answer", "", back, {}, false},
        {"a gate answer never leaves", "right,cancel", more + back, {"https://games.test/more"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        fs::create_directories(dir.file("conf/twirl-and-twinkle"));
        dir.write("conf/twirl-and-twinkle/host.properties",
                  "moreGamesUrl=https://games.test/more\nrateUrl=https://games.test/rate\n");
        dir.write("play.txt", "wait 1\n" + c.script + "shot after.png\n");
        const LaunchResult run = launch(dir, headless(dir, "play.txt"),
                                        "XDG_CONFIG_HOME='" + dir.file("conf").string() +
                                            "' TWIRL_TWINKLE_HOST_ANSWERS='" + c.answers + "'");
        EXPECT_EQ(run.status, 0) << run.output;
        std::vector<std::string> opened;
        std::istringstream lines(run.output);
        for (std::string line; std::getline(lines, line);) {
            const auto at = line.find("would open ");
            if (at != std::string::npos) {
                opened.push_back(line.substr(at + 11));
            }
        }
        EXPECT_EQ(opened, c.opened) << run.output;
        EXPECT_EQ(fs::exists(dir.file("after.png")), !c.left) << run.output;
    }
}

// No address set: the buttons ask nothing and open nothing, and say so.
TEST(Launcher, PageButtonsWithoutAnAddressOnlyLog) {
    Scratch dir;
    fs::create_directories(dir.file("conf"));
    dir.write("play.txt", "wait 1\ntap 70 954\nwait 0.3\ntap 700 954\nwait 0.3\n");
    const LaunchResult run =
        launch(dir, headless(dir, "play.txt"),
               "XDG_CONFIG_HOME='" + dir.file("conf").string() + "' TWIRL_TWINKLE_HOST_ANSWERS='right,right'");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("no address set for moreGamesUrl"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("no address set for rateUrl"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("gate asks"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("open "), std::string::npos) << run.output;
}

// From the title to a photo taken in the studio (design places on a 768 x
// 1024 frame, where design points are pixels).
const std::string kToThePhoto = "wait 1\ntap 527 797\nwait 1.5\n" // play
                                "tap 384 606\nwait 1.5\n"         // the centred character
                                "tap 68 964\nwait 1\n"            // finish
                                "tap 700 224\nwait 0.5\n";        // photo

std::vector<fs::path> filesIn(const fs::path& dir) {
    std::vector<fs::path> found;
    if (fs::is_directory(dir)) {
        for (const auto& e : fs::directory_iterator(dir)) {
            found.push_back(e.path());
        }
    }
    return found;
}

// Play to the studio's photo and share buttons (their design places, on a
// 768 x 1024 frame where design points are pixels): the game writes its
// picture and the desktop host files a copy in the pictures folder.
TEST(Launcher, PhotoIsCopiedIntoThePicturesFolderByTheHost) {
    Scratch dir;
    const fs::path home = dir.file("home");
    fs::create_directories(home);
    dir.write("photo.txt", kToThePhoto + "tap 700 344\nwait 0.5\n"); // then share
    // A desktop session with a notification tool that writes down what it is asked.
    fs::create_directories(dir.file("bin"));
    dir.write("bin/notify-send", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + dir.file("notified").string() + "'\n");
    fs::permissions(dir.file("bin/notify-send"), fs::perms::owner_all);
    const LaunchResult run =
        launch(dir, headless(dir, "photo.txt"),
               "env -u XDG_CONFIG_HOME HOME='" + home.string() + "' PATH='" + dir.file("bin").string() +
                   ":'\"$PATH\" DBUS_SESSION_BUS_ADDRESS=unix:path=/none");
    ASSERT_EQ(run.status, 0) << run.output;
    const fs::path picture = dir.file("data/Image_Save.png");
    ASSERT_TRUE(fs::exists(picture)) << run.output;

    const std::vector<fs::path> saved = filesIn(home / "Pictures");
    ASSERT_EQ(saved.size(), 1u) << run.output;
    EXPECT_EQ(saved[0].filename().string().rfind("TwirlAndTwinkle-", 0), 0u) << saved[0];
    EXPECT_EQ(saved[0].extension(), ".png");
    EXPECT_EQ(contents(saved[0]), contents(picture));
    // The desktop says so, and so does the terminal.
    EXPECT_NE(run.output.find("picture saved to " + saved[0].string()), std::string::npos) << run.output;
    const std::string notified = contents(dir.file("notified"));
    EXPECT_NE(notified.find("Saved to Pictures\n" + saved[0].filename().string() + "\n"), std::string::npos)
        << notified;
    EXPECT_NE(notified.find("--icon=twirl-and-twinkle"), std::string::npos) << notified;
    // Headless, sharing only says where the picture is: the copy kept in
    // Pictures (the same picture, so no second copy), not the working file.
    EXPECT_NE(run.output.find("picture to share is at " + saved[0].string()), std::string::npos) << run.output;
}

// A session bus that accepts and never answers (SDL and notify-send would
// wait on it for ever) does not hold the game: one line, and the photo is
// still copied.
TEST(Launcher, ASessionBusThatNeverAnswersHoldsNothingUp) {
    Scratch dir;
    const fs::path home = dir.file("home");
    fs::create_directories(home);
    const std::string bus = dir.file("bus").string();
    const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(server, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", bus.c_str());
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(server, 16), 0); // the kernel accepts; nobody ever answers
    dir.write("photo.txt", kToThePhoto);
    for (const std::string& launcher : {kLauncher, kJvmLauncher}) {
        SCOPED_TRACE(launcher);
        fs::remove_all(home / "Pictures");
        const LaunchResult run = launch(dir, headless(dir, "photo.txt"),
                                        "timeout 60 env -u XDG_CONFIG_HOME HOME='" + home.string() +
                                            "' DBUS_SESSION_BUS_ADDRESS='unix:path=" + bus + "'",
                                        launcher);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(at(run, "the session bus (unix:path=" + bus + ") does not answer"), std::string::npos) << run.output;
        EXPECT_EQ(filesIn(home / "Pictures").size(), 1u) << run.output;
    }
    close(server);
}

// --- the native launcher and its VM -------------------------------------------------

// The launcher runs the game at once and makes the VM beside it. With the
// VM held back at start-up (a Java agent that sleeps) far past the game's
// first host call, that call comes while the VM is still starting: it waits
// for it and then reaches the host, and the game goes on. A run that ends
// first waits for the VM and ends cleanly.
TEST(JvmLauncher, HostCallsBeforeTheVmIsReadyWaitForIt) {
    struct Case {
        const char* name;
        std::string script;
        bool waits;          // a host call had to wait
        std::string outcome; // a line the host writes after the wait
        const char* after;   // a shot the rest of the script takes, or null when the game left
    };
    const std::vector<Case> cases = {
        {"Back as the first thing", "key back\nwait 1\nshot after.png\n", true, "Back on the title screen: quitting",
         nullptr},
        // The ad asked for on play waits; the game goes on to the photo after it.
        {"play to a photo", kToThePhoto + "shot after.png\n", true, "an interstitial ad was asked for", "after.png"},
        {"a script that ends first", "wait 0.2\nshot after.png\n", false, "", "after.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        const fs::path home = dir.file("home");
        fs::create_directories(home);
        dir.write("early.txt", c.script);
        const LaunchResult run = launch(dir, headless(dir, "early.txt"),
                                        "env -u XDG_CONFIG_HOME HOME='" + home.string() +
                                            "' TWIRL_TWINKLE_HOST_ANSWERS=yes "
                                            "JAVA_TOOL_OPTIONS='-javaagent:" DRESSUP_SLOW_START_JAR "=3000'",
                                        kJvmLauncher);
        EXPECT_EQ(run.status, 0) << run.output;
        const std::size_t ready = at(run, "the VM went on after 3000 ms");
        ASSERT_NE(ready, std::string::npos) << "the VM never came up:\n" << run.output;
        const std::size_t waited = at(run, "the Java VM is still starting; the call waits for it");
        if (c.waits) {
            EXPECT_LT(waited, ready) << run.output;
            const std::size_t outcome = at(run, c.outcome);
            EXPECT_NE(outcome, std::string::npos) << run.output;
            EXPECT_GT(outcome, ready) << run.output;
        } else {
            EXPECT_EQ(waited, std::string::npos) << run.output;
        }
        EXPECT_EQ(c.after != nullptr, fs::exists(dir.file(c.after != nullptr ? c.after : "after.png"))) << run.output;
        if (c.script.find(kToThePhoto) != std::string::npos) {
            const std::vector<fs::path> saved = filesIn(home / "Pictures");
            ASSERT_EQ(saved.size(), 1u) << run.output;
            EXPECT_EQ(contents(saved[0]), contents(dir.file("data/Image_Save.png")));
        }
    }
}

// The file of the shared library that holds `symbol`.
fs::path libraryOf(void* symbol) {
    Dl_info info{};
    return dladdr(symbol, &info) != 0 && info.dli_fname != nullptr ? fs::path(info.dli_fname) : fs::path();
}

// No Java runtime to be had (JAVA_HOME names one whose libjvm is broken,
// and that one is not passed over), or one that fails while it starts (the
// caller's collector beside ours, a heap too small): one line says so, and
// the game plays on without its host. Back does nothing, the photo stays in
// the game's folder.
TEST(JvmLauncher, WithoutAJavaRuntimeTheGamePlaysOn) {
    struct Case {
        const char* name;
        std::string libjvm; // what JAVA_HOME/lib/server/libjvm.so is: a file's contents; empty: the real one
        std::string env;    // more of the environment
        std::string why;    // what the line says of it
    };
    const std::vector<Case> cases = {
        {"not a library", "not an ELF file\n", "", "libjvm.so"},
        {"a library that is no JVM", contents(libraryOf(reinterpret_cast<void*>(&zlibVersion))), "",
         "has no JNI_CreateJavaVM"},
        {"another collector asked for", "", "JAVA_TOOL_OPTIONS=-XX:+UseG1GC", "the Java VM failed to start"},
        {"a heap too small", "", "_JAVA_OPTIONS=-Xmx2m", "the Java VM failed to start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        const fs::path home = dir.file("home");
        fs::create_directories(home);
        std::string javaHome;
        if (!c.libjvm.empty()) {
            fs::create_directories(dir.file("jdk/lib/server"));
            dir.write("jdk/lib/server/libjvm.so", c.libjvm);
            javaHome = " JAVA_HOME='" + dir.file("jdk").string() + "'";
        }
        dir.write("play.txt", "wait 0.5\nkey back\nwait 0.5\n" + kToThePhoto + "shot after.png\n");
        const LaunchResult run = launch(dir, headless(dir, "play.txt"),
                                        "env -u XDG_CONFIG_HOME HOME='" + home.string() + "'" + javaHome + " " + c.env +
                                            " TWIRL_TWINKLE_HOST_ANSWERS=yes",
                                        kJvmLauncher);
        EXPECT_EQ(run.status, 0) << run.output;
        const std::size_t line = at(run, "no Java runtime: ");
        ASSERT_NE(line, std::string::npos) << run.output;
        const std::string text = run.output.substr(line, run.output.find('\n', line) - line);
        EXPECT_NE(text.find(c.why), std::string::npos) << text;
        EXPECT_NE(text.find("; the game runs without its host (photos stay in the game's folder)"), std::string::npos)
            << text;
        EXPECT_EQ(run.output.find("no Java runtime", line + 1), std::string::npos) << "said more than once";
        EXPECT_EQ(at(run, "quitting"), std::string::npos) << run.output;
        EXPECT_TRUE(fs::exists(dir.file("after.png"))) << "the game did not play on:\n" << run.output;
        EXPECT_TRUE(fs::exists(dir.file("data/Image_Save.png"))) << run.output;
        EXPECT_TRUE(filesIn(home / "Pictures").empty()) << run.output;
    }
}

// --- the Debian package -------------------------------------------------------------

// Runs a shell command; its status and what it printed.
LaunchResult shell(const std::string& command) {
    Scratch out;
    const std::string cmd = "{ " + command + "; } > '" + out.file("out").string() + "' 2>&1";
    LaunchResult run;
    const int raw = std::system(cmd.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.output = contents(out.file("out"));
    return run;
}

// A signal ends the game at once, whether the VM is up yet or not: neither
// the VM nor SDL takes it over (the VM's handler ran exit() on its own thread
// while the game thread was still drawing; SDL's made a quit event that a
// script never reads). The same for the shipped launcher.
TEST(Launchers, TermAndInterruptEndTheProcessAtOnce) {
    for (const auto& [launcher, sig, early] : [] {
             std::vector<std::tuple<std::string, int, bool>> all;
             for (const std::string& l : {kLauncher, kJvmLauncher}) {
                 for (const int s : {SIGTERM, SIGINT}) {
                     for (const bool e : {true, false}) {
                         all.emplace_back(l, s, e);
                     }
                 }
             }
             return all;
         }()) {
        {
            SCOPED_TRACE(launcher + ": " + strsignal(sig) + (early ? ", before the first frame" : ", after it"));
            Scratch dir;
            const std::string frames = dir.file("frames.txt").string();
            const std::string data = dir.file("data").string();
            // Everything the child needs is made before the fork (this process has threads).
            std::vector<std::string> env = {"DRESSUP_FRAME_LOG=" + frames};
            for (char** e = environ; *e != nullptr; ++e) {
                env.emplace_back(*e);
            }
            std::vector<char*> envp;
            for (std::string& e : env) {
                envp.push_back(e.data());
            }
            envp.push_back(nullptr);
            const char* argv[] = {launcher.c_str(), "--headless", "--writable-dir", data.c_str(), nullptr};
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                signal(SIGINT, SIG_DFL); // a test runner may run us with it ignored
                if (chdir(dir.path().c_str()) == 0) {
                    execve(launcher.c_str(), const_cast<char* const*>(argv), envp.data());
                }
                _exit(127);
            }
            if (!early) {
                const auto drawn = [&] { return !contents(frames).empty(); };
                for (int i = 0; i < 2000 && !drawn(); ++i) {
                    usleep(5000);
                }
                EXPECT_TRUE(drawn()) << "no frame was drawn";
            }
            kill(pid, sig);
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
                << (WIFEXITED(status) ? "exited with " + std::to_string(WEXITSTATUS(status)) : "another signal");
            for (const fs::path& f : filesIn(dir.path())) {
                EXPECT_NE(f.filename().string().rfind("hs_err", 0), 0u) << "the VM left a crash report";
            }
        }
    }
}

// The Java host as a program of its own (GameHost.main loads the library and
// runs the game on its thread), as a host that loads the library itself runs
// it: the same command line, statuses and usage line as the native launcher.
TEST(JavaHostProgram, RunsTheGameAsTheLauncherDoes) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "java would need the sanitizer runtime preloaded for a sanitized library";
#endif
    struct Case {
        const char* name;
        std::string script;
        std::string extra; // after the headless options
        int status;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"Back leaves through the host", "wait 0.5\nkey back\nwait 1\nshot after.png\n", "", 0,
         "Back on the title screen: quitting"},
        {"a bad option", "shot after.png\n", "--fullscreen", 2,
         "usage: twirl-and-twinkle [--size WxH] [--headless] [--script FILE] [--writable-dir DIR] [--help] "
         "[--version]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        dir.write("play.txt", c.script);
        const LaunchResult run = shell("cd '" + dir.path().string() +
                                       "' && TWIRL_TWINKLE_HOST_ANSWERS=yes '" DRESSUP_JAVA
                                       "' -Djava.library.path='" DRESSUP_BINARY_DIR "/lib' -cp '" DRESSUP_HOST_JAR
                                       "' org.twirltwinkle.game.GameHost --resources '" DRESSUP_RESOURCES "' " +
                                       headless(dir, "play.txt", c.extra));
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(dir.file("after.png"))) << run.output;
    }
}

// --- the real window ------------------------------------------------------------------

// Under SDL's real X11 driver on a virtual display with a window manager, the
// window is resized wide, tall and back, put in full screen and back; each
// time the play button is clicked where it shows on screen. The frame keeps
// 3:4, centred, black bars beside it; every click lands on the button. Then
// the host's questions are answered with the keyboard as a parent would.
TEST(DesktopWindow, ResizedAndFullScreenKeepsTheFrameAndTheTapsLand) {
    Scratch dir;
    const std::string drive = std::string(DRESSUP_TEST_DATA) + "/../host/desktop/window_drive.sh";
    const std::string cmd = "xvfb-run -a -s '-screen 0 1280x1024x24' '" + drive + "' '" + kLauncher + "' '" +
                            dir.path().string() + "' > '" + dir.file("drive.log").string() + "' 2>&1";
    const int raw = std::system(cmd.c_str());
    const std::string game = contents(dir.file("game.log"));
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << contents(dir.file("drive.log")) << game;

    // What the window manager is told.
    const std::string window = contents(dir.file("window.txt"));
    EXPECT_NE(window.find("name=Twirl & Twinkle"), std::string::npos) << window;
    EXPECT_NE(window.find("\"twirl-and-twinkle\", \"twirl-and-twinkle\""), std::string::npos) << window;
    EXPECT_NE(window.find("Icon (128 x 128)"), std::string::npos) << window;

    struct Shape {
        const char* name;
        int width, height; // the window's expected size; 0: as it opened
    };
    const Shape shapes[] = {{"opened", 0, 0},   {"wide", 1000, 500},        {"tall", 420, 1000},
                            {"restored", 0, 0}, {"fullscreen", 1280, 1024}, {"windowed", 0, 0}};
    int openedW = 0, openedH = 0;
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        int w = 0, h = 0, clickX = 0, clickY = 0;
        std::ifstream(dir.file(std::string(s.name) + ".txt")) >> w >> h >> clickX >> clickY;
        if (s.width == 0) {
            if (openedW == 0) {
                openedW = w;
                openedH = h;
                // Opened at 3:4, as tall as fits the 1024 pixel screen comfortably.
                EXPECT_NEAR(static_cast<double>(w) / h, 0.75, 0.01);
                EXPECT_GT(h, 700);
                EXPECT_LT(h, 1024);
            }
            EXPECT_EQ(w, openedW);
            EXPECT_EQ(h, openedH);
        } else {
            EXPECT_EQ(w, s.width);
            EXPECT_EQ(h, s.height);
        }
        const auto title = readPixels(dir.file(std::string(s.name) + ".png"));
        const auto tapped = readPixels(dir.file(std::string(s.name) + "-tapped.png"));
        ASSERT_TRUE(title && tapped);
        ASSERT_EQ(title->width, w);
        ASSERT_EQ(title->height, h);

        // Where the frame must be: the largest 3:4 rectangle, centred.
        const double scale = std::min(w / 768.0, h / 1024.0);
        const double fw = 768 * scale, fh = 1024 * scale, fx = (w - fw) / 2, fy = (h - fh) / 2;
        // Where it is: the box of every pixel that is not black.
        int minX = w, minY = h, maxX = -1, maxY = -1;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (!Pixels::dark(title->at(x, y))) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
            }
        }
        EXPECT_NEAR(minX, fx, 2.0);
        EXPECT_NEAR(minY, fy, 2.0);
        EXPECT_NEAR(maxX + 1, fx + fw, 2.0);
        EXPECT_NEAR(maxY + 1, fy + fh, 2.0);

        // The click went where the button shows; the carousel replaced the title.
        EXPECT_NEAR(clickX, fx + 527 * scale, 2.0);
        EXPECT_NEAR(clickY, fy + 797 * scale, 2.0);
        std::size_t changed = 0, inside = 0;
        for (int y = static_cast<int>(fy) + 2; y < static_cast<int>(fy + fh) - 2; y += 2) {
            for (int x = static_cast<int>(fx) + 2; x < static_cast<int>(fx + fw) - 2; x += 2) {
                ++inside;
                changed += title->at(x, y) != tapped->at(x, y) ? 1 : 0;
            }
        }
        EXPECT_GT(changed, inside / 3) << "the click on play did not start the carousel";
    }

    // The game saw each click on the play button's own design point.
    std::vector<std::pair<float, float>> taps;
    std::istringstream lines(game);
    for (std::string line; std::getline(lines, line);) {
        float x = 0, y = 0;
        const auto at = line.find("x==>");
        if (at != std::string::npos && std::sscanf(line.c_str() + at, "x==>%f,y==>%f", &x, &y) == 2) {
            taps.emplace_back(x, y);
        }
    }
    // The more-games click after the shapes opens the sum, which takes that
    // touch over: the title never hears its end.
    ASSERT_EQ(taps.size(), std::size(shapes)) << game;
    for (std::size_t i = 0; i < std::size(shapes); ++i) {
        EXPECT_NEAR(taps[i].first, 527.f, 4.f);
        EXPECT_NEAR(taps[i].second, 227.f, 4.f);
    }

    // The grown-ups' questions drawn in the game, answered with the keyboard:
    // Escape cancels the sum and nothing opens; on Back, Enter (No) stays and
    // Back again leaves.
    std::size_t from = 0;
    for (const char* step : {"parental gate not passed", "the page stays closed", "Back on the title screen: staying",
                             "Back on the title screen: quitting"}) {
        const auto at = game.find(step, from);
        ASSERT_NE(at, std::string::npos) << step << "\n" << game;
        from = at;
    }
    EXPECT_EQ(game.find("nobody to ask"), std::string::npos) << game;
    EXPECT_EQ(contents(dir.file("xdg-open.txt")), "");
    EXPECT_EQ(contents(dir.file("exit.txt")), "0\n") << "the game did not end by itself after Back";
}

// --- the desktop host's helpers, through the test JVM ------------------------------

constexpr const char* kChecks = "org/twirltwinkle/game/HostChecks";

class DesktopHost : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(jvmtest::ensureJvm(), nullptr); }
    std::string call(const char* method, const std::vector<std::string>& args) {
        std::string result;
        std::string out;
        {
            jvmtest::OutputCapture capture;
            result = jvmtest::callStatic(kChecks, method, args);
            out = capture.finish();
        }
        EXPECT_FALSE(jvmtest::hasJniWarning(out)) << out;
        return result;
    }
    Scratch dir;
};

TEST_F(DesktopHost, PicturesFolderFollowsUserDirs) {
    struct Case {
        const char* name;
        std::string userDirs; // empty: no file
        std::string expected; // relative to home, or absolute
    };
    const std::vector<Case> cases = {
        {"no file", "", "Pictures"},
        {"home relative", "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "Bilder"},
        {"absolute", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"/srv/pictures\"\n", "/srv/pictures"},
        {"switched off", "XDG_PICTURES_DIR=\"$HOME/\"\n", "Pictures"},
        {"relative entry", "XDG_PICTURES_DIR=\"pics\"\n", "Pictures"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path home = dir.file(std::string("home-") + std::to_string(&c - cases.data()));
        fs::create_directories(home / ".config");
        if (!c.userDirs.empty()) {
            std::ofstream(home / ".config" / "user-dirs.dirs") << c.userDirs;
        }
        const fs::path want = c.expected.front() == '/' ? fs::path(c.expected) : home / c.expected;
        EXPECT_EQ(call("picturesDir", {home.string(), ""}), want.string());
    }
    // XDG_CONFIG_HOME moves where user-dirs.dirs is read from.
    const fs::path home = dir.file("home-x");
    fs::create_directories(dir.file("conf"));
    std::ofstream(dir.file("conf") / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n";
    EXPECT_EQ(call("picturesDir", {home.string(), dir.file("conf").string()}), (home / "Fotos").string());
}

TEST_F(DesktopHost, SavedPicturesGetNewNamesAndNeverOverwrite) {
    dir.write("Image_Save.png", "picture bytes");
    const fs::path pictures = dir.file("Pictures/deeper"); // made when missing
    const std::vector<std::string> args = {dir.file("Image_Save.png").string(), pictures.string(),
                                           "2024-01-02T03:04:05"};
    EXPECT_EQ(call("saveCopy", args), "TwirlAndTwinkle-20240102-030405.png");
    // Someone else's file with the next name stays as it is.
    std::ofstream(pictures / "TwirlAndTwinkle-20240102-030405-1.png") << "theirs";
    EXPECT_EQ(call("saveCopy", args), "TwirlAndTwinkle-20240102-030405-2.png");

    EXPECT_EQ(contents(pictures / "TwirlAndTwinkle-20240102-030405.png"), "picture bytes");
    EXPECT_EQ(contents(pictures / "TwirlAndTwinkle-20240102-030405-1.png"), "theirs");
    EXPECT_EQ(contents(pictures / "TwirlAndTwinkle-20240102-030405-2.png"), "picture bytes");

    EXPECT_EQ(call("saveCopy", {dir.file("missing.png").string(), pictures.string(), "2024-01-02T03:04:05"})
                  .rfind("threw: java.nio.file.NoSuchFileException", 0),
              0u);
}

TEST_F(DesktopHost, PageAddressesMustBeWebAddresses) {
    struct Case {
        const char* name;
        std::string settings; // empty: no file
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"no settings file", "", "default"},
        {"https", "rateUrl=https://example.org/rate?app=1\n", "https://example.org/rate?app=1"},
        {"http, upper-case scheme", "rateUrl = HTTP://Example.org/r\n", "HTTP://Example.org/r"},
        {"key missing", "moreGamesUrl=https://example.org/more\n", "default"},
        {"local file", "rateUrl=file:///etc/passwd\n", "default"},
        {"script", "rateUrl=javascript:alert(1)\n", "default"},
        {"option-like", "rateUrl=--help\n", "default"},
        {"no host", "rateUrl=https:///path\n", "default"},
        {"malformed address", "rateUrl=http://exa mple.org/\n", "default"},
        {"malformed file", "rateUrl=https://example.org/\\uZZZZ\n", "default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path settings = dir.file(std::string("host-") + std::to_string(&c - cases.data()) + ".properties");
        if (!c.settings.empty()) {
            std::ofstream(settings) << c.settings;
        }
        EXPECT_EQ(call("pageUrl", {settings.string(), "rateUrl"}), c.expected);
    }
}

// The Java host's gate asks two two-digit numbers whose ones carry, for
// every seed (a first number ending in 0 once made a sum without a carry).
TEST_F(DesktopHost, GateSumsAreTwoDigitNumbersThatCarry) {
    std::istringstream sums(call("gateSums", {"2000"}));
    int asked = 0, firstEndsInNine = 0;
    for (std::string line; std::getline(sums, line); ++asked) {
        SCOPED_TRACE(line);
        const std::size_t plus = line.find('+');
        ASSERT_NE(plus, std::string::npos);
        const int a = std::stoi(line.substr(0, plus)), b = std::stoi(line.substr(plus + 1));
        EXPECT_TRUE(a >= 10 && a <= 99 && b >= 10 && b <= 99);
        EXPECT_GE(a % 10 + b % 10, 10) << "no carry";
        firstEndsInNine += a % 10 == 9 ? 1 : 0;
    }
    EXPECT_EQ(asked, 2000);
    EXPECT_GT(firstEndsInNine, 0) << "the first number is not as random as it should be";
}

} // namespace
