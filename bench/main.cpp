// The benchmark program: runs every benchmark (nine repetitions, medians),
// the memory figures in processes of their own and the launcher's start-up,
// then prints one table of our figures against their floors and goals.
//
//   dressup_bench [benchmark flags] [--skip-memory] [--skip-startup]
//   dressup_bench --memory=studio|soak     one memory figure (used by the above)
#include "bench_support.hpp"
#include "memory_bench.hpp"

#include "engine/texture.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

// POSIX provides this variable but leaves its declaration to the program. It has to stay outside
// the unnamed namespace, where the same words would name a different variable. measureStartup
// hands it to posix_spawn, so the launcher inherits our environment.
extern char** environ;

namespace {

// Median counters of each benchmark, by run name (e.g. "BM_Photo/manual_time").
class MedianCollector : public benchmark::ConsoleReporter {
public:
    // The library calls this repeatedly as results come in. The base class still gets each batch,
    // or the console would show no results; the loop then copies out the figures that the table
    // needs.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With several repetitions the library reports the single runs as well as mean, median
            // and other aggregates. Only the median aggregate is kept, and failed runs are left
            // out.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && !run.error_occurred) {
                auto& out = medians[run.run_name.str()];
                for (const auto& [name, counter] : run.counters) {
                    // The library takes the median of each counter by itself, so a stored ratio
                    // need not equal the stored ours_ms divided by the stored floor_ms.
                    out[name] = counter.value;
                }
            }
        }
    }
    std::map<std::string, std::map<std::string, double>> medians;
};

// A benchmark's median counter, NaN when the benchmark did not run.
double median(const MedianCollector& c, const std::string& prefix, const std::string& counter) {
    // Names are matched by prefix because the library appends parts such as
    // "/iterations:30/manual_time". The first match in the map's sorted order wins:
    // "BM_StudioBuildCold/..." comes before "BM_StudioBuildColdPreload/..." because '/' sorts
    // before 'P'. Keep this in mind when one benchmark's name begins with another's.
    for (const auto& [name, counters] : c.medians) {
        if (name.rfind(prefix, 0) == 0) {
            auto it = counters.find(counter);
            return it != counters.end() ? it->second : NAN;
        }
    }
    // NaN travels through the arithmetic in printTable and ends as "n/a" in the row, so callers
    // need no test of their own for a benchmark that was filtered out.
    return NAN;
}

using Figures = std::map<std::string, double>;

// Runs this program again for one memory figure and reads its "key value" lines.
Figures memoryFigure(const std::string& which) {
    // A separate process is needed because peak resident memory belongs to the whole process and
    // never goes down; measured here it would include what the benchmarks used. An empty result
    // means that the child could not be started or printed nothing usable.
    Figures out;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // popen passes the command to a shell, so the quotes keep a path with spaces together as one
    // word.
    const std::string command = "'" + self + "' --memory=" + which;
    std::FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) {
        std::fprintf(stderr, "bench: cannot run %s\n", command.c_str());
        return out;
    }
    char key[128];
    double value = 0.0;
    // The width 127 leaves room for the terminating zero in key[128]. Reading ends at the first
    // text that is not a word followed by a number, or at the end of the output, so the child must
    // print nothing else on its standard output.
    while (std::fscanf(p, "%127s %lf", key, &value) == 2) {
        out[key] = value;
    }
    // pclose waits for the child and returns its exit status. After a failure the figures already
    // read are still returned.
    if (pclose(p) != 0) {
        std::fprintf(stderr, "bench: memory figure '%s' failed\n", which.c_str());
    }
    return out;
}

double nowSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Takes its argument by value because sorting reorders it. Nine values give index 4, the fifth
// smallest; eight, after one failed run, also give index 4, the upper of the two middle values.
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
    // Both stay NaN when start-up is skipped or the launcher is absent, and the table then prints
    // "n/a".
    double toFirstFrameMs = NAN;
    double toExitMs = NAN;
};

// Starts the launcher nine times, one run after another, and takes two times from each: the
// modification time of the picture it writes, and the moment its exit is noticed. Failed runs are
// reported and left out of the medians.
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
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // script before a launcher reads it.
    std::ofstream(script) << "shot " << shot << "\n";
    std::vector<double> toFrame, toExit;
    for (int i = 0; i < 9; ++i) {
        // Without this, a run that wrote no picture would be timed by the one left from the run
        // before.
        std::filesystem::remove(shot);
        const std::string writable = dir.string();
        // posix_spawn wants a null-terminated array. The pointers borrow from launcher, writable
        // and script, which all outlive the call.
        const char* argv[] = {launcher.c_str(), "--headless",   "--writable-dir", writable.c_str(),
                              "--script",       script.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The launcher's output and error streams are discarded, so they do not mix with our own
        // messages and table.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // Two clocks are read because file times are stamped in real time and can only be compared
        // with CLOCK_REALTIME. The time to exit uses the monotonic clock, which clock adjustments
        // do not set back.
        const double startWall = nowSeconds(CLOCK_REALTIME);
        const double start = nowSeconds(CLOCK_MONOTONIC);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, launcher.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        // The order of these tests matters: waitpid runs only if the spawn succeeded and pid is
        // valid, and the exit code is read only if the process ended normally rather than by a
        // signal.
        if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "bench: the launcher failed (run %d)\n", i + 1);
            continue;
        }
        toExit.push_back((nowSeconds(CLOCK_MONOTONIC) - start) * 1e3);
        struct stat st {};
        // A run that exits well but leaves no picture still counts towards the exit time, so the
        // two lists can differ in length.
        if (stat(shot.c_str(), &st) == 0) {
            const double written =
                static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) * 1e-9;
            toFrame.push_back((written - startWall) * 1e3);
        }
    }
    // With an error code the removal reports failure instead of throwing, so a leftover directory
    // does not lose the figures.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    result.toFirstFrameMs = medianOf(toFrame);
    result.toExitMs = medianOf(toExit);
    return result;
}

// --- the table --------------------------------------------------------------------

void rule() {
    std::printf("%s\n", std::string(128, '-').c_str());
}

// Two decimals and then the unit, which carries its own leading space: 12.345 with " ms" gives a
// text like "12.35 ms". NaN gives "n/a" without a unit.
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
    // The NaN test must come before met, because comparing NaN with a goal gives false and a
    // benchmark that did not run would be shown as "MISSED".
    const char* verdict = !judged ? "" : std::isnan(ratio) ? "n/a" : (met ? "met" : "MISSED");
    std::printf("%-42s %-11s %-34s %-7s %-25s %s\n", figure.c_str(), ours.c_str(), floor.c_str(),
                fmt(ratio, "").c_str(), goal.c_str(), verdict);
}

// Prints a row for a benchmark timed by bench::runPaired, which sets the three counters read here.
// Goals are upper limits on ours divided by floor: with a goal of 1.10, a ratio of 1.08 is met and
// 1.12 is missed.
void pairedRow(const MedianCollector& c, const std::string& figure, const std::string& bench,
               const std::string& floorName, double goal, const std::string& goalText) {
    const double ours = median(c, bench, "ours_ms");
    const double floor = median(c, bench, "floor_ms");
    const double ratio = median(c, bench, "ratio");
    row(figure, fmt(ours, " ms"), fmt(floor, " ms ") + floorName, ratio, goalText, ratio <= goal);
}

// Skipped or failed measurements arrive as empty maps or NaN fields; their rows are still printed,
// with "n/a" in place of figures.
void printTable(const MedianCollector& c, const Figures& studio, const Figures& soak, const Startup& startup) {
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
    pairedRow(c, "studio build, cold", "BM_StudioBuildCold", "IMG_Load", 1.15, "<= 1.15");
    const bool fourCores = std::thread::hardware_concurrency() >= 4;
    pairedRow(c, "studio build, cold, parallel decode", "BM_StudioBuildColdPreload", "IMG_Load", 0.60,
              fourCores ? "<= 0.60" : "(< 4 cores)");
    pairedRow(c, "studio build, warm (restart)", "BM_StudioBuildWarm", "cold build", 0.10, "<= 0.10");
    pairedRow(c, "photo, touch to file in place", "BM_Photo", "render+read+png", 1.20, "<= 1.20");
    {
        const double ours = median(c, "BM_PngWriter", "ours_ms");
        const double theirs = median(c, "BM_PngWriter", "floor_ms");
        // The ratio compares times, so lower is better: 0.25 means a quarter of the time
        // IMG_SavePNG takes, or four times its speed.
        const double speed = median(c, "BM_PngWriter", "ratio");
        row("photo PNG writer, time", fmt(ours, " ms"), fmt(theirs, " ms IMG_SavePNG"), speed, "<= 0.25 (4x)",
            speed <= 0.25);
        const double size = median(c, "BM_PngWriter", "size_ratio");
        row("photo PNG writer, file size", fmt(median(c, "BM_PngWriter", "ours_kib"), " KiB"),
            fmt(median(c, "BM_PngWriter", "img_kib"), " KiB IMG_SavePNG"), size, "<= 1.30", size <= 1.30);
    }
    {
        // The map is const, so operator[] cannot be used; each key is looked up with count first
        // and becomes NaN when absent. The ratio is also read from the child, not worked out from
        // the other three figures.
        const double peak = studio.count("peak_mib") ? studio.at("peak_mib") : NAN;
        const double overhead = studio.count("overhead_mib") ? studio.at("overhead_mib") : NAN;
        const double inUse = studio.count("in_use_mib") ? studio.at("in_use_mib") : NAN;
        const double ratio = studio.count("ratio") ? studio.at("ratio") : NAN;
        row("memory: peak RSS in the studio", fmt(peak, " MiB"),
            fmt(inUse, " MiB in use + ") + fmt(overhead, " MiB fixed"), ratio, "(peak-fixed)/in use <= 1.5",
            ratio <= 1.5);
    }
    {
        // Flat: no growth once the working set is met, whatever the count.
        auto at = [&soak](const char* key) { return soak.count(key) ? soak.at(key) : NAN; };
        const double first = at("first_rss_mib");
        const double changes = at("changes_rss_mib"), changes100 = at("changes100_rss_mib");
        const double taps = at("taps_rss_mib"), taps1000 = at("taps1000_rss_mib");
        // The ratio column and the verdict measure different things. With 100 MiB at the first
        // build, 110 after 102 changes and 110.6 after 1,000, the ratio reads 1.11, but the goal
        // is met because the later growth is only 0.6 MiB.
        row("memory: after 1,000 scene changes", fmt(changes, " MiB"), fmt(first, " MiB first build"), changes / first,
            "flat: +<1 MiB 102->1000", changes - changes100 < 1.0);
        row("memory: and after 10,000 taps", fmt(taps, " MiB"), fmt(first, " MiB first build"), taps / first,
            "flat: +<1 MiB 1k->10k", taps - taps1000 < 1.0);
    }
    {
        // The floor of the cold title build, plain decoding of the title's pictures, also serves
        // as the yardstick for start-up. Both rows pass judged as false, so their met value has no
        // effect.
        const double titleDecode = median(c, "BM_TitleBuildCold", "floor_ms");
        row("start-up to first title frame (JVM incl.)", fmt(startup.toFirstFrameMs, " ms"),
            fmt(titleDecode, " ms title decode"), startup.toFirstFrameMs / titleDecode, "(reported)", true, false);
        row("title build, cold", fmt(median(c, "BM_TitleBuildCold", "ours_ms"), " ms"),
            fmt(titleDecode, " ms IMG_Load"), median(c, "BM_TitleBuildCold", "ratio"), "(reported)", true, false);
    }
    rule();
    // at() throws on a missing key, so a key renamed in the soak child's output must be renamed
    // here and in the rows above.
    if (!soak.empty()) {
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
        std::printf("studio session (build, 1 s, one tap on each category, 2 s): RSS after the build %.1f MiB, at the "
                    "end %.1f MiB, texture cache %.1f MiB; fixed overhead = RSS with the engine, view and audio up "
                    "and no picture decoded\n",
                    studio.at("after_build_mib"), studio.at("rss_mib"), studio.at("cache_mib"));
    }
    std::printf("start-up to exit: %s\n", fmt(startup.toExitMs, " ms").c_str());
}

// Matches by prefix, so "--benchmark_repetitions" also finds "--benchmark_repetitions=3".
bool hasFlag(const std::vector<std::string>& args, const std::string& prefix) {
    return std::any_of(args.begin(), args.end(), [&](const std::string& a) { return a.rfind(prefix, 0) == 0; });
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const auto& a : args) {
        // Handled before anything else, so that the child started by memoryFigure measures its
        // figure without running benchmarks first. The prefix is nine characters long, so
        // "--memory=soak" passes on "soak".
        if (a.rfind("--memory=", 0) == 0) {
            return bench::runMemoryFigure(a.substr(9));
        }
    }
    // Has to come before SDL is started. The settings live in the environment, so the launcher
    // started later inherits them too.
    bench::useHeadlessDrivers();
    const bool skipMemory = hasFlag(args, "--skip-memory");
    const bool skipStartup = hasFlag(args, "--skip-startup");
    // These two flags are ours; left in the list, the library would reject them as unrecognised.
    std::erase_if(args, [](const std::string& a) { return a == "--skip-memory" || a == "--skip-startup"; });
    // The library computes medians only when there is more than one repetition, and the table is
    // built from medians. A count given by the user is kept.
    if (!hasFlag(args, "--benchmark_repetitions")) {
        args.push_back("--benchmark_repetitions=9");
    }
    if (!hasFlag(args, "--benchmark_display_aggregates_only") && !hasFlag(args, "--benchmark_report_aggregates_only")) {
        args.push_back("--benchmark_display_aggregates_only=true");
    }
    // These pointers lead into the strings of args, so args must not be changed from here on.
    std::vector<char*> cargs{argv[0]};
    for (auto& a : args) {
        cargs.push_back(a.data());
    }
    // Counted before the closing null pointer is added, since argc by convention leaves it out.
    int cargc = static_cast<int>(cargs.size());
    cargs.push_back(nullptr);
    // Initialize takes out the flags it knows and lowers cargc, so whatever remains after the
    // program name is an unknown argument and ends the program with code 2.
    benchmark::Initialize(&cargc, cargs.data());
    if (benchmark::ReportUnrecognizedArguments(cargc, cargs.data())) {
        return 2;
    }
    MedianCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    // The memory and start-up processes run after the benchmarks have finished, so they do not
    // compete with them for the processor while times are taken.
    const Figures studio = skipMemory ? Figures{} : memoryFigure("studio");
    const Figures soak = skipMemory ? Figures{} : memoryFigure("soak");
    const Startup startup = skipStartup ? Startup{} : measureStartup();
    printTable(collector, studio, soak, startup);
    return 0;
}
