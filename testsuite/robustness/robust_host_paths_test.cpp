// Paths on their way through the desktop host: a writable folder or a home
// with an emoji, a byte that is no text, or a non-ASCII name under the C
// locale reaches the game and the host unchanged, so the photo lands in
// Pictures; and user-dirs.dirs is read as xdg-user-dirs writes it (by the
// Java host, the JNI path's, here; the native host's own in desktop_host_test).
#include "support/jvm_support.hpp"
#include "robustness/robust_kit.hpp"

#include <sys/wait.h>

#include <cstdlib>

namespace robust {
namespace {

const std::string kLauncher = std::string(DRESSUP_BINARY_DIR) + "/bin/dressup";

struct OddFolder {
    const char* name;
    std::string folder; // the writable folder's last part (raw bytes)
    const char* locale; // LC_ALL for the run
};

void PrintTo(const OddFolder& c, std::ostream* os) {
    *os << c.name;
}

class OddWritableFolder : public ::testing::TestWithParam<OddFolder> {};

TEST_P(OddWritableFolder, ThePhotoReachesPicturesAndTheShareFindsIt) {
    const OddFolder& c = GetParam();
    testkit::TempDir dir;
    const std::string home = dir.path() + "/home";
    fs::create_directories(home);
    const std::string data = dir.path() + "/" + c.folder;
    std::ofstream(dir.path() + "/photo.txt") << "wait 1\ntap 527 797\nwait 1.5\n" // play
                                                "tap 384 606\nwait 1.5\n"         // the centred character
                                                "tap 68 964\nwait 1\n"            // finish
                                                "tap 700 224\nwait 0.5\n"         // photo
                                                "tap 700 344\nwait 0.5\n";        // share
    const std::string out = dir.path() + "/out.txt";
    const std::string cmd = "cd '" + dir.path() + "' && env -u XDG_CONFIG_HOME -u LANG -u LANGUAGE LC_ALL=" + c.locale +
                            " HOME='" + home + "' PATH=/usr/bin:/bin '" + kLauncher + "' --headless --writable-dir '" +
                            data + "' --script photo.txt > '" + out + "' 2>&1";
    const int raw = std::system(cmd.c_str());
    const std::string said = readFile(out);
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << said;
    ASSERT_TRUE(fs::exists(data + "/Image_Save.png")) << "the game wrote the photo elsewhere:\n" << said;
    std::vector<fs::path> saved;
    if (fs::is_directory(home + "/Pictures")) {
        for (const auto& e : fs::directory_iterator(home + "/Pictures")) {
            saved.push_back(e.path());
        }
    }
    ASSERT_EQ(saved.size(), 1u) << said;
    EXPECT_EQ(readFile(saved[0]), readFile(data + "/Image_Save.png"));
    EXPECT_EQ(said.find("no picture at"), std::string::npos) << said;
    EXPECT_NE(said.find("picture to share is at"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Names, OddWritableFolder,
                         ::testing::Values(OddFolder{"Emoji", "data-\xf0\x9f\x93\xb7", "C.UTF-8"},
                                           OddFolder{"InvalidByte", "data-\xff\xfe", "C.UTF-8"},
                                           OddFolder{"AccentUnderTheCLocale",
                                                     "donn\xc3\xa9"
                                                     "es",
                                                     "C"},
                                           OddFolder{"EmojiUnderTheCLocale", "data-\xf0\x9f\x93\xb7", "C"}),
                         [](const auto& param) { return std::string(param.param.name); });

// --- user-dirs.dirs ---------------------------------------------------------------------

// A home folder whose name the locale cannot decode (a byte that is no
// UTF-8 under a UTF-8 locale, any accent under the C locale) is used as the
// bytes it is: the copy lands in that home's Pictures, and no sibling folder
// with another spelling appears beside it. A home that cannot hold Pictures
// (a regular file) is said to be so, and the copy is kept beside the game's
// picture, in a folder the line names.
TEST(OddHome, ThePhotoIsKeptWhereTheHomeSaysOrBesideTheGamesPicture) {
    struct Case {
        const char* name;
        std::string home; // its last part, raw bytes
        const char* locale;
        bool isFile; // HOME names a regular file
    };
    const Case cases[] = {
        {"a byte that is no UTF-8", "home-\xff\xfe", "C.UTF-8", false},
        {"an accent under the C locale", "home-\xc3\xa9", "C", false},
        {"a home that is a file", "home-file", "C.UTF-8", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TempDir dir;
        const std::string parent = dir.path() + "/homes";
        const std::string home = parent + "/" + c.home;
        fs::create_directories(parent);
        if (c.isFile) {
            std::ofstream(home) << "not a folder";
        } else {
            fs::create_directories(home);
        }
        const std::string data = dir.path() + "/data";
        std::ofstream(dir.path() + "/photo.txt") << "wait 1\ntap 527 797\nwait 1.5\n"
                                                    "tap 384 606\nwait 1.5\n"
                                                    "tap 68 964\nwait 1\n"
                                                    "tap 700 224\nwait 0.5\n"
                                                    "tap 700 344\nwait 0.5\n";
        const std::string out = dir.path() + "/out.txt";
        const std::string cmd = "cd '" + dir.path() +
                                "' && env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u LANG -u LANGUAGE LC_ALL=" + c.locale +
                                " HOME='" + home + "' PATH=/usr/bin:/bin '" + kLauncher +
                                "' --headless --writable-dir '" + data + "' --script photo.txt > '" + out + "' 2>&1";
        const int raw = std::system(cmd.c_str());
        const std::string said = readFile(out);
        ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << said;
        ASSERT_TRUE(fs::exists(data + "/Image_Save.png")) << said;
        const std::string kept = c.isFile ? data + "/photos" : home + "/Pictures";
        std::vector<fs::path> saved;
        if (fs::is_directory(kept)) {
            for (const auto& e : fs::directory_iterator(kept)) {
                saved.push_back(e.path());
            }
        }
        ASSERT_EQ(saved.size(), 1u) << said;
        EXPECT_EQ(readFile(saved[0]), readFile(data + "/Image_Save.png"));
        EXPECT_NE(said.find("picture to share is at " + saved[0].string()), std::string::npos) << said;
        std::vector<std::string> beside;
        for (const auto& e : fs::directory_iterator(parent)) {
            beside.push_back(e.path().filename().string());
        }
        EXPECT_EQ(beside, std::vector<std::string>{c.home}) << "a folder of another spelling appeared";
        if (c.isFile) {
            EXPECT_NE(said.find("cannot save the picture to " + home + "/Pictures"), std::string::npos) << said;
            EXPECT_NE(said.find("keeping it in " + data + "/photos instead"), std::string::npos) << said;
        }
    }
}

struct UserDirsCase {
    const char* name;
    std::string file;     // user-dirs.dirs as written
    std::string expected; // under home, or absolute
};

void PrintTo(const UserDirsCase& c, std::ostream* os) {
    *os << c.name;
}

class UserDirs : public ::testing::TestWithParam<UserDirsCase> {
protected:
    void SetUp() override { ASSERT_NE(jvmtest::ensureJvm(), nullptr); }
};

TEST_P(UserDirs, AreReadAsXdgUserDirsWritesThem) {
    testkit::TempDir dir;
    const fs::path home = fs::path(dir.path()) / "home";
    fs::create_directories(home / ".config");
    std::ofstream(home / ".config" / "user-dirs.dirs", std::ios::binary) << GetParam().file;
    const std::string& e = GetParam().expected;
    const fs::path want = e.front() == '/' ? fs::path(e) : home / e;
    std::string got;
    std::string out;
    {
        jvmtest::OutputCapture capture;
        got = jvmtest::callStatic("org/twirltwinkle/game/HostChecks", "picturesDir", {home.string(), ""});
        out = capture.finish();
    }
    EXPECT_EQ(got, want.string()) << out;
    EXPECT_FALSE(jvmtest::hasJniWarning(out)) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Files, UserDirs,
    ::testing::Values(
        // Only "$HOME/" starts a home-relative entry: "$HOMEx" is no entry at all.
        UserDirsCase{"HomeGlued", "XDG_PICTURES_DIR=\"$HOMEx\"\n", "Pictures"},
        UserDirsCase{"HomeWithoutSlash", "XDG_PICTURES_DIR=\"$HOME\"\n", "Pictures"},
        UserDirsCase{"EscapedQuotes", "XDG_PICTURES_DIR=\"$HOME/My \\\"Best\\\" Pics\"\n", "My \"Best\" Pics"},
        UserDirsCase{"EscapedBackslash", "XDG_PICTURES_DIR=\"$HOME/a\\\\b\"\n", "a\\b"},
        // A line that is no UTF-8 spoils only itself.
        UserDirsCase{"InvalidUtf8Elsewhere",
                     "XDG_MUSIC_DIR=\"$HOME/M\xfcsik\"\nXDG_PICTURES_DIR=\"$HOME/Fotos\"\nXDG_VIDEOS_DIR=\"\xff\"\n",
                     "Fotos"},
        UserDirsCase{"LastOneWins", "XDG_PICTURES_DIR=\"$HOME/First\"\nXDG_PICTURES_DIR=\"$HOME/Second\"\n", "Second"},
        UserDirsCase{"Blanks", "  \tXDG_PICTURES_DIR \t= \"$HOME/Spaced Out\"\n", "Spaced Out"},
        UserDirsCase{"CrLf", "XDG_PICTURES_DIR=\"$HOME/Win\"\r\n", "Win"},
        UserDirsCase{"NoFinalNewline", "XDG_PICTURES_DIR=\"/srv/shots\"", "/srv/shots"},
        UserDirsCase{"Unquoted", "XDG_PICTURES_DIR=$HOME/Bare\n", "Pictures"},
        UserDirsCase{"OtherKeyWithTheSameStart", "XDG_PICTURES_DIRS=\"$HOME/Not\"\n", "Pictures"}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace robust
