/*
 * Starts helper programs and reaps them without tying the caller to their end. startProgram yields
 * a process id; the caller can pass it to waitFor, which polls up to a limit, or leave it with
 * Stragglers, which sweeps its list for ended children. Once either has reaped a child its id is
 * spent, since the system may give that number to another process.
 */
#include "child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace desktop_host {

pid_t startProgram(const std::vector<std::string>& argv, bool quiet, std::string* why) {
    if (argv.empty() || argv[0].empty()) {
        *why = "no program";
        return -1;
    }
    std::vector<char*> words;
    words.reserve(argv.size() + 1);
    // These pointers lead into argv's own strings, so argv must stay unchanged until the spawn
    // call returns.
    for (const std::string& w : argv) {
        words.push_back(const_cast<char*>(w.c_str()));
    }
    words.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    if (quiet) {
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        // Comes after the open above, so that errors follow the output to the same place.
        posix_spawn_file_actions_adddup2(&files, 1, 2);
    }
    // The child starts with no signal blocked and the usual dispositions,
    // whatever the game's threads set for themselves.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, usual;
    sigemptyset(&none);
    sigemptyset(&usual);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGXFSZ}) {
        sigaddset(&usual, sig);
    }
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &usual);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    // posix_spawnp returns the error number itself, so the reason is taken from rc and not from
    // errno.
    const int rc = posix_spawnp(&pid, words[0], &files, &attr, words.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) {
        *why = std::strerror(rc);
        return -1;
    }
    return pid;
}

bool waitFor(pid_t pid, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        int status = 0;
        const pid_t got = waitpid(pid, &status, WNOHANG);
        // Zero means still running; an interrupted call is simply tried again. Even with a zero
        // limit the child is looked at once.
        if (got == pid || (got < 0 && errno != EINTR)) {
            return true; // ended (or not ours to wait for)
        }
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(pause);
        // The pauses run 1, 2, 4, 8, 16 and then 20 ms, so a quick program is noticed at once and
        // a slow one costs little.
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

void Stragglers::add(pid_t pid) {
    std::lock_guard<std::mutex> lock(mutex_);
    pids_.push_back(pid);
}

void Stragglers::collect() {
    std::lock_guard<std::mutex> lock(mutex_);
    pids_.erase(std::remove_if(pids_.begin(), pids_.end(),
                               [](pid_t pid) {
                                   int status = 0;
                                   const pid_t got = waitpid(pid, &status, WNOHANG);
                                   // A negative result means there is no such child left to reap,
                                   // so its id is dropped too.
                                   return got == pid || got < 0;
                               }),
                pids_.end());
}

std::size_t Stragglers::running() {
    // collect takes the same mutex, which is not recursive, so it must be called before the lock
    // below.
    collect();
    std::lock_guard<std::mutex> lock(mutex_);
    return pids_.size();
}

} // namespace desktop_host
