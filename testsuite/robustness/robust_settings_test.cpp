// The desktop host's settings, end to end: the launcher runs the game in a
// window (SDL's dummy video, so no display is needed), a script taps the
// title's more-games and rating buttons, and a stand-in xdg-open on PATH
// writes down every argument it is given (the parental gate is answered
// right through the host's scripted answers). Addresses must be http or
// https, reach the browser as exactly one argument, untouched by any shell;
// with no usable address (no file, a bad value, a file that cannot be read,
// a FIFO, a link to /dev/zero, a file far too big) nothing opens, the game
// never waits on the file, and the log says why (once for a file that
// cannot be read: it is read once).
#include "robustness/robust_kit.hpp"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

namespace robust {
namespace {

const std::string kLauncher = std::string(DRESSUP_BINARY_DIR) + "/bin/dressup";

enum class Made { Text, Fifo, DevZero, Big };

struct SettingsCase {
    const char* name;
    std::string settings;   // host.properties; empty: no file at all
    Made made;              // what stands at the settings file's name
    std::string more, rate; // what the browser must be given; empty: nothing
    int settingsLines;      // host lines that name the settings file
};

void PrintTo(const SettingsCase& c, std::ostream* os) {
    *os << c.name;
}

class HostSettings : public ::testing::TestWithParam<SettingsCase> {
protected:
    void SetUp() override {
        fs::create_directories(dir() / "bin");
        fs::create_directories(dir() / "config/twirl-and-twinkle");
        std::ofstream(dir() / "bin/xdg-open")
            << "#!/bin/sh\n"
               "{ echo \"argc=$#\"; for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done; } >> \"$OPENED\"\n";
        fs::permissions(dir() / "bin/xdg-open", fs::perms::owner_all);
        // On the title screen, 768 x 1024: more games at (70, 70), rating at (700, 70).
        std::ofstream(dir() / "play.txt") << "wait 1\ntap 70 954\nwait 0.5\ntap 700 954\nwait 0.5\n";
    }
    fs::path dir() const { return tmp.path(); }

    // Runs the launcher; returns its output.
    std::string run() {
        const std::string cmd =
            "cd '" + dir().string() + "' && timeout 60 env DISPLAY=:97 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy" +
            " TWIRL_TWINKLE_HOST_ANSWERS=right,right PATH='" + (dir() / "bin").string() + "':\"$PATH\" OPENED='" +
            (dir() / "opened.txt").string() + "' XDG_CONFIG_HOME='" + (dir() / "config").string() + "' HOME='" +
            dir().string() + "' '" + kLauncher + "' --size 768x1024 --writable-dir '" + (dir() / "data").string() +
            "' --script play.txt > out.txt 2>&1";
        status = std::system(cmd.c_str());
        return readFile(dir() / "out.txt");
    }

    testkit::TempDir tmp;
    int status = -1;
};

TEST_P(HostSettings, OnlyWebAddressesReachTheBrowserAsOneArgument) {
    const SettingsCase& c = GetParam();
    const fs::path file = dir() / "config/twirl-and-twinkle/host.properties";
    switch (c.made) {
        case Made::Text:
            if (!c.settings.empty()) {
                std::ofstream(file) << c.settings;
            }
            break;
        case Made::Fifo:
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
            break;
        case Made::DevZero:
            fs::create_symlink("/dev/zero", file);
            break;
        case Made::Big: // 30 MB that take no room on disk
            std::ofstream(file) << "moreGamesUrl=https://example.org/\n";
            fs::resize_file(file, 30u << 20);
            break;
    }
    const std::string out = run();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    std::string opened;
    for (const std::string& page : {c.more, c.rate}) {
        opened += page.empty() ? "" : "argc=1\narg=" + page + "\n";
    }
    EXPECT_EQ(readFile(dir() / "opened.txt"), opened) << out;
    std::istringstream lines(out);
    int naming = 0;
    for (std::string l; std::getline(lines, l);) {
        naming += l.find("host.properties") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(naming, c.settingsLines) << out;
    // Nothing a shell would have run from the addresses happened.
    EXPECT_FALSE(fs::exists(dir() / "pwned"));
}

const std::string kShelly = "https://example.org/more?x=$(id)&y='a';z=1";

INSTANTIATE_TEST_SUITE_P(
    Desktop, HostSettings,
    ::testing::Values(SettingsCase{"NoSettingsFile", "", Made::Text, "", "", 2},
                      SettingsCase{"WebAddressesWithShellCharacters",
                                   "moreGamesUrl=" + kShelly + "\nrateUrl = HTTP://Example.org/rate#stars\n",
                                   Made::Text, kShelly, "HTTP://Example.org/rate#stars", 0},
                      SettingsCase{"OtherSchemesAndOptions", "moreGamesUrl=--new-window\nrateUrl=file:///etc/passwd\n",
                                   Made::Text, "", "", 4},
                      SettingsCase{"ScriptAndNoHost", "moreGamesUrl=javascript:alert(1)\nrateUrl=https:///rate\n",
                                   Made::Text, "", "", 4},
                      SettingsCase{"OneAddressOnly", "rateUrl=https://example.org/rate\n", Made::Text, "",
                                   "https://example.org/rate", 1},
                      // One line for the file, one for each button.
                      SettingsCase{"MalformedFile", "moreGamesUrl=https://example.org/\\uZZZZ\n", Made::Text, "", "",
                                   3},
                      SettingsCase{"Fifo", "", Made::Fifo, "", "", 3},
                      SettingsCase{"LinkToDevZero", "", Made::DevZero, "", "", 3},
                      SettingsCase{"ThirtyMegabytes", "", Made::Big, "", "", 3}),
    [](const ::testing::TestParamInfo<SettingsCase>& param) { return std::string(param.param.name); });

} // namespace
} // namespace robust
