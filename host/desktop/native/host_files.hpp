// The desktop host's files and folders: where they are (XDG base folders,
// HOME), reading them safely (regular files only, never blocking, capped),
// the settings file (host.properties) and user-dirs.dirs. Paths are the file
// system's bytes throughout: nothing here decodes them in the locale.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace desktop_host {

// The game's one spelling for its folders.
inline constexpr const char* kFolderName = "twirl-and-twinkle";

// The environment the host reads its folders from, so tests can hand in
// their own. Empty means unset.
struct Environment {
    std::string home;         // HOME
    std::string configHome;   // XDG_CONFIG_HOME
    std::string dataHome;     // XDG_DATA_HOME
    std::string passwordHome; // the user database's home, when HOME is not usable
    static Environment current();
};

// The folders, resolved once from an Environment.
struct Folders {
    std::string home;                   // empty when there is no usable home at all
    std::string homeNote;               // why HOME was not used, when it was not (for the log)
    std::string config;                 // XDG_CONFIG_HOME or HOME/.config
    std::string data;                   // XDG_DATA_HOME or HOME/.local/share
    std::string settingsFile() const;   // config/twirl-and-twinkle/host.properties
    std::string oldSettingsDir() const; // config/twirltwinkle, an earlier name
    std::string settingsDir() const;    // config/twirl-and-twinkle
    std::string dataDir() const;        // data/twirl-and-twinkle
    std::string oldDataDir() const;     // data/twirltwinkle/TwirlAndTwinkle, SDL's earlier folder
    std::string userDirsFile() const;   // config/user-dirs.dirs
    static Folders from(const Environment& env);
};

// What reading a small host file gave.
struct HostFile {
    enum class State { Missing, Read, Refused };
    State state = State::Missing;
    std::string bytes;
    std::string why; // for Refused
};

// The largest settings or user-dirs file read; xdg-user-dirs writes under 1 kB.
inline constexpr std::size_t kMaxHostFileBytes = 64 * 1024;

// Reads a host file: only a regular file (a FIFO, device or folder is
// refused without waiting on it), at most maxBytes.
HostFile readHostFile(const std::string& path, std::size_t maxBytes = kMaxHostFileBytes);

// A settings file in the properties format: key=value, key: value or
// key value, # and ! comments, backslash escapes (\t \n \r \f \\ \uXXXX as
// UTF-8) and continued lines. nullopt with `why` on a malformed escape.
std::optional<std::map<std::string, std::string>> parseProperties(const std::string& text, std::string* why);

// An http or https address with a host, of printable ASCII only (no
// blanks): the only kind the host hands to the browser.
bool isWebAddress(const std::string& text);

// One XDG_<name>_DIR entry of user-dirs.dirs, read as xdg-user-dirs reads it.
struct UserDir {
    bool underHome = false; // "$HOME/..." (else absolute)
    std::string path;       // the rest, unescaped
};
std::optional<UserDir> findUserDir(const std::string& fileBytes, const std::string& name);

// The pictures folder from the user-dirs file's bytes and the home folder:
// XDG_PICTURES_DIR, else home/Pictures ("$HOME/" alone means switched off).
std::string picturesDirFrom(const std::optional<std::string>& userDirsBytes, const std::string& home);

// Joins folder and name with one slash.
std::string join(const std::string& dir, const std::string& name);

// Moves the folders earlier versions used to today's names, once: only when
// today's folder does not exist yet. Each move is one log line.
void adoptOldFolders(const Folders& folders, bool movesDataFolder);

} // namespace desktop_host
