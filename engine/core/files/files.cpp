/*
 * Finds and reads files in the resource folder, and chooses and creates the folder the game writes
 * to. readResource turns a bare name into a path with resourcePath and hands it to
 * readRegularFile, which accepts regular files up to a size limit. The writable folder is worked
 * out anew by writableDir on each call, from what setWritableDir or setPreferenceFolder stored.
 * makeWritableDir remembers the folder it ensured, and remakeWritableDir relies on that.
 */
#include "engine/files.hpp"

#include "engine/log.hpp"

#include <SDL.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace eng {

// A backslash is refused as well as a slash. A NUL is refused because c_str() would end the path
// there, opening another name than the one checked.
bool Files::isPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    return name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

void Files::setResourceDir(std::string dir) {
    // Stops at one character so that the root "/" survives; "data//" becomes "data".
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    // With an empty folder, resourcePath would build "/name", a path from the root; "." keeps it
    // in the working directory.
    resourceDir_ = dir.empty() ? "." : std::move(dir);
}

// The empty string returned for a refused name is what readRegularFile reports as "not a plain
// file name".
std::string Files::resourcePath(const std::string& fileName) const {
    if (!isPlainFileName(fileName)) {
        return {};
    }
    return resourceDir_ + "/" + fileName;
}

// Returns the whole file, or nullopt with the reason in `why` if that is not null. An empty file
// is a success with an empty vector.
std::optional<std::vector<unsigned char>> Files::readRegularFile(const std::string& path, std::size_t maxBytes,
                                                                 std::string* why) {
    auto fail = [&](std::string text) -> std::optional<std::vector<unsigned char>> {
        if (why != nullptr) {
            *why = std::move(text);
        }
        return std::nullopt;
    };
    if (path.empty()) {
        return fail("not a plain file name");
    }
    // The type is checked before the file is opened: opening a device can
    // act (rewind a tape, take a serial line), and a pipe would wait.
    struct stat named {};
    if (stat(path.c_str(), &named) != 0) {
        return fail(std::strerror(errno));
    }
    const auto notRegular = [&](const struct stat& st) {
        return fail(S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file (a pipe or device?)");
    };
    if (!S_ISREG(named.st_mode)) {
        return notRegular(named);
    }
    // Without blocking, in case it was swapped for a pipe since; then it
    // must still be the very file that was checked.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return fail(std::strerror(errno));
    }
    // Closes the descriptor on every return below, failed or not.
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        return fail(std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        return notRegular(st);
    }
    // Device and inode number together identify a file, whatever its path now leads to.
    if (st.st_dev != named.st_dev || st.st_ino != named.st_ino) {
        return fail("it was replaced while being opened");
    }
    // Compared before the buffer is allocated, so an oversized file costs no memory.
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        return fail("the file has " + std::to_string(st.st_size) + " bytes, more than the " + std::to_string(maxBytes) +
                    " allowed");
    }
    std::vector<unsigned char> data(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < data.size()) {
        // A read may deliver less than asked, so the loop goes on from `done`. It never passes the
        // size fstat gave: bytes appended since are left out.
        const ssize_t n = read(fd, data.data() + done, data.size() - done);
        // A signal interrupted the read before any byte came; nothing is lost by asking again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return fail(std::strerror(errno));
        }
        if (n == 0) {
            data.resize(done); // shrank while read: what is there
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return data;
}

std::optional<std::vector<unsigned char>> Files::readResource(const std::string& fileName, std::string* why) const {
    return readRegularFile(resourcePath(fileName), kMaxResourceBytes, why);
}

void Files::setWritableDir(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    writableDir_ = std::move(dir);
}

void Files::setPreferenceFolder(std::string organisation, std::string application) {
    prefOrganisation_ = std::move(organisation);
    prefApplication_ = std::move(application);
}

namespace {

// Where the game keeps its files when neither XDG_DATA_HOME nor HOME says
// (SDL then has no folder): the same place under the home folder the
// password database names, else a folder of this user's in the temporary
// folder. Said once in the log.
std::string homelessDataFolder(const std::string& organisation, const std::string& application) {
    std::string dir;
    std::string from;
    // sysconf gives -1 when the system names no size, hence the fallback.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry is no error to getpwuid_r: it returns 0 and leaves `found` null, so
    // both are tested.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        dir = std::string(found->pw_dir) + "/.local/share/";
        from = "the home folder of the user database";
    } else {
        const char* tmp = std::getenv("TMPDIR");
        dir = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/";
        from = "the temporary folder (this user has no home folder)";
        // The user's number keeps users who share the temporary folder apart: for user 1000,
        // organisation "org" and application "game" this ends as /tmp/game-1000/org/game.
        dir += application + "-" + std::to_string(static_cast<long>(getuid())) + "/";
    }
    if (!organisation.empty()) {
        dir += organisation + "/";
    }
    dir += application;
    // writableDir comes through here on each call without a home folder, so the message needs a
    // guard that outlives the call.
    static std::once_flag said;
    std::call_once(said, [&] {
        log("files: HOME is not set and no writable folder was given; the game's files go to %s, under %s", dir.c_str(),
            from.c_str());
    });
    return dir;
}

} // namespace

// A folder set explicitly wins, then the working directory if no application name was given, then
// SDL's preference folder, and homelessDataFolder when SDL has none. The result has no trailing
// slash unless it is the root.
std::string Files::writableDir() const {
    if (!writableDir_.empty()) {
        return writableDir_;
    }
    std::string dir;
    if (prefApplication_.empty()) {
        return ".";
    }
    if (char* pref = SDL_GetPrefPath(prefOrganisation_.c_str(), prefApplication_.c_str())) {
        dir = pref;
        // SDL allocated the string, so SDL must free it, after the copy.
        SDL_free(pref);
    }
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    return dir.empty() ? homelessDataFolder(prefOrganisation_, prefApplication_) : dir;
}

// True if the folder exists already or could be made, parents included. create_directories sets
// `ec` afresh, so an error left by is_directory does not count.
bool Files::makeWritableDir() {
    const std::string dir = writableDir();
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        std::filesystem::create_directories(dir, ec);
        if (ec) {
            log("writable dir %s cannot be made: %s", dir.c_str(), ec.message().c_str());
            return false;
        }
    }
    madeWritableDir_ = dir;
    return true;
}

// Acts only when the folder is still the one makeWritableDir last ensured and is now missing. If
// the settings have changed since, it does nothing.
void Files::remakeWritableDir() {
    const std::string dir = writableDir();
    std::error_code ec;
    if (dir != madeWritableDir_ || std::filesystem::is_directory(dir, ec)) {
        return;
    }
    log("writable dir %s went away; making it again", dir.c_str());
    makeWritableDir();
}

} // namespace eng
