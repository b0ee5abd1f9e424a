// Programs the desktop host starts (xdg-open, notify-send): never through a
// shell, each argument handed over as one word, standard input closed, and
// waited for only as long as the caller says.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace desktop_host {

// Starts argv[0] (looked up on PATH) with the rest as its arguments. With
// `quiet` its output goes nowhere, else it shares the game's. -1 with `why`
// when it cannot be started.
pid_t startProgram(const std::vector<std::string>& argv, bool quiet, std::string* why);

// Waits for a started program at most `limit`; true once it has ended.
bool waitFor(pid_t pid, std::chrono::milliseconds limit);

// Started programs nobody waits for any more, collected as they end so none
// stays a zombie; what is still running when the game ends is left to run.
class Stragglers {
public:
    void add(pid_t pid);
    void collect(); // those that have ended, without waiting
    std::size_t running();

private:
    std::mutex mutex_;
    std::vector<pid_t> pids_;
};

} // namespace desktop_host
