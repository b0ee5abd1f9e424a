// Odd surroundings the game is started in: no HOME (and no writable folder
// given) still gives the photo a defined place, said in the log; a script
// that names a folder is an error naming it, before anything runs.
#include "engine/files.hpp"
#include "engine/log.hpp"
#include "robustness/robust_kit.hpp"

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <sstream>

namespace robust {
namespace {

// Sets (or, with nullopt, unsets) an environment variable until destroyed.
class EnvVar {
public:
    // Passing nullopt removes the variable for the lifetime of the object, which is not the same
    // as setting it to an empty string.
    EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // Copied into a string because the pointer from getenv may no longer be valid once
            // setenv or unsetenv runs below.
            old_ = old;
        }
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~EnvVar() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the callers here pass string
    // literals.
    const char* name_;
    // Stays nullopt if the variable was not set, which tells the destructor to unset it again.
    std::optional<std::string> old_;
};

// Gives an empty string when the user has no entry or no home there, and the test skips on that.
std::string passwordHome() {
    const passwd* pw = getpwuid(getuid());
    return pw != nullptr && pw->pw_dir != nullptr ? pw->pw_dir : "";
}

struct HomeCase {
    const char* name;
    std::optional<std::string> home, dataHome;
    std::string expected; // the writable folder; "<pw>" stands for the user database's home
    bool saysSo;          // a line says where the files go, and why
};

void PrintTo(const HomeCase& c, std::ostream* os) {
    *os << c.name;
}

class WritableFolder : public ::testing::TestWithParam<HomeCase> {};

TEST_P(WritableFolder, IsADefinedPlaceWhateverTheEnvironmentSays) {
    const HomeCase& c = GetParam();
    std::string expected = c.expected;
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    if (expected.rfind("<pw>", 0) == 0) {
        if (passwordHome().empty()) {
            GTEST_SKIP() << "this user has no entry in the user database";
        }
        // Drops the four characters of "<pw>": with a home of /home/a, "<pw>/.local/share" becomes
        // /home/a/.local/share.
        expected = passwordHome() + expected.substr(4);
    }
    std::vector<std::string> logs;
    eng::setLogSink([&](const std::string& l) { logs.push_back(l); });
    std::string dir;
    {
        // Both variables are set or unset in every case, so nothing from the tester's own
        // environment leaks in.
        EnvVar home("HOME", c.home);
        EnvVar data("XDG_DATA_HOME", c.dataHome);
        eng::Files files;
        files.setPreferenceFolder("twirltwinkle", "TwirlAndTwinkle");
        dir = files.writableDir();
        // This second call also counts for the log check below: two calls may still give only one
        // line.
        EXPECT_EQ(files.writableDir(), dir) << "the place moved";
    }
    // The sink holds a reference to the local logs, so it is taken out before the test can return.
    eng::setLogSink({});
    EXPECT_EQ(dir, expected);
    EXPECT_NE(dir, ".") << "the current folder is no defined place";
    if (c.saysSo) {
        // Has to stop the test on failure, since logs[0] is read next.
        ASSERT_EQ(logs.size(), 1u) << ::testing::PrintToString(logs);
        EXPECT_NE(logs[0].find("HOME is not set"), std::string::npos) << logs[0];
        EXPECT_NE(logs[0].find(expected), std::string::npos) << logs[0];
    } else {
        EXPECT_EQ(logs, std::vector<std::string>{});
    }
}

// DataHomeSet leaves HOME unset too, yet expects no log line: XDG_DATA_HOME alone settles the
// place.
INSTANTIATE_TEST_SUITE_P(Environments, WritableFolder,
                         ::testing::Values(HomeCase{"HomeSet", "/home/someone", std::nullopt,
                                                    "/home/someone/.local/share/twirltwinkle/TwirlAndTwinkle", false},
                                           HomeCase{"DataHomeSet", std::nullopt, "/data/here",
                                                    "/data/here/twirltwinkle/TwirlAndTwinkle", false},
                                           HomeCase{"NeitherSet", std::nullopt, std::nullopt,
                                                    "<pw>/.local/share/twirltwinkle/TwirlAndTwinkle", true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ScriptOption, NamingAFolderIsAnErrorThatNamesIt) {
    testkit::TempDir dir;
    const std::string folder = dir.path() + "/scripts";
    fs::create_directory(folder);
    const std::string out = dir.path() + "/out.txt";
    const std::string cmd = "'" + std::string(DRESSUP_BINARY_DIR) + "/bin/dressup' --headless --writable-dir '" +
                            dir.path() + "/data' --script '" + folder + "' > '" + out + "' 2>&1";
    // This is a wait status, not an exit code, hence WIFEXITED before WEXITSTATUS.
    const int raw = std::system(cmd.c_str());
    const std::string said = readFile(out);
    ASSERT_TRUE(WIFEXITED(raw)) << said;
    EXPECT_EQ(WEXITSTATUS(raw), 2) << said;
    EXPECT_NE(said.find(folder + ": it is a folder"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(dir.path() + "/data/Image_Save.png"));
}

} // namespace
} // namespace robust
