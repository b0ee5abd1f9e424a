// The desktop launcher: the game on the process's main thread, and its host
// (desktop_host.hpp) in the same process, with no Java runtime: the photo's
// copies, pages and pictures opened by the desktop, notifications, and the
// grown-ups' questions drawn in the game.
//
// The script that execs this (bin/dressup, or the installed one) has set the
// process's environment.
#include "app/GameApp.hpp"
#include "desktop_entry.hpp"
#include "desktop_host.hpp"
#include "engine/engine.hpp"
#include "engine/log.hpp"
#include "grownups/questions.hpp"
#include "session_bus.hpp"

#include <cstdlib>
#include <memory>

int main(int argc, char** argv) {
    unsetenv("DRESSUP_HOST_JAR"); // for the Java host's launcher only
    if (const auto status = desktop::readCommandLine(argc, argv)) {
        return *status;
    }
    // SIGINT and SIGTERM end the process at once: SDL would turn them into a
    // quit event, which a script never reads.
    setenv("SDL_NO_SIGNAL_HANDLERS", "1", 0);
    desktop_host::dropSilentSessionBus();
    new GameApp(); // for the whole process; the engine finds it through Application::instance()

    desktop_host::HostOptions options = desktop_host::HostOptions::forThisProcess(desktop::runsHeadless());
    desktop_host::adoptOldFolders(options.folders, !desktop::writableDirGiven());
    options.writableDir = [] { return desktop::writableDir(); };
    options.quit = [] {
        if (eng::Engine* engine = eng::Engine::get()) {
            engine->end();
        }
    };
    options.questions.askToLeave = [](std::function<void(bool)> answered) {
        grownups::askToLeave(std::move(answered));
    };
    options.questions.askSum = [](std::function<void(bool)> answered) { grownups::askSum(std::move(answered)); };
    options.questions.asking = [] { return grownups::asking(); };
    // Never destroyed: a copy stuck on a disk at the end may still use it.
    auto* host = new desktop_host::DesktopHost(std::move(options));
    desktop_host::DesktopHost::setCurrent(host);
    const int status = desktop::runGame();
    desktop_host::DesktopHost::setCurrent(nullptr);
    host->finish();
    return status;
}
