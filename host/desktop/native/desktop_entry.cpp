// The one way the desktop game runs, whoever started it: the command line
// read by the game's one parser, and the game run on the calling thread.
#include "desktop_entry.hpp"

#include "app/GameApp.hpp"
#include "engine/application.hpp"
#include "engine/engine.hpp"
#include "engine/files.hpp"
#include "engine/log.hpp"
#include "engine/platform.hpp"

#include <cstdio>
#include <string>

namespace {

// The command line as the one parser read it (a host asks what it needs to
// know back).
eng::RunOptions& runOptions() {
    static eng::RunOptions options = [] {
        eng::RunOptions o;
        o.game = GameApp::identity();
        return o;
    }();
    return options;
}

} // namespace

namespace desktop {

std::optional<int> readCommandLine(int argc, const char* const* argv) {
    eng::RunOptions& options = runOptions();
    std::string error;
    if (!eng::parseRunOptions(argc, argv, options, &error)) {
        eng::log("%s: %s", options.game.command.c_str(), error.c_str());
        eng::log("%s", eng::usageLine(options.game).c_str());
        return 2;
    }
    if (options.showHelp || options.showVersion) {
        const std::string text = options.showHelp ? eng::helpText(options.game) : eng::versionLine(options.game);
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout); // a Java host ends the process its own way
        return 0;
    }
    if (eng::reportMissingDisplay(options)) {
        return 1; // before anything is made for a window nobody would see
    }
    return std::nullopt;
}

bool runsHeadless() {
    return runOptions().headless;
}

std::string writableDir() {
    if (eng::Engine::get() != nullptr) {
        return eng::Engine::get()->files().writableDir();
    }
    eng::Files files;
    files.setPreferenceFolder(runOptions().game.organisation, runOptions().game.application);
    if (!runOptions().writableDir.empty()) {
        files.setWritableDir(runOptions().writableDir);
    }
    return files.writableDir();
}

bool writableDirGiven() {
    return !runOptions().writableDir.empty();
}

int runGame() {
    eng::Application* app = eng::Application::instance();
    if (app == nullptr) {
        eng::log("dressup: no application was made before the game ran");
        return 1;
    }
    return eng::runApplication(*app, runOptions());
}

} // namespace desktop
