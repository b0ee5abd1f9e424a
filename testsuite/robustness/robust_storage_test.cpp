// Storage that fails under the photo and share: a writable directory that
// does not exist, one that is not a directory, a read-only one, a full disk.
// Each failure is one log line naming the picture, the host is not called,
// an earlier picture stays as it was, and the game goes on; once storage
// works again so does the photo.
#include "robustness/robust_kit.hpp"
#include "support/game_session.hpp"
#include "support/jvm_support.hpp"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <optional>

namespace robust {
namespace {

enum class Fault { Missing, UnderAFile, ReadOnly, Full };

// Caps the size files of this process may grow to, for as long as it lives;
// a write past it fails with EFBIG as a full disk fails with ENOSPC.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // A write past the limit raises SIGXFSZ, which kills by default; the
        // VM handles it (and checks its handler is left alone), else ignore it.
        sigaction(SIGXFSZ, nullptr, &oldAction_);
        if (oldAction_.sa_handler == SIG_DFL) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigaction(SIGXFSZ, &ignore, nullptr);
            restoreAction_ = true;
        }
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit capped = old_;
        capped.rlim_cur = std::min(bytes, old_.rlim_max);
        setrlimit(RLIMIT_FSIZE, &capped);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        if (restoreAction_) {
            sigaction(SIGXFSZ, &oldAction_, nullptr);
        }
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    struct sigaction oldAction_ {};
    bool restoreAction_ = false;
};

struct StorageCase {
    const char* name;
    Fault fault;
    bool hasEarlierPicture; // a picture from before the fault, to keep
};

void PrintTo(const StorageCase& c, std::ostream* os) {
    *os << c.name;
}

class BrokenStorage : public gametest::GameSession, public testing::WithParamInterface<StorageCase> {
protected:
    void SetUp() override {
        GameSession::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        h->runWithScene(DressUpScene::createScene());
        p.frames(1);
        studio = layerOf<DressUpScene>(h.engine());
        ASSERT_NE(studio, nullptr);
        p.tap(studio->doneButton);
        jvmtest::reset();
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        GameSession::TearDown();
    }

    // Breaks the storage; returns the directory the game is told to use.
    std::string breakStorage(const StorageCase& c) {
        const std::string good = dir.path() + "/data";
        fs::create_directories(good);
        if (c.hasEarlierPicture) {
            h->files().setWritableDir(good);
            p.tap(studio->cameraButton);
            earlier = readFile(good + "/Image_Save.png");
            EXPECT_FALSE(earlier.empty()) << "the picture before the fault was not taken";
            jvmtest::reset();
        }
        switch (c.fault) {
            case Fault::Missing:
                return dir.path() + "/no/such/folder";
            case Fault::UnderAFile:
                std::ofstream(dir.path() + "/plain-file") << "not a folder";
                return dir.path() + "/plain-file/data";
            case Fault::ReadOnly:
                fs::permissions(good, fs::perms::owner_read | fs::perms::owner_exec);
                return good;
            case Fault::Full:
                return good; // filled while the photo is taken
        }
        return good;
    }

    testkit::TempDir dir;
    testkit::HeadlessEngine h;
    Player p{h};
    DressUpScene* studio = nullptr;
    std::string earlier;
};

TEST_P(BrokenStorage, PhotoAndShareLogCallNoHostKeepTheEarlierPictureAndTheGameGoesOn) {
    const StorageCase c = GetParam();
    if (c.fault == Fault::ReadOnly && geteuid() == 0) {
        GTEST_SKIP() << "running as root, which writes into read-only folders; "
                        "UnderAFile covers a folder that cannot be written";
    }
    const std::string where = breakStorage(c);
    h->files().setWritableDir(where);
    h.clearRecords();

    {
        // A full disk: while the photo and the share run, no file of this
        // process may grow past 64 kB (the photo is far larger).
        std::optional<FileSizeLimit> full;
        if (c.fault == Fault::Full) {
            full.emplace(64 << 10);
        }
        p.tap(studio->cameraButton);
        p.tap(studio->shareButton);
    }
    EXPECT_EQ(linesNaming(h.logs, "Image_Save.png"), 2) << "one line for the photo, one for the share";
    EXPECT_EQ(jvmtest::calls(), std::vector<std::string>{}) << "the host was handed a picture that is not there";
    if (c.hasEarlierPicture) {
        EXPECT_EQ(readFile(where + "/Image_Save.png"), earlier) << "the earlier picture was damaged";
    }
    if (fs::is_directory(where)) {
        for (const auto& e : fs::directory_iterator(where)) {
            EXPECT_EQ(e.path().filename(), "Image_Save.png") << "left behind: " << e.path();
        }
    }

    // The game goes on: the controls came back and everything still works.
    for (const eng::Node* n :
         {static_cast<const eng::Node*>(studio->homeItem), static_cast<const eng::Node*>(studio->musicItem),
          static_cast<const eng::Node*>(studio->restartItem), static_cast<const eng::Node*>(studio->cameraButton),
          static_cast<const eng::Node*>(studio->shareButton)}) {
        EXPECT_TRUE(n->isVisible());
    }
    EXPECT_EQ(layerOf<DressUpScene>(h.engine()), studio);

    // Working storage again: the next photo is saved and handed over.
    const std::string mended = dir.path() + "/mended";
    fs::create_directories(mended);
    h->files().setWritableDir(mended);
    p.tap(studio->cameraButton);
    EXPECT_EQ(jvmtest::calls(), std::vector<std::string>{"SaveImageAndroidJNI true"});
    EXPECT_GT(jvmtest::lastSavedFileSize(), 0);

    p.tap(studio->restartItem);
    p.settle();
    EXPECT_NE(layerOf<DressUpScene>(h.engine()), nullptr) << "the studio could not be left and rebuilt";
}

INSTANTIATE_TEST_SUITE_P(Faults, BrokenStorage,
                         ::testing::Values(StorageCase{"FolderMissing", Fault::Missing, false},
                                           StorageCase{"FolderUnderARegularFile", Fault::UnderAFile, false},
                                           StorageCase{"FolderReadOnly", Fault::ReadOnly, true},
                                           StorageCase{"DiskFull", Fault::Full, true}),
                         [](const ::testing::TestParamInfo<StorageCase>& param) {
                             return std::string(param.param.name);
                         });

// The game's own writable folder, deleted while the game runs (someone tidied
// up), is made again for the next photo, with one line; the photo reaches
// the host.
class DeletedFolder : public gametest::GameSession {};

TEST_F(DeletedFolder, TheGamesOwnWritableFolderIsMadeAgainForTheNextPhoto) {
    testkit::TempDir dir;
    testkit::HeadlessEngine h;
    Player p{h};
    const std::string own = dir.path() + "/data/deeper";
    h->files().setWritableDir(own);
    ASSERT_TRUE(h->files().makeWritableDir());
    h->runWithScene(DressUpScene::createScene());
    p.frames(1);
    DressUpScene* studio = layerOf<DressUpScene>(h.engine());
    ASSERT_NE(studio, nullptr);
    p.tap(studio->doneButton);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "the folder as made" : "after it was deleted");
        jvmtest::reset();
        h.clearRecords();
        if (round == 1) {
            fs::remove_all(dir.path() + "/data");
        }
        p.tap(studio->cameraButton);
        EXPECT_EQ(jvmtest::calls(), std::vector<std::string>{"SaveImageAndroidJNI true"});
        EXPECT_TRUE(fs::is_regular_file(own + "/Image_Save.png"));
        EXPECT_EQ(linesNaming(h.logs, "went away"), round) << "one line when it was made again";
    }
}

} // namespace
} // namespace robust
