// Where the photo is written cannot be steered: a link planted where the
// temporary file used to be is never written through, something other than a
// regular file at the photo's name (or a script shot's name) is refused with
// one line and left as it was, and what an interrupted save left behind is
// cleaned up by the next one.
#include "engine/capture.hpp"
#include "robustness/robust_kit.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace robust {
namespace {

const std::string kVictimText = "a file of someone else's";

std::string photoPath(const std::string& dir) {
    return dir + "/Image_Save.png";
}

bool isRegular(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class PhotoTarget : public ::testing::Test {
protected:
    void SetUp() override {
        resetGameGlobals();
        h->runWithScene(DressUpScene::createScene());
        p.frames(1);
        studio = layerOf<DressUpScene>(h.engine());
        ASSERT_NE(studio, nullptr);
        p.tap(studio->doneButton); // brings in the photo button
        dir = h.writableDir();
        victim = outside.path() + "/victim.txt";
        std::ofstream(victim) << kVictimText;
        h.clearRecords();
    }
    void TearDown() override { resetGameGlobals(); }

    testkit::TempDir outside; // holds what a planted link points at
    testkit::HeadlessEngine h;
    Player p{h};
    DressUpScene* studio = nullptr;
    std::string dir, victim;
};

TEST_F(PhotoTarget, LinksPlantedAtTheOldTemporaryNamesAreNeverWrittenThrough) {
    // The names a save used to write through: "<photo>.tmp-<pid>" for this
    // process and its neighbours.
    std::vector<std::string> planted;
    for (long pid = static_cast<long>(getpid()) - 2; pid <= static_cast<long>(getpid()) + 2; ++pid) {
        planted.push_back(photoPath(dir) + ".tmp-" + std::to_string(pid));
        fs::create_symlink(victim, planted.back());
    }
    p.tap(studio->cameraButton);

    EXPECT_EQ(readFile(victim), kVictimText) << "the photo went through a planted link";
    ASSERT_TRUE(isRegular(photoPath(dir)));
    EXPECT_GT(fs::file_size(photoPath(dir)), 1000u);
    for (const std::string& link : planted) {
        EXPECT_TRUE(fs::is_symlink(link)) << link << " was replaced or removed";
    }
    EXPECT_EQ(namesIn(dir).size(), planted.size() + 1) << "a temporary file was left behind";
}

// Something at the photo's name that is not a regular file.
struct SpecialTarget {
    const char* name;
    // Makes it at `path`; false (with a reason) when this machine cannot.
    std::function<bool(const std::string& path, const std::string& victim, std::string* skip)> make;
    const char* reason; // in the log line
};

bool makeSocket(const std::string& path, std::string* skip) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        *skip = "the folder's path is too long for a socket";
        return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool made = fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    if (fd >= 0) {
        close(fd); // the socket file stays
    }
    if (!made) {
        *skip = "cannot bind a socket here";
    }
    return made;
}

const SpecialTarget kSpecialTargets[] = {
    {"Fifo", [](const std::string& path, const std::string&, std::string*) { return mkfifo(path.c_str(), 0600) == 0; },
     "pipe"},
    {"Socket", [](const std::string& path, const std::string&, std::string* skip) { return makeSocket(path, skip); },
     "socket"},
    {"LinkToAFile",
     [](const std::string& path, const std::string& victim, std::string*) {
         return symlink(victim.c_str(), path.c_str()) == 0;
     },
     "symbolic link"},
    {"LinkToTheNullDevice",
     [](const std::string& path, const std::string&, std::string*) { return symlink("/dev/null", path.c_str()) == 0; },
     "symbolic link"},
    {"DeviceNode",
     [](const std::string& path, const std::string&, std::string* skip) {
         // The null device's numbers; only root may make one.
         if (mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
             *skip = "this user cannot make device nodes";
             return false;
         }
         return true;
     },
     "device"},
};

void PrintTo(const SpecialTarget& t, std::ostream* os) {
    *os << t.name;
}

class SpecialPhotoTarget : public PhotoTarget, public ::testing::WithParamInterface<SpecialTarget> {};

struct Kind {
    mode_t type;
    dev_t rdev;
    std::string link;
    bool operator==(const Kind&) const = default;
};

Kind kindOf(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        return {};
    }
    Kind k{static_cast<mode_t>(st.st_mode & S_IFMT), st.st_rdev, {}};
    if (S_ISLNK(st.st_mode)) {
        k.link = fs::read_symlink(path).string();
    }
    return k;
}

TEST_P(SpecialPhotoTarget, IsRefusedWithOneLineAndLeftAsItWas) {
    const std::string path = photoPath(dir);
    std::string skip;
    if (!GetParam().make(path, victim, &skip)) {
        GTEST_SKIP() << skip;
    }
    const Kind before = kindOf(path);
    p.tap(studio->cameraButton);

    EXPECT_EQ(kindOf(path), before) << "the photo replaced what was there";
    EXPECT_EQ(readFile(victim), kVictimText);
    ASSERT_EQ(linesNaming(h.logs, "Image_Save.png"), 1) << ::testing::PrintToString(h.logs);
    for (const std::string& line : h.logs) {
        if (line.find("Image_Save.png") != std::string::npos) {
            EXPECT_NE(line.find(GetParam().reason), std::string::npos) << line;
        }
    }
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"Image_Save.png"}) << "a temporary file was left behind";
    EXPECT_TRUE(studio->cameraButton->isVisible()) << "the game did not go on";

    // Once the name is free again the photo is saved.
    fs::remove(path);
    p.tap(studio->cameraButton);
    EXPECT_TRUE(isRegular(path));
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialPhotoTarget, ::testing::ValuesIn(kSpecialTargets),
                         [](const auto& param) { return std::string(param.param.name); });

void setAge(const std::string& path, int seconds) {
    const auto when = fs::file_time_type::clock::now() - std::chrono::seconds(seconds);
    fs::last_write_time(path, when);
}

TEST_F(PhotoTarget, TheNextSaveRemovesWhatAnInterruptedSaveLeftBehind) {
    const std::string photo = photoPath(dir);
    // Left by saves killed between writing and renaming (an hour ago), and
    // one that another copy of the game is writing right now.
    const std::vector<std::string> stale = {photo + ".tmp-4242", photo + ".tmp-Xq3kP0aZ9"};
    for (const std::string& f : stale) {
        std::ofstream(f) << "half a picture";
        setAge(f, 3600);
    }
    const std::string fresh = photo + ".tmp-inprogress";
    std::ofstream(fresh) << "being written";
    // Not ours to remove: another file's temporary, a link with the name, a folder.
    const std::string otherFile = dir + "/Other.png.tmp-1234";
    std::ofstream(otherFile) << "someone else's";
    setAge(otherFile, 3600);
    const std::string link = photo + ".tmp-link";
    fs::create_symlink(victim, link);
    const std::string folder = photo + ".tmp-folder";
    fs::create_directory(folder);
    setAge(folder, 3600);

    p.tap(studio->cameraButton);

    for (const std::string& f : stale) {
        EXPECT_FALSE(fs::exists(f)) << f << " is still there";
    }
    for (const std::string& f : {fresh, otherFile, link, folder}) {
        EXPECT_TRUE(fs::exists(fs::symlink_status(f))) << f << " was removed";
    }
    EXPECT_EQ(readFile(victim), kVictimText);
    EXPECT_TRUE(isRegular(photo));
    EXPECT_EQ(linesNaming(h.logs, "interrupted save"), 2) << ::testing::PrintToString(h.logs);
}

} // namespace
} // namespace robust

namespace robust {
namespace {

TEST(ScriptShot, AtAPipeOrALinkIsRefusedWithALineAndTheScriptGoesOn) {
    testkit::TempDir dir;
    const std::string fifo = dir.path() + "/pipe.png";
    const std::string link = dir.path() + "/null.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/null", link.c_str()), 0);
    std::ofstream(dir.path() + "/shots.txt")
        << "wait 0.2\nshot " << fifo << "\nshot " << link << "\nshot " << dir.path() << "/fine.png\n";
    const std::string out = dir.path() + "/out.txt";
    const std::string cmd = "'" + std::string(DRESSUP_BINARY_DIR) + "/bin/dressup' --headless --writable-dir '" +
                            dir.path() + "/data' --script '" + dir.path() + "/shots.txt' > '" + out + "' 2>&1";
    const int raw = std::system(cmd.c_str());
    const std::string said = readFile(out);
    ASSERT_TRUE(WIFEXITED(raw)) << said;
    EXPECT_EQ(WEXITSTATUS(raw), 1) << "a failed shot fails the run\n" << said;
    EXPECT_NE(said.find(fifo + ": it is a pipe"), std::string::npos) << said;
    EXPECT_NE(said.find(link + ": it is a symbolic link"), std::string::npos) << said;
    EXPECT_EQ(kindOf(fifo).type, static_cast<mode_t>(S_IFIFO));
    EXPECT_EQ(kindOf(link).link, "/dev/null");
    EXPECT_TRUE(isRegular(dir.path() + "/fine.png")) << "the script did not go on\n" << said;
}

} // namespace
} // namespace robust
