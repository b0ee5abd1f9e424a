// Where the game's files live: the read-only resource folder (pictures,
// particle descriptions, sounds, found by exact file name) and the writable
// directory (the per-user data folder, overridable for tests and headless runs).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace eng {

class Files {
public:
    void setResourceDir(std::string dir);
    const std::string& resourceDir() const { return resourceDir_; }

    // Full path of a resource file. Only plain file names are resources: a name
    // with a directory part, "..", or an absolute path yields an empty string.
    std::string resourcePath(const std::string& fileName) const;

    // Reads a whole resource file; nullopt (with `why`) when it is missing,
    // unreadable, not a regular file or larger than kMaxResourceBytes.
    std::optional<std::vector<unsigned char>> readResource(const std::string& fileName,
                                                           std::string* why = nullptr) const;
    static constexpr std::size_t kMaxResourceBytes = std::size_t{256} << 20; // no resource is near this

    // Reads a whole file without ever blocking on it: only a regular file of
    // at most maxBytes is read; a pipe, device or folder is refused.
    static std::optional<std::vector<unsigned char>> readRegularFile(const std::string& path, std::size_t maxBytes,
                                                                     std::string* why = nullptr);

    // The writable directory, without a trailing slash. Defaults to SDL's
    // per-user preference folder of the names given here (without them,
    // "."); setWritableDir overrides it.
    void setPreferenceFolder(std::string organisation, std::string application);
    void setWritableDir(std::string dir);
    std::string writableDir() const;

    // Makes the writable directory (and its parents) when it is missing, and
    // remembers it as the game's own; false (with a line) when it cannot be
    // made. remakeWritableDir makes the game's own folder again when it went
    // away while the game ran (someone tidied it up); a folder set later and
    // never made here is left as it is.
    bool makeWritableDir();
    void remakeWritableDir();

    // True when a file name is a bare name (no '/', '\\', no "..", not empty).
    static bool isPlainFileName(const std::string& name);

private:
    std::string resourceDir_ = ".";
    std::string writableDir_;
    std::string prefOrganisation_;
    std::string prefApplication_;
    std::string madeWritableDir_;
};

} // namespace eng
