/*
 * Works out which folders the host uses and reads the small text files found there. Environment
 * gathers the raw values, Folders::from turns them into absolute paths or empty strings, and the
 * path methods build on those; an empty path means there is no such folder. The parsers work on
 * text already in memory and touch no disk. adoptOldFolders has to run before the settings are
 * read, since readers are given only the new path.
 */
#include "host_files.hpp"

#include "engine/files.hpp"
#include "engine/log.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace desktop_host {
namespace {

// Unset and empty come out the same, so callers have one case to handle.
std::string envOr(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}

bool absolute(const std::string& p) {
    return !p.empty() && p.front() == '/';
}

std::string withoutTrailingSlashes(std::string p) {
    // Stops at one character, so the root "/" stays as it is.
    while (p.size() > 1 && p.back() == '/') {
        p.pop_back();
    }
    return p;
}

// Line ends are not counted, because the text has been split into lines before this is used.
bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\f';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The code comes from four hex digits and is at most 0xFFFF, so three bytes are enough. For
// example, 0xE9 becomes 0xC3 0xA9.
void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The properties format's logical lines: a line ending in an odd number of
// backslashes goes on with the next one, whose leading blanks are dropped.
std::vector<std::string> logicalLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string current;
    bool continuing = false;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t to = text.find_first_of("\r\n", from);
        if (to == std::string::npos) {
            to = text.size();
        }
        std::string line = text.substr(from, to - from);
        from = to + 1;
        // A carriage return followed by a line feed is one line end, not two.
        if (to < text.size() && text[to] == '\r' && from < text.size() && text[from] == '\n') {
            ++from;
        }
        std::size_t start = 0;
        while (start < line.size() && blank(line[start])) {
            ++start;
        }
        // Blank and comment lines are skipped only between entries; within a continued entry, a
        // line starting with '#' is part of the value.
        if (!continuing && (start == line.size() || line[start] == '#' || line[start] == '!')) {
            if (to >= text.size()) {
                break;
            }
            continue;
        }
        // Backslashes pair up as escapes, so two at the end are one literal backslash and three
        // are a literal one plus a continuation.
        std::size_t slashes = 0;
        while (slashes < line.size() && line[line.size() - 1 - slashes] == '\\') {
            ++slashes;
        }
        current += line.substr(start);
        continuing = slashes % 2 == 1;
        if (continuing) {
            // Drops the backslash that joined the lines: "a=1\" followed by "  2" gives "a=12".
            current.pop_back();
        } else {
            lines.push_back(std::move(current));
            current.clear();
        }
        if (to >= text.size()) {
            break;
        }
    }
    // The text ended on a continuation, so what has been gathered still counts as a line.
    if (continuing) {
        lines.push_back(std::move(current));
    }
    return lines;
}

// Unescapes a key or value; false on a malformed \u escape.
bool unescape(const std::string& in, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        // A lone backslash at the very end has nothing to escape and is kept.
        if (in[i] != '\\' || i + 1 >= in.size()) {
            out += in[i];
            continue;
        }
        const char c = in[++i];
        switch (c) {
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 'f':
                out += '\f';
                break;
            case 'u': {
                // i stands on the 'u', so the four digits are at i+1 to i+4 and the last of them
                // must lie inside the text.
                if (i + 4 >= in.size()) {
                    return false;
                }
                unsigned code = 0;
                for (int k = 1; k <= 4; ++k) {
                    const int h = hexValue(in[i + static_cast<std::size_t>(k)]);
                    if (h < 0) {
                        return false;
                    }
                    code = code * 16 + static_cast<unsigned>(h);
                }
                appendUtf8(out, code);
                // Stops on the last digit; the loop's own step moves past it.
                i += 4;
                break;
            }
            default:
                // Any other escaped character stands for itself, so "\=" gives "=" and a doubled
                // backslash gives one.
                out += c;
        }
    }
    return true;
}

std::string trimmed(const std::string& s) {
    std::size_t a = 0, b = s.size();
    // Drops control characters as well as spaces; the cast keeps bytes above 127 from comparing as
    // negative.
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ') {
        ++a;
    }
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') {
        --b;
    }
    return s.substr(a, b - a);
}

bool exists(const std::string& path) {
    struct stat st {};
    // Uses lstat, so a dangling link counts as present. An error other than "no such file" also
    // counts as present, which makes adopt leave a doubtful path alone.
    return lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a link to a folder is not taken for one and is never moved.
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Renames an earlier folder to today's name when only the earlier one is there.
void adopt(const std::string& old, const std::string& now, const char* what) {
    // The new name wins whenever it is there; the two folders are never merged.
    if (exists(now) || !isDirectory(old)) {
        return;
    }
    const std::size_t slash = now.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        // Makes one level only and ignores the result: the parent may be there already, and a real
        // failure shows up in the rename below.
        mkdir(now.substr(0, slash).c_str(), 0700); // its parent, when new
    }
    // rename does not work across file systems; in that case the old folder stays where it is and
    // the reason is logged.
    if (std::rename(old.c_str(), now.c_str()) == 0) {
        eng::log("host: %s moved from %s to %s", what, old.c_str(), now.c_str());
    } else {
        eng::log("host: %s stays at %s: cannot move it to %s: %s", what, old.c_str(), now.c_str(),
                 std::strerror(errno));
    }
}

} // namespace

Environment Environment::current() {
    Environment env;
    env.home = envOr("HOME");
    env.configHome = envOr("XDG_CONFIG_HOME");
    env.dataHome = envOr("XDG_DATA_HOME");
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may give -1 when it has no fixed limit, so a size is chosen here.
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives a zero result with found still null, so both are tested. The
    // name points into buffer and must be copied out before that goes.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        env.passwordHome = found->pw_dir;
    }
    return env;
}

Folders Folders::from(const Environment& env) {
    Folders f;
    // A relative HOME would make the folders depend on where the game was started, so the user
    // database's home is used in its place. If that is unusable too, home stays empty.
    if (absolute(env.home)) {
        f.home = withoutTrailingSlashes(env.home);
    } else {
        f.homeNote = env.home.empty() ? "HOME is not set" : "HOME (" + env.home + ") is not an absolute path";
        if (absolute(env.passwordHome)) {
            f.home = withoutTrailingSlashes(env.passwordHome);
            f.homeNote += "; using the user database's home " + f.home;
        }
    }
    // A relative value is treated as if unset. With home "/home/a" and nothing else set, the
    // result is "/home/a/.config"; with no home either, it is empty.
    f.config = absolute(env.configHome) ? withoutTrailingSlashes(env.configHome)
                                        : (f.home.empty() ? std::string() : join(f.home, ".config"));
    f.data = absolute(env.dataHome) ? withoutTrailingSlashes(env.dataHome)
                                    : (f.home.empty() ? std::string() : join(f.home, ".local/share"));
    return f;
}

std::string Folders::settingsDir() const {
    // The empty case is tested first because join would otherwise return the bare name, a path
    // relative to the current folder.
    return config.empty() ? std::string() : join(config, kFolderName);
}
std::string Folders::settingsFile() const {
    return config.empty() ? std::string() : join(settingsDir(), "host.properties");
}
std::string Folders::oldSettingsDir() const {
    return config.empty() ? std::string() : join(config, "twirltwinkle");
}
std::string Folders::dataDir() const {
    return data.empty() ? std::string() : join(data, kFolderName);
}
std::string Folders::oldDataDir() const {
    // Two levels deep, which is why adoptOldFolders removes the outer folder separately after the
    // move.
    return data.empty() ? std::string() : join(data, "twirltwinkle/TwirlAndTwinkle");
}
std::string Folders::userDirsFile() const {
    return config.empty() ? std::string() : join(config, "user-dirs.dirs");
}

std::string join(const std::string& dir, const std::string& name) {
    if (dir.empty()) {
        return name;
    }
    // Adds a slash only where dir does not already end in one, so the root gives "/name".
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

HostFile readHostFile(const std::string& path, std::size_t maxBytes) {
    HostFile out;
    if (path.empty()) {
        return out;
    }
    std::string why;
    auto data = eng::Files::readRegularFile(path, maxBytes, &why);
    if (data) {
        out.state = HostFile::State::Read;
        out.bytes.assign(data->begin(), data->end());
    } else if (why == std::strerror(ENOENT) || why == std::strerror(ENOTDIR)) {
        out.state = HostFile::State::Missing;
    } else {
        out.state = HostFile::State::Refused;
        out.why = why;
    }
    return out;
}

std::optional<std::map<std::string, std::string>> parseProperties(const std::string& text, std::string* why) {
    std::map<std::string, std::string> out;
    for (const std::string& line : logicalLines(text)) {
        // The key ends at the first unescaped '=', ':' or blank.
        std::size_t k = 0;
        while (k < line.size() && line[k] != '=' && line[k] != ':' && !blank(line[k])) {
            k += line[k] == '\\' ? 2 : 1;
        }
        k = std::min(k, line.size());
        std::size_t v = k;
        while (v < line.size() && blank(line[v])) {
            ++v;
        }
        // Only one separator is taken, so "a==b" has the value "=b". A line without a separator is
        // a key with an empty value.
        if (v < line.size() && (line[v] == '=' || line[v] == ':')) {
            ++v;
        }
        while (v < line.size() && blank(line[v])) {
            ++v;
        }
        std::string key, value;
        // One bad escape refuses the whole text, not just its line. The split is done before
        // unescaping, so an escaped separator cannot end the key.
        if (!unescape(line.substr(0, k), key) || !unescape(line.substr(v), value)) {
            if (why != nullptr) {
                *why = "a malformed \\u escape";
            }
            return std::nullopt;
        }
        // A key given twice keeps its last value.
        out[key] = value;
    }
    return out;
}

bool isWebAddress(const std::string& text) {
    // Printable ASCII that an address may hold: RFC 3986's unreserved and
    // reserved characters and '%'; no blanks, quotes, angle brackets or braces.
    static const std::string kAllowed = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                        "-._~:/?#[]@!$&'()*+,;=%";
    if (text.empty() || text.find_first_not_of(kAllowed) != std::string::npos) {
        return false;
    }
    const std::size_t colon = text.find("://");
    if (colon == std::string::npos) {
        return false;
    }
    std::string scheme = text.substr(0, colon);
    for (char& c : scheme) {
        // Lowers ASCII letters only, independent of the locale, so "HTTPS" is accepted.
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (scheme != "http" && scheme != "https") {
        return false;
    }
    const std::size_t start = colon + 3;
    // The host part ends at the first '/', '?' or '#', or at the end of the text.
    std::size_t end = text.find_first_of("/?#", start);
    if (end == std::string::npos) {
        end = text.size();
    }
    std::string authority = text.substr(start, end - start);
    // Whatever stands before the last '@' is a user name and not the host: "a@b:80" leaves "b:80",
    // and the port step then leaves "b".
    if (const std::size_t at = authority.rfind('@'); at != std::string::npos) {
        authority = authority.substr(at + 1);
    }
    std::string host = authority;
    if (!host.empty() && host.front() == '[') {
        const std::size_t close = host.find(']');
        // An unclosed bracket or an empty "[]" is refused. Brackets are handled first because the
        // address inside them holds colons that are not a port.
        if (close == std::string::npos || close == 1) {
            return false;
        }
        host = host.substr(1, close - 1);
    } else if (const std::size_t port = host.find(':'); port != std::string::npos) {
        const std::string digits = host.substr(port + 1);
        // An empty port passes, since a colon with nothing after it has no wrong digit.
        if (digits.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        host = host.substr(0, port);
    }
    return !host.empty() && host.find_first_of("[]") == std::string::npos;
}

std::optional<UserDir> findUserDir(const std::string& d, const std::string& name) {
    const std::string key = "XDG_" + name + "_DIR";
    std::optional<UserDir> found;
    std::size_t start = 0;
    while (start <= d.size()) {
        std::size_t end = d.find('\n', start);
        if (end == std::string::npos) {
            end = d.size();
        }
        std::size_t p = start;
        // Moved on before the checks, so each continue below goes to the next line.
        start = end + 1;
        auto skipBlanks = [&] {
            while (p < end && (d[p] == ' ' || d[p] == '\t')) {
                ++p;
            }
        };
        skipBlanks();
        // The length test keeps a match from reaching beyond this line.
        if (d.compare(p, key.size(), key) != 0 || end - p < key.size()) {
            continue;
        }
        p += key.size();
        skipBlanks();
        // Requiring '=' here turns away longer names that merely begin with the key.
        if (p >= end || d[p] != '=') {
            continue;
        }
        ++p;
        skipBlanks();
        if (p >= end || d[p] != '"') {
            continue;
        }
        ++p;
        UserDir entry;
        static const std::string kHome = "$HOME/";
        // Only the exact prefix "$HOME/" is understood. It is cut off and remembered in underHome,
        // while an absolute path keeps its leading slash.
        if (end - p >= kHome.size() && d.compare(p, kHome.size(), kHome) == 0) {
            p += kHome.size();
            entry.underHome = true;
        } else if (p >= end || d[p] != '/') {
            continue; // neither under $HOME/ nor absolute
        }
        while (p < end && d[p] != '"') {
            // A backslash makes the next character literal, so an escaped quote does not end the
            // path.
            if (d[p] == '\\' && p + 1 < end) {
                ++p;
            }
            entry.path += d[p++];
        }
        // A later valid line replaces an earlier one, as it would if a shell read the file.
        found = std::move(entry);
    }
    return found;
}

std::string picturesDirFrom(const std::optional<std::string>& userDirsBytes, const std::string& home) {
    const std::string fallback = join(home, "Pictures");
    if (!userDirsBytes) {
        return fallback;
    }
    const std::optional<UserDir> entry = findUserDir(*userDirsBytes, "PICTURES");
    if (!entry) {
        return fallback;
    }
    // With home "/home/a", the entry "$HOME/Photos/" becomes "/home/a/Photos".
    std::string dir = entry->underHome ? join(home, entry->path) : entry->path;
    dir = withoutTrailingSlashes(dir);
    if (entry->underHome && trimmed(entry->path).empty()) {
        return fallback; // "$HOME/": the folder is switched off
    }
    // Catches the home folder written another way, such as "$HOME//" or its full path, so that
    // copies do not land loose in it.
    if (dir == withoutTrailingSlashes(home) || dir.empty()) {
        return fallback;
    }
    return dir;
}

void adoptOldFolders(const Folders& folders, bool movesDataFolder) {
    if (!folders.config.empty()) {
        // The settings folder is moved whatever movesDataFolder says; that flag governs only the
        // data folder.
        adopt(folders.oldSettingsDir(), folders.settingsDir(), "the settings folder");
    }
    if (movesDataFolder && !folders.data.empty()) {
        adopt(folders.oldDataDir(), folders.dataDir(), "the game's data folder");
        rmdir(join(folders.data, "twirltwinkle").c_str()); // only when empty
    }
}

} // namespace desktop_host
