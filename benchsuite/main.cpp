// The benchmark program: runs every benchmark (nine repetitions, medians),
// the memory figures in processes of their own and the launcher's start-up,
// then prints one table of our figures against their floors and goals.
//
//   dressup_bench [benchmark flags] [--skip-memory] [--skip-startup] [--skip-window]
//                 [--launcher-photos=N] [--launcher-changes=N]
//   dressup_bench --memory=studio|soak     one memory figure (used by the above)
//   dressup_bench --window                 the window figures (under xvfb-run)
#include "bench_support.hpp"
#include "memory_bench.hpp"
#include "window_bench.hpp"

#include "engine/texture.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

// The process environment, handed on whole to the launcher by measureStartup and copied entry by
// entry in launcherMemory.
extern char** environ;

namespace {

// Median counters of each benchmark, by run name (e.g. "BM_Photo/manual_time").
class MedianCollector : public benchmark::ConsoleReporter {
public:
    // Passes the runs on to the console reporter first, so the usual output still appears, then
    // keeps the counters of the median aggregates. Those exist only when a benchmark is repeated,
    // which is why main asks for repetitions. A run that ended in an error leaves no entry, and
    // its row later reads n/a.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && !run.error_occurred) {
                auto& out = medians[run.run_name.str()];
                for (const auto& [name, counter] : run.counters) {
                    out[name] = counter.value;
                }
            }
        }
    }
    std::map<std::string, std::map<std::string, double>> medians;
};

// A benchmark's median counter, NaN when the benchmark did not run.
double median(const MedianCollector& c, const std::string& prefix, const std::string& counter) {
    // Run names carry suffixes such as the iteration count, so the match is by prefix and the
    // first hit in map order wins. BM_StudioBuildCold is also a prefix of
    // BM_StudioBuildColdPreload; the right one comes first because '/' sorts before 'P'. Keep the
    // map ordered, and mind this when naming a benchmark.
    for (const auto& [name, counters] : c.medians) {
        if (name.rfind(prefix, 0) == 0) {
            auto it = counters.find(counter);
            return it != counters.end() ? it->second : NAN;
        }
    }
    return NAN;
}

using Figures = std::map<std::string, double>;

// Runs a command and reads the "key value" lines it prints; `what` names it
// when it fails.
Figures figuresFrom(const std::string& command, const std::string& what) {
    // An empty result means that nothing could be read. The table then leaves out the rows or
    // prints n/a for them.
    Figures out;
    std::FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) {
        std::fprintf(stderr, "bench: cannot run %s\n", command.c_str());
        return out;
    }
    char key[128];
    double value = 0.0;
    // The width of 127 leaves room for the terminator in key. Reading ends at the first text that
    // isn't a word and a number, so the command must print nothing else on stdout before its
    // figures.
    while (std::fscanf(p, "%127s %lf", key, &value) == 2) {
        out[key] = value;
    }
    // Waits for the command to end. A failure is reported, but the pairs read so far are still
    // returned.
    if (pclose(p) != 0) {
        std::fprintf(stderr, "bench: %s failed\n", what.c_str());
    }
    return out;
}

// Runs this program again for one memory figure.
Figures memoryFigure(const std::string& which) {
    // The link is resolved here because popen goes through a shell, where /proc/self would name
    // another process. The quotes keep a path with spaces in one piece.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    return figuresFrom("'" + self + "' --memory=" + which, "memory figure '" + which + "'");
}

// Callers use the monotonic clock for durations and the real-time clock for comparison with file
// times.
double nowSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Takes a copy, so sorting leaves the caller's order alone. Nine values give the fifth; an even
// count gives the upper of the middle two, so 1, 2, 3, 4 gives 3.
double medianOf(std::vector<double> v) {
    if (v.empty()) {
        return NAN;
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The launcher from process start to the first title frame on disk (a
// one-line script: "shot FILE") and to its exit, medians of nine runs.
struct Startup {
    // NaN stands for not measured and is printed as n/a.
    double toFirstFrameMs = NAN;
    double toExitMs = NAN;
};

// Runs the launcher to its end nine times. The exit time comes from the monotonic clock, and the
// first frame's time from the modification time of the picture the script has it write.
Startup measureStartup() {
    Startup result;
    const std::string launcher = std::string(DRESSUP_BINARY_DIR) + "/bin/dressup";
    if (access(launcher.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "bench: no launcher at %s; start-up not measured\n", launcher.c_str());
        return result;
    }
    // The process id in the name keeps two benchmark programs running at once out of each other's
    // files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("dressup-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string shot = (dir / "title.png").string();
    const std::string script = (dir / "first-frame.script").string();
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before a launcher reads it.
    std::ofstream(script) << "shot " << shot << "\n";
    std::vector<double> toFrame, toExit;
    for (int i = 0; i < 9; ++i) {
        // Without this, a run that wrote no picture would be timed by the file the run before it
        // left.
        std::filesystem::remove(shot);
        const std::string writable = dir.string();
        const char* argv[] = {launcher.c_str(), "--headless",   "--writable-dir", writable.c_str(),
                              "--script",       script.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // Both clocks are read just before the spawn: the wall clock pairs with the picture's
        // modification time, the monotonic one with the exit.
        const double startWall = nowSeconds(CLOCK_REALTIME);
        const double start = nowSeconds(CLOCK_MONOTONIC);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, launcher.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        // A run counts only if the launcher started, ended by itself and returned 0. Others are
        // skipped, so the medians may rest on fewer than nine values, or be NaN if no run
        // succeeded.
        if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "bench: the launcher failed (run %d)\n", i + 1);
            continue;
        }
        toExit.push_back((nowSeconds(CLOCK_MONOTONIC) - start) * 1e3);
        struct stat st {};
        if (stat(shot.c_str(), &st) == 0) {
            // The modification time is that of the last write, so the figure includes encoding and
            // writing the picture.
            const double written =
                static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) * 1e-9;
            toFrame.push_back((written - startWall) * 1e3);
        }
    }
    std::error_code ec;
    // The error_code form keeps a failed clean-up from throwing away the measurements.
    std::filesystem::remove_all(dir, ec);
    result.toFirstFrameMs = medianOf(toFrame);
    result.toExitMs = medianOf(toExit);
    return result;
}

// Runs this program again under Xvfb for the window figures.
Figures windowFigures() {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // A screen a 918 x 1632 window fits; GL on llvmpipe through SDL's x11 driver.
    return figuresFrom("xvfb-run -a -s '-screen 0 1080x1920x24' '" + self + "' --window", "the window figures");
}

// Resident memory of the real launcher (the whole process), headless, over a
// script of `photos` photos and `changes` scene changes: sampled as it runs,
// once the studio is reached (its first photo), half-way through the photos
// (the allocator has met the game's working set by then) and at the end.
Figures launcherMemory(int photos, int changes) {
    Figures out;
    const std::string launcher = std::string(DRESSUP_BINARY_DIR) + "/bin/dressup";
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("dressup-soak-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string script = (dir / "soak.script").string(), log = (dir / "frames.txt").string();
    {
        // 768 x 1024: a design point (x, y) is the pixel (x, 1024 - y).
        std::ofstream s(script);
        // Examples of the conversion: the play button at design (527, 227) is tapped at y = 1024 -
        // 227 = 797, and the character at (384, 418) at y = 606.
        s << "wait 0.5\ntap 527 797\nwait 0.7\ntap 384 606\nwait 0.7\n"; // play, the first character
        // A block is one stay in the studio followed by a trip out and back, which makes two scene
        // changes. The defaults of 1000 photos and 100 changes give 50 blocks of 20 photos.
        const int blocks = std::max(1, changes / 2);
        for (int b = 0; b < blocks; ++b) {
            s << "tap 68 964\nwait 0.3\n"; // the finish: photo and share come in
            // The remainder goes one each to the first blocks, so the total comes out exact: 10
            // photos over 3 blocks are 4, 3 and 3.
            const int n = photos / blocks + (b < photos % blocks ? 1 : 0);
            for (int i = 0; i < n; ++i) {
                s << "tap 700 224\nwait 0.02\n"; // a photo
            }
            // With 0 or 1 changes there is still one block for the photos, and this test keeps it
            // from leaving the studio.
            if (2 * b + 2 <= changes) {
                s << "key back\nwait 0.7\ntap 384 606\nwait 0.7\n"; // to the carousel and back
            }
        }
    }
    const std::string output = (dir / "out.txt").string(), data = (dir / "data").string();
    const std::string env = "DRESSUP_FRAME_LOG=" + log;
    const char* argv[] = {launcher.c_str(), "--headless",   "--writable-dir", data.c_str(),
                          "--script",       script.c_str(), nullptr};
    std::vector<char*> envp;
    std::vector<std::string> envs;
    for (char** e = environ; *e != nullptr; ++e) {
        envs.emplace_back(*e);
    }
    envs.push_back(env);
    envs.push_back("HOME=" + dir.string()); // the host copies each photo into ~/Pictures
    // The pointers are taken only once envs is complete. Adding a string afterwards could move the
    // others and leave envp pointing at freed memory.
    for (auto& e : envs) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order they are added, so stderr is copied from a stdout that already
    // goes to the file.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, launcher.c_str(), &actions, nullptr, const_cast<char**>(argv), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // The empty map makes launcherMemoryRows print nothing.
        return out;
    }
    // Reads the kernel's status file for the process key by key, skipping the rest of each other
    // line. VmRSS is in kB, so 51200 gives 50 MiB. Once the process has ended the entry is gone,
    // and the result is NaN.
    auto rssMiB = [pid]() -> double {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        std::string key;
        while (in >> key) {
            if (key == "VmRSS:") {
                double kb = 0;
                in >> kb;
                return kb / 1024.0;
            }
            in.ignore(1 << 12, '\n');
        }
        return NAN;
    };
    // Counts the lines of the launcher's frame log that mention a photo, one per line however
    // often the word occurs. A log that doesn't exist yet counts as 0.
    auto photosTaken = [&log] {
        std::ifstream in(log);
        int n = 0;
        for (std::string line; std::getline(in, line);) {
            n += line.find("photo") != std::string::npos ? 1 : 0;
        }
        return n;
    };
    double first = NAN, last = NAN, peak = 0.0, half = NAN;
    int status = 0;
    const double start = nowSeconds(CLOCK_MONOTONIC);
    int polls = 0;
    // With WNOHANG the call returns 0 while the launcher runs. The call that ends the loop also
    // collects the process and fills in status, which is read further down.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        const double rss = rssMiB();
        // The launcher can end between waitpid and this reading. Such a sample is dropped, so last
        // keeps the final real value.
        if (!std::isnan(rss)) {
            peak = std::max(peak, rss);
            last = rss;
            // Ten polls of 100 ms make about a second, so first and half can be up to that much
            // later than the photo they stand for.
            if (++polls % 10 == 0) { // reading the log is not free: every second
                const int taken = photosTaken();
                if (std::isnan(first) && taken > 0) {
                    first = rss;
                }
                // Set once, at the first look that finds half the photos taken: 500 of 1000. For 0
                // or 1 photos the halfway mark is 0, and the first look sets it. A run too short
                // for a look leaves NaN.
                if (std::isnan(half) && taken >= photos / 2) {
                    half = rss;
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    out["seconds"] = nowSeconds(CLOCK_MONOTONIC) - start;
    // A launcher ended by a signal has no exit code. 128 stands in for it, and like any value but
    // 0 it fails the row's check.
    out["exit"] = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    // The log lies in dir, so it has to be counted before the directory is removed.
    out["photos"] = photosTaken();
    out["first_mib"] = first;
    out["half_mib"] = half;
    out["end_mib"] = last;
    out["peak_mib"] = peak;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return out;
}

// --- the table --------------------------------------------------------------------

void rule() {
    std::printf("%s\n", std::string(128, '-').c_str());
}

// The unit is appended as it stands, so callers pass its leading space, and a trailing one when
// more text follows. For NaN the unit is left out as well.
std::string fmt(double v, const char* unit) {
    if (std::isnan(v)) {
        return "n/a";
    }
    char b[64];
    std::snprintf(b, sizeof b, "%.2f%s", v, unit);
    return b;
}

// One row: figure, ours, floor, ratio, goal and whether it is met.
// A row without a goal (judged false) shows no verdict.
void row(const std::string& figure, const std::string& ours, const std::string& floor, double ratio,
         const std::string& goal, bool met, bool judged = true) {
    // Comparisons with NaN are false, so a figure that wasn't measured arrives here with met
    // false. Testing the ratio first prints n/a for it and keeps MISSED for real results.
    const char* verdict = !judged ? "" : std::isnan(ratio) ? "n/a" : (met ? "met" : "MISSED");
    std::printf("%-42s %-11s %-34s %-7s %-25s %s\n", figure.c_str(), ours.c_str(), floor.c_str(),
                fmt(ratio, "").c_str(), goal.c_str(), verdict);
}

void pairedRow(const MedianCollector& c, const std::string& figure, const std::string& bench,
               const std::string& floorName, double goal, const std::string& goalText) {
    const double ours = median(c, bench, "ours_ms");
    const double floor = median(c, bench, "floor_ms");
    // This is the median of the ratios taken within each repetition, not the quotient of the two
    // medians, so it may differ a little from what the two printed columns give.
    const double ratio = median(c, bench, "ratio");
    row(figure, fmt(ours, " ms"), fmt(floor, " ms ") + floorName, ratio, goalText, ratio <= goal);
}

// A figure by key, NaN when it was not measured.
double at(const Figures& f, const char* key) {
    // Uses find and not operator[], which would add the key and can't be called on a const map.
    auto it = f.find(key);
    return it != f.end() ? it->second : NAN;
}

void windowRows(const Figures& w) {
    if (w.empty()) {
        return;
    }
    auto ms = [&](const char* key) { return fmt(at(w, key), " ms"); };
    auto pct = [&](const char* key) { return fmt(at(w, key), "%"); };
    // A time means something only if both sides painted the same picture. A difference in either
    // scene, or a missing key, fails both rows.
    const bool sameFrame = at(w, "frame_same_pixels") == 1 && at(w, "sparkle_same_pixels") == 1;
    row("window: studio frame 918x1632", ms("frame_ours_ms"), ms("frame_floor_ms") + " bare SDL2+present",
        at(w, "frame_ratio"), sameFrame ? "<= 1.10" : "<= 1.10 (pixels differ!)",
        at(w, "frame_ratio") <= 1.10 && sameFrame);
    row("window: frame with ten sparkles", ms("sparkle_ours_ms"), ms("sparkle_floor_ms") + " bare SDL2+present",
        at(w, "sparkle_ratio"), "<= 1.20", at(w, "sparkle_ratio") <= 1.20 && sameFrame);
    const double studioIdle = at(w, "idle_studio_ours_pct");
    // The verdict is on the absolute share of a core; the ratio to the floor is only shown.
    row("window: idle CPU, studio (launcher)", pct("idle_studio_ours_pct"),
        pct("idle_studio_floor_pct") + " bare SDL2 at 60 fps", studioIdle / at(w, "idle_studio_floor_pct"),
        "< 10% of a core", studioIdle < 10.0);
    const double titleRatio = at(w, "idle_title_ours_pct") / at(w, "idle_title_floor_pct");
    row("window: CPU on the title (pulsing)", pct("idle_title_ours_pct"),
        pct("idle_title_floor_pct") + " bare SDL2 at 60 fps", titleRatio, "<= 1.30 (redraws)", titleRatio <= 1.30);
    const double floorWorst = at(w, "play_floor_worst_ms");
    // Judged at 33.4 and not 33, so that two frames at 60 Hz, 2 x 16.67 = 33.3 ms, still pass.
    row("window: worst frame, scripted play", ms("play_worst_ms"), fmt(floorWorst, " ms") + " bare worst (sparkles)",
        at(w, "play_worst_ms") / floorWorst, "<= 33 ms", at(w, "play_worst_ms") <= 33.4);
    row("  outside scene changes, fades, photos", ms("play_worst_calm_ms"), fmt(floorWorst, " ms") + " bare worst",
        at(w, "play_worst_calm_ms") / floorWorst, "<= 16.7 ms", at(w, "play_worst_calm_ms") <= 16.7);
    row("window: launch to first frame", ms("launch_ours_ms"), ms("launch_floor_ms") + " bare SDL2 title",
        at(w, "launch_ours_ms") / at(w, "launch_floor_ms"), "< 200 ms", at(w, "launch_ours_ms") < 200.0);
}

void launcherMemoryRows(const Figures& m, int photos, int changes) {
    if (m.empty()) {
        return;
    }
    const std::string what = "launcher RSS, " + std::to_string(photos) + " photos " + std::to_string(changes) + " chg";
    const double half = at(m, "half_mib"), end = at(m, "end_mib");
    // Three things must hold: the launcher ended with 0, the log shows at least the photos asked
    // for, and memory grew by less than 4 MiB after the halfway mark. A run that stopped early
    // therefore can't pass by having used little memory.
    row(what, fmt(end, " MiB"), fmt(half, " MiB half-way"), end / half, "flat: +<4 MiB 2nd half",
        at(m, "exit") == 0 && at(m, "photos") >= photos && end - half < 4.0);
    row("  peak, whole process", fmt(at(m, "peak_mib"), " MiB"),
        fmt(at(m, "first_mib"), " MiB first photo"), at(m, "peak_mib") / at(m, "first_mib"), "(reported)", true, false);
}

// Prints one row for each figure, judged against its goal, then the details behind the memory,
// start-up and window rows. Inputs left empty by a skip flag give rows of n/a or no rows at all.
void printTable(const MedianCollector& c, const Figures& studio, const Figures& soak, const Startup& startup,
                const Figures& window, const Figures& launcher, int photos, int sceneChanges) {
    std::printf("\nTwirl & Twinkle benchmarks: medians of nine repetitions, each against its floor in the same run\n");
    rule();
    std::printf("%-42s %-11s %-34s %-7s %-25s %s\n", "figure", "ours", "floor", "ratio", "goal", "");
    rule();
    pairedRow(c, "studio frame 768x1024", "BM_StudioFrame/768/1024", "bare copies", 1.10, "<= 1.10");
    pairedRow(c, "studio frame 1080x1920 (scaled)", "BM_StudioFrame/1080/1920", "bare copies", 1.10, "<= 1.10");
    pairedRow(c, "sparkle frame 768x1024 (10 effects)", "BM_SparkleFrame/768/1024", "bare copies+geom", 1.20,
              "<= 1.20");
    pairedRow(c, "sparkle frame 1080x1920 (10 effects)", "BM_SparkleFrame/1080/1920", "bare copies+geom", 1.20,
              "<= 1.20");
    // These names are prefixes handed to median, whose first match in sorted order decides between
    // this benchmark and the Preload one below.
    pairedRow(c, "studio build, cold, serial (no preload)", "BM_StudioBuildCold", "IMG_Load serial", 1.15, "<= 1.15");
    pairedRow(c, "studio build, cold, parallel preload", "BM_StudioBuildColdPreload", "IMG_Load same threads", 1.15,
              "<= 1.15");
    pairedRow(c, "studio build, warm (restart)", "BM_StudioBuildWarm", "IMG_Load serial", 0.10, "<= 0.10");
    pairedRow(c, "category cycled ten times, per tap", "BM_CategoryCycle", "IMG_Load a picture", 0.25, "<= 0.25");
    pairedRow(c, "photo, touch to file in place", "BM_Photo", "render+read+png", 1.20, "<= 1.20");
    {
        const double ours = median(c, "BM_PngWriter", "ours_ms");
        const double theirs = median(c, "BM_PngWriter", "floor_ms");
        const double speed = median(c, "BM_PngWriter", "ratio");
        // For the writer's two rows smaller is better: a ratio of 0.25 in time is four times as
        // fast, and one of 1.30 in size is a file 30% larger.
        row("photo PNG writer, time", fmt(ours, " ms"), fmt(theirs, " ms IMG_SavePNG"), speed, "<= 0.25 (4x)",
            speed <= 0.25);
        const double size = median(c, "BM_PngWriter", "size_ratio");
        row("photo PNG writer, file size", fmt(median(c, "BM_PngWriter", "ours_kib"), " KiB"),
            fmt(median(c, "BM_PngWriter", "img_kib"), " KiB IMG_SavePNG"), size, "<= 1.30", size <= 1.30);
    }
    {
        // A missing key gives NaN, so with the memory run skipped this row reads n/a.
        const double peak = studio.count("peak_mib") ? studio.at("peak_mib") : NAN;
        const double overhead = studio.count("overhead_mib") ? studio.at("overhead_mib") : NAN;
        const double held = studio.count("cache_mib") ? studio.at("cache_mib") : NAN;
        const double ratio = studio.count("ratio") ? studio.at("ratio") : NAN;
        row("memory: peak RSS in the studio", fmt(peak, " MiB"),
            fmt(held, " MiB pictures held + ") + fmt(overhead, " MiB fixed"), ratio, "(peak-fixed)/held <= 1.5",
            ratio <= 1.5);
    }
    {
        // Flat: no growth once the working set is met, whatever the count.
        auto at = [&soak](const char* key) { return soak.count(key) ? soak.at(key) : NAN; };
        const double first = at("first_rss_mib");
        const double changes = at("changes_rss_mib"), changes100 = at("changes100_rss_mib");
        const double taps = at("taps_rss_mib"), taps1000 = at("taps1000_rss_mib");
        // The verdict looks at growth between two late points, not since the first build. With 60
        // MiB at first, 70.0 after 102 changes and 70.6 after 1,000, the ratio shows 1.18, yet the
        // row is met because the growth is 0.6.
        row("memory: after 1,000 scene changes", fmt(changes, " MiB"), fmt(first, " MiB first build"), changes / first,
            "flat: +<1 MiB 102->1000", changes - changes100 < 1.0);
        // Judged the same way, between 1,000 and 10,000 taps.
        row("memory: and after 10,000 taps", fmt(taps, " MiB"), fmt(first, " MiB first build"), taps / first,
            "flat: +<1 MiB 1k->10k", taps - taps1000 < 1.0);
    }
    {
        const double titleDecode = median(c, "BM_TitleBuildCold", "floor_ms");
        // Decoding the title's pictures is shown for scale only. The last argument, false, leaves
        // the verdict blank, so the true before it has no effect.
        row("start-up to first title frame (launcher)", fmt(startup.toFirstFrameMs, " ms"),
            fmt(titleDecode, " ms title decode"), startup.toFirstFrameMs / titleDecode, "(reported)", true, false);
        row("title build, cold", fmt(median(c, "BM_TitleBuildCold", "ours_ms"), " ms"),
            fmt(titleDecode, " ms IMG_Load"), median(c, "BM_TitleBuildCold", "ratio"), "(reported)", true, false);
    }
    windowRows(window);
    launcherMemoryRows(launcher, photos, sceneChanges);
    rule();
    if (!soak.empty()) {
        // std::map::at throws for a missing key, unlike the helper of that name above. A soak map
        // that isn't empty must therefore hold every key named here; a key added here has to be
        // printed by the memory run too.
        std::printf(
            "memory over time, RSS MiB: first build %.1f, 102 changes %.1f, 1,000 changes %.1f, 1,000 taps %.1f, "
            "10,000 taps %.1f (texture cache keeps up to %.1f MiB of unused pictures)\n",
            soak.at("first_rss_mib"), soak.at("changes100_rss_mib"), soak.at("changes_rss_mib"),
            soak.at("taps1000_rss_mib"), soak.at("taps_rss_mib"), bench::toMiB(eng::TextureCache::kUnusedBudget));
        std::printf("live after first build / 1,000 changes / 10,000 taps: nodes %.0f / %.0f / %.0f, textures %.0f / "
                    "%.0f / %.0f, particle systems %.0f / %.0f / %.0f, cache %.1f / %.1f / %.1f MiB\n",
                    soak.at("first_nodes"), soak.at("changes_nodes"), soak.at("taps_nodes"), soak.at("first_textures"),
                    soak.at("changes_textures"), soak.at("taps_textures"), soak.at("first_particle_systems"),
                    soak.at("changes_particle_systems"), soak.at("taps_particle_systems"), soak.at("first_cache_mib"),
                    soak.at("changes_cache_mib"), soak.at("taps_cache_mib"));
    }
    if (!studio.empty()) {
        // The same rule holds for the studio map: all of these keys or an empty map.
        std::printf("studio session (build, 1 s, one tap on each category, 2 s): RSS after the build %.1f MiB, at the "
                    "end %.1f MiB, texture cache %.1f MiB of which %.1f MiB on screen (the rest: pictures cycled "
                    "past, each category's next one); fixed overhead = RSS with the engine, view and audio up and no "
                    "picture decoded\n",
                    studio.at("after_build_mib"), studio.at("rss_mib"), studio.at("cache_mib"),
                    studio.at("in_use_mib"));
    }
    std::printf("start-up to exit: %s\n", fmt(startup.toExitMs, " ms").c_str());
    if (!window.empty()) {
        std::printf(
            "scripted play in the window: %.0f frames, %.0f over 33 ms, %.0f outside changes, fades and photos over "
            "16.7 ms (last round); window studio frames drawn alike: %s\n",
            at(window, "play_frames"), at(window, "play_over33"), at(window, "play_calm_over16"),
            at(window, "frame_same_pixels") == 1 ? "yes" : "NO");
    }
    if (!launcher.empty()) {
        std::printf("launcher memory run: %.0f photos taken, %.0f s, exit %.0f\n", at(launcher, "photos"),
                    at(launcher, "seconds"), at(launcher, "exit"));
    }
}

// Matches by prefix, so --benchmark_repetitions finds --benchmark_repetitions=3 as well.
bool hasFlag(const std::vector<std::string>& args, const std::string& prefix) {
    return std::any_of(args.begin(), args.end(), [&](const std::string& a) { return a.rfind(prefix, 0) == 0; });
}

} // namespace

int main(int argc, char** argv) {
    // The figures are of the game as the desktop launcher runs it, allocator
    // settings included: start again with them, unless the caller chose its
    // own (GLIBC_TUNABLES= measures glibc's defaults).
    if (std::getenv("GLIBC_TUNABLES") == nullptr && std::strlen(DRESSUP_MALLOC_TUNABLES) > 0) {
        // glibc reads its tunables once, as a process starts, so setting the variable is not
        // enough and the program has to be executed again. The second start finds the variable set
        // and goes on, which ends the loop. The processes started later inherit it.
        setenv("GLIBC_TUNABLES", DRESSUP_MALLOC_TUNABLES, 1);
        // Returns only on failure. The run then continues with the allocator settings it already
        // had.
        execv("/proc/self/exe", argv);
        std::perror("bench: cannot start again with the launcher's allocator settings");
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const auto& a : args) {
        // The modes used by the child processes return here, before the benchmark library sees the
        // arguments. The 9 below is the length of --memory=.
        if (a.rfind("--memory=", 0) == 0) {
            return bench::runMemoryFigure(a.substr(9));
        }
        if (a == "--window") {
            return bench::runWindowFigures({});
        }
    }
    // The long soak of the real launcher: ./benchmark --launcher-photos=10000 --launcher-changes=1000
    auto intFlag = [&args](const std::string& name, int fallback) {
        for (const auto& a : args) {
            if (a.rfind(name + "=", 0) == 0) {
                // The first match wins. Text that isn't a number reads as 0 and negative values
                // are raised to 0, so launcherMemory gets no negative count.
                return std::max(0, std::atoi(a.c_str() + name.size() + 1));
            }
        }
        return fallback;
    };
    const int photos = intFlag("--launcher-photos", 1000);
    const int changes = intFlag("--launcher-changes", 100);
    bench::useHeadlessDrivers();
    // The flags have to be read before the next step removes them from args.
    const bool skipMemory = hasFlag(args, "--skip-memory");
    const bool skipStartup = hasFlag(args, "--skip-startup");
    const bool skipWindow = hasFlag(args, "--skip-window");
    // The benchmark library doesn't know these flags and would report them as unrecognized, which
    // ends the program below.
    std::erase_if(args, [](const std::string& a) {
        return a == "--skip-memory" || a == "--skip-startup" || a == "--skip-window" || a.rfind("--launcher-", 0) == 0;
    });
    // Without repetitions the library makes no median and the table would have nothing to show. A
    // count given by the caller is kept.
    if (!hasFlag(args, "--benchmark_repetitions")) {
        args.push_back("--benchmark_repetitions=9");
    }
    if (!hasFlag(args, "--benchmark_display_aggregates_only") && !hasFlag(args, "--benchmark_report_aggregates_only")) {
        args.push_back("--benchmark_display_aggregates_only=true");
    }
    // The library wants a C argument array. These pointers lead into the strings of args, which
    // must not change from here on.
    std::vector<char*> cargs{argv[0]};
    for (auto& a : args) {
        cargs.push_back(a.data());
    }
    // Taken before the closing null pointer is added, so that one isn't counted.
    int cargc = static_cast<int>(cargs.size());
    cargs.push_back(nullptr);
    benchmark::Initialize(&cargc, cargs.data());
    // Initialize has removed the flags it knows and lowered cargc. What is left beyond the program
    // name is a mistyped flag, and the run stops before the long measurements.
    if (benchmark::ReportUnrecognizedArguments(cargc, cargs.data())) {
        return 2;
    }
    MedianCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    // The measurements follow one another, each waiting for its process to end, so they don't
    // compete for the processor. Fresh processes also keep the memory this one has built up out of
    // the figures.
    const Figures studio = skipMemory ? Figures{} : memoryFigure("studio");
    const Figures soak = skipMemory ? Figures{} : memoryFigure("soak");
    const Startup startup = skipStartup ? Startup{} : measureStartup();
    const Figures launcher = skipMemory ? Figures{} : launcherMemory(photos, changes);
    const Figures window = skipWindow ? Figures{} : windowFigures();
    // Verdicts appear in the table only: a missed goal doesn't change the exit code.
    printTable(collector, studio, soak, startup, window, launcher, photos, changes);
    return 0;
}
