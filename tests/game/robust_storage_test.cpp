// Storage that fails under the photo and share: a writable directory that
// does not exist, one that is not a directory, a read-only one, a full disk.
// Each failure is one log line naming the picture, the host is not called,
// an earlier picture stays as it was, and the game goes on; once storage
// works again so does the photo.
#include "game/jvm_support.hpp"
#include "game/robust_kit.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace robust {
namespace {

enum class Fault { Missing, UnderAFile, ReadOnly, Full };

struct StorageCase {
    const char* name;
    Fault fault;
    bool hasEarlierPicture; // a picture from before the fault, to keep
};

void PrintTo(const StorageCase& c, std::ostream* os) {
    *os << c.name;
}

class BrokenStorage : public ::testing::TestWithParam<StorageCase> {
protected:
    void SetUp() override {
        resetGameGlobals();
        ASSERT_NE(jvmtest::ensureJvm(), nullptr);
        jvmtest::useHost(jvmtest::kRecordingHost);
        jvmtest::reset();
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
        AdCall_Jni::setHostClassPath(nullptr);
        resetGameGlobals();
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
                fillUp(good);
                return good;
        }
        return good;
    }

    // The picture is written beside its place first, then renamed over it:
    // that first file is made the full device (each failed write removes it).
    static void fillUp(const std::string& folder) {
        const std::string temp = folder + "/Image_Save.png.tmp-" + std::to_string(getpid());
        std::error_code ec;
        if (!fs::is_symlink(temp, ec)) {
            fs::create_symlink("/dev/full", temp);
        }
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

    p.tap(studio->cameraButton);
    if (c.fault == Fault::Full) {
        fillUp(where);
    }
    p.tap(studio->shareButton);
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

} // namespace
} // namespace robust
