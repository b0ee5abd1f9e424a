#include "engine/capture.hpp"

#include "core/platform_seam.hpp"
#include "engine/log.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>

namespace eng {
namespace {

bool validImage(const Image& image) {
    return image.width > 0 && image.height > 0 &&
           image.rgb.size() >= static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3;
}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flushNothing(png_structp) {}

void pngError(png_structp png, png_const_charp message) {
    log("png: %s", message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Kept free of C++ objects: libpng leaves this function by longjmp on error.
bool encodeInto(const Image& image, std::vector<std::uint8_t>* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, appendBytes, flushNothing);
    // The photo is saved inside one touch: fastest deflate, no row filters.
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
    for (int y = 0; y < image.height; ++y) {
        png_write_row(png, image.rgb.data() + stride * static_cast<std::size_t>(y));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool fail(const std::string& path, const char* what, int err, std::string* error) {
    std::string message = "cannot save " + path + ": " + what;
    if (err != 0) {
        message += std::string(": ") + std::strerror(err);
    }
    log("capture: %s", message.c_str());
    if (error != nullptr) {
        *error = message;
    }
    return false;
}

constexpr const char kTempMark[] = ".tmp-";

const char* specialKind(mode_t mode) {
    return S_ISLNK(mode)                    ? "a symbolic link"
           : S_ISFIFO(mode)                 ? "a pipe"
           : S_ISSOCK(mode)                 ? "a socket"
           : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                                            : "not a plain file";
}

// A name for the temporary file nobody can guess ahead of the save.
std::string unguessableSuffix() {
    unsigned char raw[9] = {};
    if (!platform::randomBytes(raw, sizeof raw)) {
        std::random_device device;
        for (auto& b : raw) {
            b = static_cast<unsigned char>(device());
        }
    }
    static const char kDigits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string out;
    for (unsigned char b : raw) {
        out += kDigits[b % 62];
    }
    return out;
}

// Removes what an earlier save of the same file left behind when it was
// killed between writing and renaming: "<name>.tmp-<random>" regular files
// in the same folder, older than a minute (a save running right now in
// another copy of the game is left alone).
void removeStaleTemporaries(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + kTempMark;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) {
        return;
    }
    const int dfd = dirfd(d);
    const time_t now = time(nullptr);
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        struct stat st {};
        if (fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
            now - st.st_mtime < 60) {
            continue;
        }
        if (unlinkat(dfd, e->d_name, 0) == 0) {
            log("capture: removed %s/%s left by an interrupted save", dir.c_str(), e->d_name);
        }
    }
    closedir(d);
}

// Writes all of `bytes` to `fd`; 0 or the errno of the failure.
int writeAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (n == 0) {
            return EIO;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

} // namespace

std::vector<std::uint8_t> encodePng(const Image& image) {
    std::vector<std::uint8_t> out;
    if (!validImage(image)) {
        return out;
    }
    // Room for the raw pixels up front: growing while libpng writes is the slow part.
    out.reserve(image.rgb.size() + static_cast<std::size_t>(image.height) + 1024);
    if (!encodeInto(image, &out)) {
        out.clear();
    }
    return out;
}

namespace {

// Only a regular file is replaced: never a device node, a pipe, or
// whatever a link points at.
bool refusedTarget(const std::string& path, std::string* error) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) {
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        fail(path, "it is a folder", EISDIR, error);
    } else {
        const std::string what = std::string("it is ") + specialKind(st.st_mode) + ", not a regular file";
        fail(path, what.c_str(), 0, error);
    }
    return true;
}

} // namespace

bool savePng(const Image& image, const std::string& path, std::string* error) {
    if (!validImage(image)) {
        return fail(path, "not a picture (empty or short pixel data)", 0, error);
    }
    if (refusedTarget(path, error)) {
        return false;
    }
    const std::vector<std::uint8_t> bytes = encodePng(image);
    if (bytes.empty()) {
        return fail(path, "PNG encoding failed", 0, error);
    }
    return saveWholeFile(bytes, path, error);
}

bool saveWholeFile(const std::vector<std::uint8_t>& bytes, const std::string& path, std::string* error) {
    const std::string temp = writeTemporaryFile(bytes, path, error);
    return !temp.empty() && moveIntoPlace(temp, path, error);
}

std::string writeTemporaryFile(const std::vector<std::uint8_t>& bytes, const std::string& path, std::string* error) {
    return readyToSave(path, error) ? writeFreshTemporary(bytes, path, error) : std::string{};
}

bool readyToSave(const std::string& path, std::string* error) {
    if (refusedTarget(path, error)) {
        return false;
    }
    removeStaleTemporaries(path);
    return true;
}

std::string writeFreshTemporary(const std::vector<std::uint8_t>& bytes, const std::string& path, std::string* error) {
    // Beside the target, so the rename stays on one file system and is
    // atomic; made fresh (O_EXCL, never through a link) under a random name.
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = path + kTempMark + unguessableSuffix();
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        fail(path, "cannot create the file", errno, error);
        return {};
    }
    int err = writeAll(fd, bytes);
    // No fsync: the photo is saved inside one touch, and the rename already
    // keeps readers from a half-written file. A full disk may only show here.
    if (close(fd) != 0 && err == 0) {
        err = errno != 0 ? errno : EIO;
    }
    if (err != 0) {
        unlink(temp.c_str());
        fail(path, "write failed", err, error);
        return {};
    }
    return temp;
}

bool rehearseSaveStep(int step, const std::string& path, std::string& scratch) {
    switch (step) {
    case 0: {
        struct stat st {};
        (void)lstat(path.c_str(), &st);
        return true;
    }
    case 1:
        removeStaleTemporaries(path);
        return true;
    case 2: {
        // Named as a save's temporary file, so one left by a crash is
        // cleared as theirs are.
        const std::string name = path + kTempMark + unguessableSuffix();
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            return false;
        }
        scratch = name;
        return close(fd) == 0;
    }
    case 3: {
        const int fd = open(scratch.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        const int err = writeAll(fd, std::vector<std::uint8_t>(64, 0));
        return close(fd) == 0 && err == 0;
    }
    case 4: {
        const std::string moved = path + kTempMark + unguessableSuffix();
        if (std::rename(scratch.c_str(), moved.c_str()) != 0) {
            return false;
        }
        scratch = moved;
        return true;
    }
    case 5:
        unlink(scratch.c_str());
        scratch.clear();
        return true;
    default:
        return false;
    }
}

bool moveIntoPlace(const std::string& temporary, const std::string& path, std::string* error) {
    // rename() replaces a link put there meanwhile, never what it points at.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int err = errno;
        unlink(temporary.c_str());
        return fail(path, "cannot replace the file", err, error);
    }
    return true;
}

void PngSaver::saveTarget(std::unique_ptr<RenderTarget> target, std::string path, Done done) {
    std::optional<Image> image = target ? target->readImage() : std::nullopt;
    if (!image) {
        if (done) {
            done(false); // readImage said why
        }
        return;
    }
    save(std::move(*image), std::move(path), std::move(done));
}

namespace {

class ImmediatePngSaver final : public PngSaver {
public:
    void save(Image image, std::string path, Done done) override {
        const bool saved = savePng(image, path);
        if (done) {
            done(saved);
        }
    }
    bool pump() override { return false; }
    std::size_t pending() const override { return 0; }
};

} // namespace

std::unique_ptr<PngSaver> makeImmediatePngSaver() {
    return std::make_unique<ImmediatePngSaver>();
}

} // namespace eng
