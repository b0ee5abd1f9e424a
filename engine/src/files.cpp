/*
 * Turns bare file names into paths under one resource folder, reads those files whole, and picks
 * the folder for writing. Reads pass through the name check first, so a name cannot step out of
 * the resource folder. The folder setters only store values; nothing touches the disk until a read
 * or a writable-folder lookup.
 */
#include "engine/files.hpp"

#include <SDL.h>

#include <cstdio>

namespace eng {

bool Files::isPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    // An embedded NUL would cut the path short at c_str(), opening a different file than the one
    // checked.
    return name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

void Files::setResourceDir(std::string dir) {
    // Stopping at one character keeps the root "/" intact, while "data//" becomes "data".
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    resourceDir_ = dir.empty() ? "." : std::move(dir);
}

std::string Files::resourcePath(const std::string& fileName) const {
    if (!isPlainFileName(fileName)) {
        return {};
    }
    return resourceDir_ + "/" + fileName;
}

std::optional<std::vector<unsigned char>> Files::readResource(const std::string& fileName) const {
    const std::string path = resourcePath(fileName);
    if (path.empty()) {
        return std::nullopt;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return std::nullopt;
    }
    std::vector<unsigned char> data;
    unsigned char chunk[65536];
    std::size_t n = 0;
    bool ok = true;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        data.insert(data.end(), chunk, chunk + n);
        if (data.size() > (256u << 20)) { // no resource of ours is anywhere near this
            ok = false;
            break;
        }
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart. An empty file
    // yields an empty vector, not nullopt.
    ok = ok && !std::ferror(f);
    std::fclose(f);
    if (!ok) {
        return std::nullopt;
    }
    return data;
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

std::string Files::writableDir() const {
    if (!writableDir_.empty()) {
        return writableDir_;
    }
    std::string dir;
    if (prefApplication_.empty()) {
        return ".";
    }
    // SDL allocates this string, so it is copied before SDL_free.
    if (char* pref = SDL_GetPrefPath(prefOrganisation_.c_str(), prefApplication_.c_str())) {
        dir = pref;
        SDL_free(pref);
    }
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    return dir.empty() ? "." : dir;
}

} // namespace eng
