// The copies of the game's photo in the user's pictures folder: each photo
// gets a new time-stamped name there, written under a temporary name and
// renamed into place (a full disk or a kill leaves no partial picture), on a
// thread of its own; then the desktop is told, on another thread, so a slow
// notification never holds a copy back.
#pragma once

#include "child_process.hpp"
#include "worker.hpp"

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace desktop_host {

struct CopyOptions {
    std::string home;         // where "$HOME/" entries and the Pictures default are
    std::string userDirsFile; // user-dirs.dirs; empty: none
    std::string fallbackDir;  // where copies go when the pictures folder cannot take them
    bool notify = false;      // a desktop session is there to show notifications
    std::chrono::milliseconds notifyWait{2000};
    std::size_t maxSlowNotifiers = 4; // notifications still running before more are dropped
};

class PhotoCopies {
public:
    explicit PhotoCopies(CopyOptions options);
    ~PhotoCopies();
    PhotoCopies(const PhotoCopies&) = delete;
    PhotoCopies& operator=(const PhotoCopies&) = delete;

    // Game thread: opens the picture now (the next photo may replace the file
    // before the copy runs; the open file stays this one) and copies it on the
    // copying thread. `then` runs there with the copy's path, or is not run
    // when no copy could be made. `share` reuses the last copy when the
    // picture is the same one. False (with a line) when the picture cannot be
    // opened.
    bool keep(const std::string& picture, bool share, std::function<void(const std::string& copy)> then = nullptr);

    // Finishes every copy asked for, waiting at most `limit`; each one that
    // could not be finished is named in a line.
    void finish(std::chrono::milliseconds limit);

    // Starts a program on the programs' thread, waiting for it a bounded time.
    void startProgram(std::vector<std::string> argv, std::string what);

    std::size_t pendingCopies() { return copier_.pending(); }

private:
    std::optional<std::string> copy(int fd, std::time_t when, bool share);
    std::string picturesDir();
    void tell(const std::string& copy);

    CopyOptions options_;
    std::optional<std::string> picturesDir_; // resolved once, on the copying thread
    std::string lastCopy_;                   // the copy made last, and its bytes' hash
    std::size_t lastHash_ = 0;
    std::size_t lastSize_ = 0;
    bool saidSlow_ = false;
    Stragglers stragglers_;
    Worker programs_{"host-programs"};
    Worker copier_{"host-copies"};
};

} // namespace desktop_host
