// The figures of a real window (run under Xvfb with SDL's x11 driver, GL on
// llvmpipe): a studio frame and a frame with ten sparkles against the same
// drawing replayed with bare SDL calls in the same window, the idle CPU of
// the launcher on the title and in the studio against a bare SDL loop
// redrawing the same picture at 60 fps, the worst frame of a whole scripted
// playthrough, and launch to the first window frame against a bare SDL2
// program showing the title.
#include "window_bench.hpp"

#include "bench_support.hpp"

#include "app/globals.hpp"
#include "engine/particles.hpp"
#include "engine/sprite.hpp"
#include "scenes/dressup/DressUpScene.hpp"
#include "scenes/title/HelloWorld.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

void put(const std::string& key, double value) {
    std::printf("%s %.6f\n", key.c_str(), value);
    std::fflush(stdout);
}

double wallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double elapsedMs(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

double median(std::vector<double> v) {
    if (v.empty()) {
        return NAN;
    }
    std::sort(v.begin(), v.end());
    return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2.0;
}

double mean(const std::vector<double>& v) {
    double s = 0.0;
    for (double x : v) {
        s += x;
    }
    return v.empty() ? NAN : s / static_cast<double>(v.size());
}

// --- the game in a window ---------------------------------------------------------------

struct WindowGame {
    WindowGame(int width, int height) : h(width, height) {
        resetGameGlobals();
        silenceRecords(h);
        h->setView(eng::View::createWindowed("Twirl & Twinkle bench", width, height));
        if (h->view() != nullptr) {
            h->view()->setDesignResolution(768, 1024, eng::FitPolicy::FixedHeight);
        }
    }
    bool ok() { return h->view() != nullptr && h->view()->window() != nullptr; }
    eng::Engine& engine() { return h.engine(); }
    SDL_Renderer* renderer() { return h->view()->renderer(); }
    void show(std::unique_ptr<eng::Scene> scene) {
        engine().runWithScene(std::move(scene));
        settle();
    }
    // Frames until nothing is left to upload and the build's sparkles are gone.
    void settle() {
        for (int i = 0; i < 600 && engine().textures().prefetchPending() > 0; ++i) {
            frame(1.f / 60.f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        for (int i = 0; i < 60; ++i) {
            frame(1.f / 60.f);
        }
    }
    void frame(float dt) { engine().frame(dt); }
    testkit::HeadlessEngine h;
};

std::vector<unsigned char> windowPixels(SDL_Renderer* r, int w, int h) {
    std::vector<unsigned char> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4);
    return px;
}

struct PairFigure {
    double ours = NAN, floor = NAN, ratio = NAN;
    bool samePixels = false;
};

// Our frame (update, draw, present) of the running scene against a bare replay of
// the same draw calls + present, alternating, `reps` medians of `frames` each.
PairFigure framePair(WindowGame& g, float dt, int reps, int frames) {
    PairFigure f;
    SDL_Renderer* r = g.renderer();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r, &w, &h);
    Replay floor(record([&] { g.engine().draw(); }));
    const auto ours = windowPixels(r, w, h);
    floor.prepare();
    floor.run(r);
    f.samePixels = windowPixels(r, w, h) == ours;
    SDL_RenderPresent(r);
    std::vector<double> oursMs, floorMs, ratios;
    for (int rep = 0; rep < reps; ++rep) {
        std::vector<double> a, b;
        for (int i = 0; i < frames; ++i) {
            auto runOurs = [&] {
                const auto t0 = Clock::now();
                g.frame(dt);
                a.push_back(elapsedMs(t0));
            };
            auto runFloor = [&] {
                const auto t0 = Clock::now();
                floor.run(r);
                SDL_RenderPresent(r);
                b.push_back(elapsedMs(t0));
            };
            if (i % 2 == 0) {
                runOurs();
                runFloor();
            } else {
                runFloor();
                runOurs();
            }
        }
        oursMs.push_back(mean(a));
        floorMs.push_back(mean(b));
        ratios.push_back(mean(a) / mean(b));
    }
    f.ours = median(oursMs);
    f.floor = median(floorMs);
    f.ratio = median(ratios);
    return f;
}

// CPU of this process (all threads) while a bare loop redraws the replay at
// 60 fps for `seconds`, in % of one core.
double bareLoopCpu(SDL_Renderer* r, const Replay& replay, double seconds) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = Clock::now();
    int n = 0;
    replay.prepare();
    while (elapsedMs(start) < seconds * 1e3) {
        const auto t0 = Clock::now();
        replay.run(r);
        SDL_RenderPresent(r);
        ++n;
        const double rest = 1000.0 / 60.0 - elapsedMs(t0);
        if (rest > 1.0) {
            SDL_Delay(static_cast<Uint32>(rest));
        }
    }
    getrusage(RUSAGE_SELF, &after);
    auto cpu = [](const rusage& u) {
        return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
    };
    return (cpu(after) - cpu(before)) / (elapsedMs(start) * 1e-3) * 100.0;
}

// --- the real launcher ----------------------------------------------------------------

// How the launcher runs here: in the window, no audio device, the host's
// grown-up questions answered in advance (a dialog would wait for a person),
// a home of its own (a photo's copy goes to its Pictures, not the user's) and
// do-nothing stand-ins for xdg-open and notify-send (sharing would start an
// image viewer). `answers` in order; the first is Back on the title.
std::vector<std::string> launcherEnv(const std::string& dir, const std::string& answers, const std::string& log) {
    const std::string stubs = dir + "/stubs";
    fs::create_directories(stubs);
    fs::create_directories(dir + "/home");
    for (const char* tool : {"xdg-open", "notify-send"}) {
        const std::string path = stubs + "/" + tool;
        std::ofstream(path) << "#!/bin/sh\nexit 0\n";
        fs::permissions(path, fs::perms::owner_all);
    }
    const char* path = std::getenv("PATH");
    std::vector<std::string> env{"SDL_VIDEODRIVER=x11",
                                 "SDL_AUDIODRIVER=dummy",
                                 "TWIRL_TWINKLE_HOST_ANSWERS=" + answers,
                                 "HOME=" + dir + "/home",
                                 "XDG_CONFIG_HOME=" + dir + "/home/.config",
                                 "PATH=" + stubs + ":" + (path != nullptr ? path : "/usr/bin:/bin")};
    if (!log.empty()) {
        env.push_back("DRESSUP_FRAME_LOG=" + log);
    }
    return env;
}

std::string launcherPath() {
    return std::string(DRESSUP_BINARY_DIR) + "/bin/dressup";
}

struct Child {
    pid_t pid = -1;
    double startWall = 0.0;
};

Child spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, const std::string& out) {
    // The extra settings replace the inherited ones of the same name.
    std::vector<std::string> env(extraEnv);
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view inherited(*e);
        const std::string_view name = inherited.substr(0, inherited.find('=') + 1);
        if (std::none_of(extraEnv.begin(), extraEnv.end(), [&](const std::string& x) { return x.starts_with(name); })) {
            env.emplace_back(inherited);
        }
    }
    std::vector<char*> argv, envp;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    for (const auto& e : env) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    Child c;
    c.startWall = wallSeconds();
    if (posix_spawn(&c.pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
        c.pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return c;
}

int finish(Child& c, bool kill) {
    if (c.pid <= 0) {
        return -1;
    }
    if (kill) {
        ::kill(c.pid, SIGTERM);
    }
    int status = 0;
    waitpid(c.pid, &status, 0);
    c.pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// User + system seconds of a process and all its threads.
double processCpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) {
        return NAN;
    }
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) {
            utime = std::atof(field.c_str());
        } else if (i == 15) {
            stime = std::atof(field.c_str());
        }
    }
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double cpuPercentOver(pid_t pid, double seconds) {
    const double c0 = processCpuSeconds(pid);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return (processCpuSeconds(pid) - c0) / (elapsedMs(t0) * 1e-3) * 100.0;
}

int shell(const std::string& command) {
    return std::system(command.c_str());
}

// The window pixel showing a design point in a WxH window.
std::string windowPoint(int w, int h, double x, double y) {
    return std::to_string(static_cast<int>(x * w / 768.0)) + " " +
           std::to_string(static_cast<int>((1024.0 - y) * h / 1024.0));
}

struct LauncherIdle {
    double title = NAN, studio = NAN;
};

// The launcher in a window: its CPU on the title, then in the studio after a
// play and a pick made with xdotool, each over `seconds` once all is still.
LauncherIdle launcherIdle(int w, int h, const std::string& dir, double seconds) {
    LauncherIdle out;
    Child c =
        spawn({launcherPath(), "--size", std::to_string(w) + "x" + std::to_string(h), "--writable-dir", dir + "/data"},
              launcherEnv(dir, "yes", ""), dir + "/idle.txt");
    if (c.pid <= 0) {
        return out;
    }
    const std::string find = "xdotool search --sync --onlyvisible --pid " + std::to_string(c.pid) + " 2>/dev/null";
    std::string window;
    if (std::FILE* p = popen(("timeout 20 " + find).c_str(), "r")) {
        char line[64] = {};
        if (std::fgets(line, sizeof line, p) != nullptr) {
            window = line;
            window.erase(window.find_last_not_of(" \n") + 1);
        }
        pclose(p);
    }
    if (window.empty()) {
        std::fprintf(stderr, "bench: the launcher's window did not show\n");
        finish(c, true);
        return out;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    out.title = cpuPercentOver(c.pid, seconds);
    auto click = [&](double x, double y) {
        shell("xdotool mousemove --window " + window + " " + windowPoint(w, h, x, y) + " click 1");
    };
    click(527, 227); // play
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    click(384, 418); // the first character
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    out.studio = cpuPercentOver(c.pid, seconds);
    finish(c, true);
    return out;
}

// A whole playthrough (the two play scripts, their shots left out, taps
// scaled to the window) with the frame log on. Back on the title at the end
// of the first is answered "stay", so the studio's script plays on: every
// category, the finish, a photo and a share.
struct Playthrough {
    double worst = NAN, worstCalm = NAN;
    int frames = 0, over33 = 0, calmOver16 = 0;
};

std::string scaledPlayScript(int w, int h) {
    std::string out;
    for (const char* name : {"title_carousel.script", "studio.script"}) {
        std::ifstream in(std::string(DRESSUP_SOURCE_DIR) + "/play-scripts/" + name);
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string verb;
            words >> verb;
            if (verb == "shot") {
                continue;
            }
            if (verb == "tap" || verb == "down" || verb == "move" || verb == "up") {
                double x = 0, y = 0;
                words >> x >> y;
                out += verb + " " + std::to_string(static_cast<int>(x * w / 768.0)) + " " +
                       std::to_string(static_cast<int>(y * h / 1024.0)) + "\n";
            } else {
                out += line + "\n";
            }
        }
    }
    return out;
}

struct FrameLine {
    double wall = 0, ms = 0;
    std::string marks;
};

std::vector<FrameLine> readFrameLog(const std::string& path) {
    std::vector<FrameLine> lines;
    std::ifstream in(path);
    FrameLine l;
    while (in >> l.wall >> l.ms >> l.marks) {
        lines.push_back(l);
    }
    return lines;
}

Playthrough playthrough(int w, int h, const std::string& dir) {
    Playthrough p;
    const std::string script = dir + "/play.script", log = dir + "/frames.txt";
    std::ofstream(script) << scaledPlayScript(w, h);
    fs::remove(dir + "/data/Image_Save.png");
    Child c = spawn({launcherPath(), "--size", std::to_string(w) + "x" + std::to_string(h), "--writable-dir",
                     dir + "/data", "--script", script},
                    launcherEnv(dir, "no", log), dir + "/play.txt");
    if (finish(c, false) != 0) {
        std::fprintf(stderr, "bench: the scripted playthrough failed (see %s/play.txt)\n", dir.c_str());
        return p;
    }
    if (!fs::is_regular_file(dir + "/data/Image_Save.png")) {
        std::fprintf(stderr, "bench: the scripted playthrough took no photo (see %s/play.txt)\n", dir.c_str());
        return p;
    }
    const auto frames = readFrameLog(log);
    p.worst = p.worstCalm = 0.0;
    for (std::size_t i = 1; i < frames.size(); ++i) { // the first has no frame before it
        const FrameLine& f = frames[i];
        p.worst = std::max(p.worst, f.ms);
        p.over33 += f.ms > 33.4 ? 1 : 0;
        if (f.marks == "-") {
            p.worstCalm = std::max(p.worstCalm, f.ms);
            p.calmOver16 += f.ms > 16.7 ? 1 : 0;
        }
    }
    p.frames = static_cast<int>(frames.size());
    return p;
}

// Launch to the first presented frame of the launcher (no script: the real
// loop), and of the bare SDL2 program showing the same title pictures.
double launcherFirstFrameMs(int w, int h, const std::string& dir) {
    const std::string log = dir + "/first.txt";
    fs::remove(log);
    Child c =
        spawn({launcherPath(), "--size", std::to_string(w) + "x" + std::to_string(h), "--writable-dir", dir + "/data"},
              launcherEnv(dir, "yes", log), dir + "/launch.txt");
    const auto t0 = Clock::now();
    std::vector<FrameLine> frames;
    while (c.pid > 0 && frames.empty() && elapsedMs(t0) < 20000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        frames = readFrameLog(log);
    }
    const double start = c.startWall;
    finish(c, true);
    return frames.empty() ? NAN : (frames.front().wall - start) * 1e3;
}

double bareFirstFrameMs(const std::vector<std::string>& args, const std::string& dir) {
    const std::string out = dir + "/raw.txt";
    Child c = spawn(args, {"SDL_VIDEODRIVER=x11"}, out);
    const double start = c.startWall;
    if (finish(c, false) != 0) {
        return NAN;
    }
    std::ifstream in(out);
    double presented = NAN;
    in >> presented;
    return (presented - start) * 1e3;
}

// The bare program's arguments: each picture the title draws, where it draws it.
std::vector<std::string> bareTitleArgs(WindowGame& g, int w, int h) {
    std::map<SDL_Texture*, std::string> names;
    std::vector<const eng::Node*> todo{g.engine().runningScene()};
    while (!todo.empty()) {
        const eng::Node* n = todo.back();
        todo.pop_back();
        if (const auto* s = dynamic_cast<const eng::Sprite*>(n); s != nullptr && s->texture()) {
            names[s->texture()->sdl()] = g.engine().files().resourcePath(s->fileName());
        }
        for (const eng::Node* k : n->sortedChildren()) {
            todo.push_back(k);
        }
    }
    const DrawList list = record([&] { g.engine().draw(); });
    std::vector<std::string> args{std::string(DRESSUP_BINARY_DIR) + "/bin/raw_window", std::to_string(w),
                                  std::to_string(h)};
    for (const DrawCall& c : list.calls) {
        if (c.geometry || names.count(c.texture) == 0) {
            continue;
        }
        args.insert(args.end(), {names[c.texture], std::to_string(c.dst.x), std::to_string(c.dst.y),
                                 std::to_string(c.dst.w), std::to_string(c.dst.h), std::to_string(c.alpha)});
    }
    return args;
}

} // namespace

int runWindowFigures(const WindowSettings& s) {
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("DRESSUP_FRAME_LOG");
    const fs::path dir = fs::temp_directory_path() / ("dressup-window-" + std::to_string(getpid()));
    fs::create_directories(dir / "data");
    const int w = s.width, h = s.height;
    WindowGame g(w, h);
    if (!g.ok()) {
        std::fprintf(stderr, "bench: no window (run under xvfb-run)\n");
        return 1;
    }

    // The title: its bare program's arguments and its picture for the idle floor.
    g.show(HelloWorld::createScene());
    const auto bareArgs = bareTitleArgs(g, w, h);
    const Replay titleReplay(record([&] { g.engine().draw(); }));

    // Frames of the studio, then with ten sparkles live.
    g.show(DressUpScene::createScene());
    const Replay studioReplay(record([&] { g.engine().draw(); }));
    PairFigure studio = framePair(g, 1.f / 60.f, s.reps, s.frames);
    put("frame_ours_ms", studio.ours);
    put("frame_floor_ms", studio.floor);
    put("frame_ratio", studio.ratio);
    put("frame_same_pixels", studio.samePixels ? 1 : 0);
    DressUpScene* layer = studioOf(g.engine().runningScene());
    const eng::Vec2 hair = [&] {
        const eng::Size cs = layer->hairButton->contentSize();
        return g.engine().view()->convertToView(layer->hairButton->convertToWorldSpace({cs.width / 2, cs.height / 2}));
    }();
    for (int i = 0; i < 10; ++i) {
        g.engine().touchBegan(0, hair);
        g.frame(1.f / 60.f);
        g.engine().touchEnded(0, hair);
        g.frame(1.f / 60.f);
    }
    put("sparkle_systems", countParticles(*g.engine().runningScene()).systems);
    PairFigure sparkle = framePair(g, 1e-6f, s.reps, s.frames);
    put("sparkle_ours_ms", sparkle.ours);
    put("sparkle_floor_ms", sparkle.floor);
    put("sparkle_ratio", sparkle.ratio);
    put("sparkle_same_pixels", sparkle.samePixels ? 1 : 0);
    const Replay sparkleReplay(record([&] { g.engine().draw(); }));

    // Idle: the launcher against a bare 60 fps loop, alternating.
    std::vector<double> titleOurs, studioOurs, titleFloor, studioFloor;
    for (int round = 0; round < s.idleRounds; ++round) {
        const LauncherIdle idle = launcherIdle(w, h, dir.string(), s.idleSeconds);
        titleOurs.push_back(idle.title);
        studioOurs.push_back(idle.studio);
        titleFloor.push_back(bareLoopCpu(g.renderer(), titleReplay, s.idleSeconds));
        studioFloor.push_back(bareLoopCpu(g.renderer(), studioReplay, s.idleSeconds));
    }
    put("idle_title_ours_pct", median(titleOurs));
    put("idle_title_floor_pct", median(titleFloor));
    put("idle_studio_ours_pct", median(studioOurs));
    put("idle_studio_floor_pct", median(studioFloor));

    // The playthrough's worst frames against the bare replay's worst frame of
    // the heaviest picture (ten sparkles) over as many frames.
    std::vector<double> worst, worstCalm, floorWorst;
    Playthrough last;
    for (int round = 0; round < s.playRounds; ++round) {
        last = playthrough(w, h, dir.string());
        worst.push_back(last.worst);
        worstCalm.push_back(last.worstCalm);
        double fw = 0.0;
        sparkleReplay.prepare();
        for (int i = 0; i < std::max(60, last.frames / 2); ++i) {
            const auto t0 = Clock::now();
            sparkleReplay.run(g.renderer());
            SDL_RenderPresent(g.renderer());
            fw = std::max(fw, elapsedMs(t0));
        }
        floorWorst.push_back(fw);
    }
    put("play_worst_ms", median(worst));
    put("play_worst_calm_ms", median(worstCalm));
    put("play_floor_worst_ms", median(floorWorst));
    put("play_frames", last.frames);
    put("play_over33", last.over33);
    put("play_calm_over16", last.calmOver16);

    // Launch to the first window frame, alternating with the bare program.
    std::vector<double> launchOurs, launchFloor;
    for (int round = 0; round < s.launchRounds; ++round) {
        launchOurs.push_back(launcherFirstFrameMs(w, h, dir.string()));
        launchFloor.push_back(bareFirstFrameMs(bareArgs, dir.string()));
    }
    put("launch_ours_ms", median(launchOurs));
    put("launch_floor_ms", median(launchFloor));

    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}

} // namespace bench
