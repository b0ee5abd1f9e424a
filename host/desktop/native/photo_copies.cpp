/*
 * Saves a picture into the desktop's pictures folder under a new dated name and tells the player
 * where it went. keep opens the picture at the call and posts the rest to copier_, where copy
 * reads it, writes it through a temporary file and falls back to a second folder when the first
 * fails. A saved copy then posts a notification to programs_, which also runs the programs handed
 * to startProgram. Processes that outlast their wait go to stragglers_. finish ends the copies
 * before the programs, because a finishing copy can still post a notification.
 */
#include "photo_copies.hpp"

#include "host_files.hpp"

#include "engine/log.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace desktop_host {
namespace {

constexpr const char* kStem = "TwirlAndTwinkle-";
// The leading dot keeps unfinished files hidden and apart from finished pictures, whose names
// begin with kStem.
constexpr const char* kPartPrefix = ".TwirlAndTwinkle-";
constexpr const char* kPartSuffix = ".part";
constexpr std::size_t kMaxPictureBytes = std::size_t{256} << 20; // a photo is a few MB
constexpr std::time_t kStalePartSeconds = 10 * 60;

// Owns one descriptor and closes it at the end of the scope. Code that closes it earlier must set
// fd to -1, or the destructor closes that number a second time.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) {
            close(fd);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// "/home/a/Pictures" gives "Pictures"; a path with no slash, or one that ends in a slash, comes
// back whole.
std::string lastPart(const std::string& dir) {
    const std::size_t slash = dir.find_last_of('/');
    return slash == std::string::npos || slash + 1 >= dir.size() ? dir : dir.substr(slash + 1);
}

// mkdir -p; empty, or why not.
std::string makeDirs(const std::string& dir) {
    struct stat st {};
    if (stat(dir.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode) ? std::string() : "it is not a folder";
    }
    // Starting at 1 skips the leading slash: "/a/b" makes "/a" at 2 and "/a/b" at 4. EEXIST is no
    // failure, since a parent may be there already or another process may have just made it.
    for (std::size_t at = 1; at <= dir.size(); ++at) {
        if (at == dir.size() || dir[at] == '/') {
            const std::string part = dir.substr(0, at);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
                return "cannot make " + part + ": " + std::strerror(errno);
            }
        }
    }
    // EEXIST is also what mkdir gives for a plain file of that name, so only this check proves
    // there is a folder. An empty dir ends here too.
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? std::string() : "it cannot be made";
}

// A write may take only part of the bytes, so each round goes on from done. A write of nothing
// counts as a failure, or the loop could spin for ever. Empty bytes succeed without a write.
bool writeAll(int fd, const std::string& bytes, std::string* why) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            *why = n < 0 ? std::strerror(errno) : "nothing written";
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Temporary files a kill left behind, once they are old enough that no other
// game could still be writing them.
void removeStaleParts(int dirFd) {
    // The scan gets a descriptor of its own because fdopendir takes it over and closedir closes
    // it; dirFd must stay open for the caller.
    const int scan = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (scan < 0) {
        return;
    }
    DIR* d = fdopendir(scan);
    if (d == nullptr) {
        close(scan);
        return;
    }
    const std::time_t now = std::time(nullptr);
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.rfind(kPartPrefix, 0) != 0 || name.size() < std::strlen(kPartSuffix) ||
            name.compare(name.size() - std::strlen(kPartSuffix), std::string::npos, kPartSuffix) != 0) {
            continue;
        }
        struct stat st {};
        // A symbolic link is looked at itself, so it is not a regular file and stays. A file dated
        // in the future gives a negative age and stays too.
        if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            now - st.st_mtime > kStalePartSeconds) {
            unlinkat(dirFd, name.c_str(), 0);
        }
    }
    closedir(d);
}

// Writes bytes into dir under a new name of the stem; the path, or empty with why.
std::string writeInto(const std::string& dir, const std::string& bytes, std::time_t when, bool firstTime,
                      std::string* why) {
    if (std::string made = makeDirs(dir); !made.empty()) {
        *why = made;
        return {};
    }
    // The temporary file, the rename and the clean-up all go through this descriptor, so they stay
    // in one folder even if its path is changed meanwhile.
    Fd dirFd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.fd < 0) {
        *why = std::strerror(errno);
        return {};
    }
    if (firstTime) {
        removeStaleParts(dirFd.fd);
    }
    // The process id keeps two running games apart and the serial keeps copies within one apart:
    // process 4242 starts with ".TwirlAndTwinkle-4242-0.part".
    static std::atomic<unsigned> serial{0};
    const std::string part = std::string(kPartPrefix) + std::to_string(static_cast<long>(getpid())) + "-" +
                             std::to_string(serial++) + kPartSuffix;
    {
        Fd out(openat(dirFd.fd, part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
        if (out.fd < 0) {
            *why = std::strerror(errno);
            return {};
        }
        bool ok = writeAll(out.fd, bytes, why);
        // The data goes to the disk before the file gets its final name, so a crash does not leave
        // a finished name on missing data. EINVAL and EROFS mean the file cannot be synced, which
        // does not spoil the copy.
        if (ok && fdatasync(out.fd) != 0 && errno != EINVAL && errno != EROFS) {
            *why = std::strerror(errno);
            ok = false;
        }
        // Closed by hand because some file systems report a failed write only at close, which the
        // destructor would ignore.
        const int closed = close(out.fd);
        out.fd = -1;
        if (ok && closed != 0) {
            *why = std::strerror(errno);
            ok = false;
        }
        if (!ok) {
            unlinkat(dirFd.fd, part.c_str(), 0);
            return {};
        }
    }
    char stamp[32];
    std::tm local{};
    localtime_r(&when, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string stem = std::string(kStem) + stamp;
    // Pictures of the same second get the stem alone, then "-1", "-2" and so on up to "-9999". The
    // rename happens in one step, so the final name never shows a half-written picture.
    for (int n = 0; n < 10000; ++n) {
        const std::string name = n == 0 ? stem + ".png" : stem + "-" + std::to_string(n) + ".png";
        // Never over someone else's file of that name.
        if (renameat2(dirFd.fd, part.c_str(), dirFd.fd, name.c_str(), RENAME_NOREPLACE) == 0) {
            return join(dir, name);
        }
        if (errno == EEXIST) {
            continue;
        }
        if (errno == EINVAL || errno == ENOSYS) { // a file system without it: a link does the same
            // linkat also refuses a name that exists, so errno below is now its own and EEXIST
            // again means trying the next number.
            if (linkat(dirFd.fd, part.c_str(), dirFd.fd, name.c_str(), 0) == 0) {
                unlinkat(dirFd.fd, part.c_str(), 0);
                return join(dir, name);
            }
            if (errno == EEXIST) {
                continue;
            }
        }
        *why = std::strerror(errno);
        unlinkat(dirFd.fd, part.c_str(), 0);
        return {};
    }
    *why = "no free picture name left for " + stem;
    unlinkat(dirFd.fd, part.c_str(), 0);
    return {};
}

// The same folder under two names (a link) is one place to try, not two.
bool sameFolder(const std::string& a, const std::string& b) {
    if (a == b) {
        return true;
    }
    char realA[PATH_MAX];
    char realB[PATH_MAX];
    // realpath fails for a folder that does not exist; the two then count as different, and the
    // fallback is still tried.
    return realpath(a.c_str(), realA) != nullptr && realpath(b.c_str(), realB) != nullptr &&
           std::strcmp(realA, realB) == 0;
}

bool readAll(int fd, std::string& out, std::string* why) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            *why = std::strerror(errno);
            return false;
        }
        if (n == 0) {
            return true;
        }
        out.append(buffer, static_cast<std::size_t>(n));
        // Counted while reading, since the file may grow after it was opened. The check follows
        // the append, so out can pass the cap by at most one 64 KiB buffer.
        if (out.size() > kMaxPictureBytes) {
            *why = "the picture is larger than any photo";
            return false;
        }
    }
}

} // namespace

PhotoCopies::PhotoCopies(CopyOptions options) : options_(std::move(options)) {}

PhotoCopies::~PhotoCopies() {
    // Copies get no time here, but finish still gives programs_ its own half second.
    finish(std::chrono::milliseconds(0));
}

// True means the copy was queued, not that it was saved; then runs only after a copy succeeded,
// with its path. The open descriptor keeps to this file even if its name is removed or given to
// another before the job runs.
bool PhotoCopies::keep(const std::string& picture, bool share, std::function<void(const std::string&)> then) {
    // Never blocks, never follows a link put at the picture's name.
    const int fd = open(picture.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        eng::log("host: no picture at %s: %s", picture.c_str(), std::strerror(errno));
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        eng::log("host: no picture at %s: not a regular file", picture.c_str());
        close(fd);
        return false;
    }
    // Taken now, so the copy is named for the moment of the call, however long the job waits.
    const std::time_t when = std::time(nullptr);
    char clock[16];
    std::tm local{};
    localtime_r(&when, &local);
    std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
    // The label is what finish logs for a lost copy, as in "the photo of 14:05:09 was not copied
    // before the end".
    copier_.post(std::string("the photo of ") + clock, [this, fd, when, share, then = std::move(then)] {
        const std::optional<std::string> made = copy(fd, when, share);
        close(fd);
        if (made && then) {
            then(*made);
        }
    });
    return true;
}

// The first call settles the folder for the life of this object; later changes to the user-dirs
// file are not seen.
std::string PhotoCopies::picturesDir() {
    if (picturesDir_) {
        return *picturesDir_;
    }
    if (options_.home.empty()) {
        eng::log("host: no home folder; pictures go to %s", options_.fallbackDir.c_str());
        picturesDir_ = options_.fallbackDir;
        return *picturesDir_;
    }
    std::optional<std::string> bytes;
    // A missing and a refused file both leave bytes unset, so picturesDirFrom chooses the default
    // under home; only the refused one is logged.
    const HostFile file = readHostFile(options_.userDirsFile);
    if (file.state == HostFile::State::Read) {
        bytes = file.bytes;
    }
    picturesDir_ = picturesDirFrom(bytes, options_.home);
    if (file.state == HostFile::State::Refused) {
        eng::log("host: cannot read %s (%s); pictures go to %s", options_.userDirsFile.c_str(), file.why.c_str(),
                 picturesDir_->c_str());
    }
    return *picturesDir_;
}

std::optional<std::string> PhotoCopies::copy(int fd, std::time_t when, bool share) {
    std::string bytes;
    std::string why;
    if (!readAll(fd, bytes, &why)) {
        eng::log("host: cannot save the picture: %s", why.c_str());
        return std::nullopt;
    }
    const std::size_t hash = std::hash<std::string>()(bytes);
    // Sharing the same picture again gives the earlier copy, with no second file or notification.
    // Hash and size must match, and the copy must still be there at that size; if it was deleted
    // or its size changed, a new one is written. Without share a new copy is always made.
    if (share && !lastCopy_.empty() && hash == lastHash_ && bytes.size() == lastSize_) {
        struct stat st {};
        if (stat(lastCopy_.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<std::size_t>(st.st_size) == lastSize_) {
            return lastCopy_; // this picture was kept already
        }
    }
    // Must be read before picturesDir() fills the cache, or it would always be false and stale
    // temporary files would never be removed.
    const bool firstTime = !picturesDir_.has_value();
    const std::string dir = picturesDir();
    std::string saved = writeInto(dir, bytes, when, firstTime, &why);
    // The fallback is tried once, and only when it is really another folder; a second try in the
    // same place would fail the same way.
    if (saved.empty() && !options_.fallbackDir.empty() && !sameFolder(options_.fallbackDir, dir)) {
        eng::log("host: cannot save the picture to %s (%s); keeping it in %s instead", dir.c_str(), why.c_str(),
                 options_.fallbackDir.c_str());
        saved = writeInto(options_.fallbackDir, bytes, when, false, &why);
        if (saved.empty()) {
            eng::log("host: cannot save the picture to %s either (%s)", options_.fallbackDir.c_str(), why.c_str());
            return std::nullopt;
        }
    } else if (saved.empty()) {
        eng::log("host: cannot save the picture to %s: %s", dir.c_str(), why.c_str());
        return std::nullopt;
    }
    // Remembered whether or not this copy was for sharing, so a picture kept first and shared next
    // stays one file.
    lastCopy_ = saved;
    lastHash_ = hash;
    lastSize_ = bytes.size();
    eng::log("host: picture saved to %s", saved.c_str());
    tell(saved);
    return saved;
}

// For "/home/a/Pictures/x.png" the notification says "Saved to Pictures" with "x.png" below it.
void PhotoCopies::tell(const std::string& copy) {
    if (!options_.notify) {
        return;
    }
    const std::size_t slash = copy.find_last_of('/');
    const std::string folder = lastPart(copy.substr(0, slash));
    const std::string name = copy.substr(slash + 1);
    programs_.post("the notification for " + name, [this, folder, name] {
        // Notifiers that hang would pile up with every photo, so none is started while
        // maxSlowNotifiers are still running. saidSlow_ is shared with the failed start below, so
        // the log gets one such line, not one for each photo.
        if (stragglers_.running() >= options_.maxSlowNotifiers) {
            if (!saidSlow_) {
                eng::log("host: notifications are not getting through; no more are sent (the log says where "
                         "photos go)");
                saidSlow_ = true;
            }
            return;
        }
        std::string why;
        const pid_t pid =
            desktop_host::startProgram({"notify-send", "--app-name=Twirl & Twinkle", "--icon=twirl-and-twinkle",
                                        "--expire-time=4000", "Saved to " + folder, name},
                                       true, &why);
        if (pid < 0) {
            if (!saidSlow_) {
                eng::log("host: no notification: notify-send: %s", why.c_str());
                saidSlow_ = true;
            }
            return;
        }
        if (!waitFor(pid, options_.notifyWait)) {
            stragglers_.add(pid);
            eng::log("host: the notification is slow to go; not waiting for it");
        }
    });
}

// Failures are only logged, as the caller has gone on by then. The call inside needs its
// desktop_host:: prefix, because this method hides the free function of the same name.
void PhotoCopies::startProgram(std::vector<std::string> argv, std::string what) {
    programs_.post(what, [this, argv = std::move(argv), what] {
        std::string why;
        const pid_t pid = desktop_host::startProgram(argv, false, &why);
        if (pid < 0) {
            eng::log("host: cannot open %s: %s", what.c_str(), why.c_str());
            return;
        }
        eng::log("host: opening %s", what.c_str());
        if (!waitFor(pid, std::chrono::milliseconds(2000))) {
            stragglers_.add(pid);
        }
    });
}

// The limit covers the copies only; programs_ has a fixed 500 ms on top.
void PhotoCopies::finish(std::chrono::milliseconds limit) {
    for (const std::string& lost : copier_.finish(limit)) {
        eng::log("host: %s was not copied before the end; it is lost", lost.c_str());
    }
    // A temporary file left this way is removed by a later run's first copy into that pictures
    // folder, once it is over ten minutes old.
    if (copier_.pending() > 0) {
        eng::log("host: a copy was still being written at the end; its temporary file may stay");
    }
    const std::vector<std::string> skipped = programs_.finish(std::chrono::milliseconds(500));
    if (!skipped.empty()) {
        eng::log("host: %zu notifications or pages left undone at the end", skipped.size());
    }
    // Last, because jobs on programs_ add to stragglers_ until that queue has finished.
    stragglers_.collect();
}

} // namespace desktop_host
