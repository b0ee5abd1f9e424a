// The Debian package as a family and a reviewer get it: made by
// tools/package.sh (a build folder of its own with Debian's flags), lintian
// clean, its files and metadata, installed into a scratch root with a package
// database of its own, the installed command run from there, then purged.
// Nothing here asks the machine's own package database anything.
#include "support/headless.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Ran {
    int status = -1;
    std::string output; // standard output and error
};

std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Ran run(const std::string& command) {
    testkit::TempDir out;
    const std::string file = out.path() + "/out";
    const int raw = std::system(("{ " + command + "; } > '" + file + "' 2>&1").c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, contents(file)};
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

struct Picture {
    int width = 0, height = 0;
    std::size_t colours = 0; // distinct ones on a coarse grid, up to 16
};

std::optional<Picture> readPicture(const fs::path& file) {
    SDL_Surface* loaded = IMG_Load(file.c_str());
    if (loaded == nullptr) {
        return std::nullopt;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (rgba == nullptr) {
        return std::nullopt;
    }
    Picture p{rgba->w, rgba->h, 0};
    std::set<Uint32> seen;
    for (int y = 0; y < rgba->h && seen.size() < 16; y += 7) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch);
        for (int x = 0; x < rgba->w && seen.size() < 16; x += 7) {
            seen.insert(row[x]);
        }
    }
    SDL_FreeSurface(rgba);
    p.colours = seen.size();
    return p;
}

// The licence text under "== heading ==" in LICENSE, up to the next heading.
std::vector<std::string> licenceText(const std::string& licence, const std::string& heading) {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& line : lines(licence)) {
        if (line.rfind("== ", 0) == 0) {
            in = line == "== " + heading + " ==";
            continue;
        }
        if (in) {
            out.push_back(line);
        }
    }
    while (!out.empty() && out.front().empty()) {
        out.erase(out.begin());
    }
    while (!out.empty() && out.back().empty()) {
        out.pop_back();
    }
    return out;
}

// The package tools/package.sh made into package/ of this build: ctest makes
// it first (the Package.Made test that all of these need), once for all.
class Package : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<fs::path> debs;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(buildDir(), ec)) {
            if (e.path().extension() == ".deb") {
                debs.push_back(e.path());
            }
        }
        ASSERT_EQ(debs.size(), 1u) << "no package in " << buildDir()
                                   << ": tools/package.sh makes it there (ctest runs Package.Made first)";
        deb_ = debs[0].string();
    }
    static std::string buildDir() { return std::string(DRESSUP_BINARY_DIR) + "/package"; }
    const std::string& deb() const { return deb_; }

private:
    std::string deb_;
};

// What a reviewer reads first: lintian has no complaint, and the control
// fields name the game, a maintainer who can be written to, the games
// section and the libraries it runs on.
TEST_F(Package, IsLintianCleanAndSaysWhatItIs) {
    EXPECT_EQ(fs::path(deb()).filename().string(), "twirl-and-twinkle_" DRESSUP_VERSION "-1_amd64.deb");
    const Ran lint = run("lintian --fail-on error,warning '" + deb() + "'");
    EXPECT_EQ(lint.status, 0) << lint.output;
    for (const std::string& line : lines(lint.output)) {
        EXPECT_FALSE(line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) << line;
    }

    const Ran fields = run("dpkg-deb -f '" + deb() + "' Package Version Maintainer Section Homepage Depends");
    ASSERT_EQ(fields.status, 0) << fields.output;
    std::map<std::string, std::string> field;
    for (const std::string& line : lines(fields.output)) {
        const auto colon = line.find(": ");
        if (colon != std::string::npos) {
            field[line.substr(0, colon)] = line.substr(colon + 2);
        }
    }
    EXPECT_EQ(field["Package"], "twirl-and-twinkle");
    EXPECT_EQ(field["Version"], DRESSUP_VERSION "-1");
    EXPECT_EQ(field["Section"], "games");
    EXPECT_TRUE(std::regex_match(field["Maintainer"], std::regex(".+ <[^@ ]+@[^@ ]+\\.[a-z]+>"))) << field["Maintainer"];
    EXPECT_EQ(field["Homepage"].rfind("https://", 0), 0u) << field["Homepage"];
    for (const char* need : {"libsdl2-2.0-0", "libsdl2-image-2.0-0", "libsdl2-mixer-2.0-0"}) {
        EXPECT_NE(field["Depends"].find(need), std::string::npos) << need << "\n" << field["Depends"];
    }
    // The host is native: nothing of Java.
    for (const char* java : {"java", "jre", "jdk"}) {
        EXPECT_EQ(field["Depends"].find(java), std::string::npos) << java << "\n" << field["Depends"];
    }
}

// The build the package is made from has Debian's hardening: read-only
// relocations bound at start, fortified functions, a stack protector.
TEST_F(Package, ProgramsAreHardened) {
    testkit::TempDir root;
    ASSERT_EQ(run("dpkg-deb -x '" + deb() + "' '" + root.path() + "'").status, 0);
    for (const char* program : {"usr/lib/twirl-and-twinkle/dressup-launcher"}) {
        SCOPED_TRACE(program);
        const std::string file = root.path() + "/" + program;
        const Ran dynamic = run("readelf -d -W '" + file + "'");
        EXPECT_NE(dynamic.output.find("BIND_NOW"), std::string::npos) << dynamic.output;
        const Ran headers = run("readelf -l -W '" + file + "'");
        EXPECT_NE(headers.output.find("GNU_RELRO"), std::string::npos) << headers.output;
        const Ran symbols = run("readelf --dyn-syms -W '" + file + "'");
        EXPECT_NE(symbols.output.find("__stack_chk_fail"), std::string::npos);
        EXPECT_TRUE(std::regex_search(symbols.output, std::regex("__[a-z]+_chk@"))) << "no fortified call";
        const Ran sections = run("readelf -S -W '" + file + "'");
        EXPECT_EQ(sections.output.find(".comment"), std::string::npos) << "the compilers' notes are left in";
        EXPECT_EQ(sections.output.find(".symtab"), std::string::npos) << "not stripped";
    }
}

// The copyright file is Debian's machine-readable form and carries LICENSE's
// texts word for word: MIT for the code, CC BY 4.0 for the pictures and sounds.
TEST_F(Package, CopyrightCarriesTheLicence) {
    testkit::TempDir root;
    ASSERT_EQ(run("dpkg-deb -x '" + deb() + "' '" + root.path() + "'").status, 0);
    const std::string copyright = contents(root.path() + "/usr/share/doc/twirl-and-twinkle/copyright");
    EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
    const std::string licence = contents(DRESSUP_SOURCE_DIR "/LICENSE");
    struct Case {
        const char* heading;
        const char* name;
        const char* files; // a pattern a Files line of that licence names
    };
    for (const Case& c : {Case{"MIT licence", "Expat", "Files: *"},
                          Case{"Creative Commons Attribution 4.0 International", "CC-BY-4.0", "Files: resources/*"}}) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> text = licenceText(licence, c.heading);
        ASSERT_GT(text.size(), 10u) << "LICENSE has no text under " << c.heading;
        std::string expected = "\nLicense: " + std::string(c.name) + "\n";
        for (const std::string& line : text) {
            expected += line.empty() ? " .\n" : " " + line + "\n";
        }
        EXPECT_NE(copyright.find(expected), std::string::npos) << "not word for word:\n" << expected;
        const auto paragraph = copyright.find(c.files);
        ASSERT_NE(paragraph, std::string::npos);
        EXPECT_NE(copyright.find("License: " + std::string(c.name), paragraph), std::string::npos);
    }
    // The changelog's newest entry is this version, compressed.
    const Ran changelog = run("gzip -dc '" + root.path() + "/usr/share/doc/twirl-and-twinkle/changelog.Debian.gz'");
    ASSERT_EQ(changelog.status, 0) << changelog.output;
    EXPECT_EQ(changelog.output.rfind("twirl-and-twinkle (" DRESSUP_VERSION "-1) ", 0), 0u) << changelog.output;
}

// The desktop entry and the metainfo pass their validators, name each other
// by the game's one ID, and the screenshots the metainfo names are those the
// build made with the game, at the sizes it states.
TEST_F(Package, DesktopEntryMetainfoAndScreenshotsAgree) {
    testkit::TempDir root;
    ASSERT_EQ(run("dpkg-deb -x '" + deb() + "' '" + root.path() + "'").status, 0);
    const std::string id = "org.twirltwinkle.TwirlAndTwinkle";
    const fs::path entry = root.path() + "/usr/share/applications/" + id + ".desktop";
    const fs::path meta = root.path() + "/usr/share/metainfo/" + id + ".metainfo.xml";

    // desktop-file-validate before 0.27 does not know the Desktop Entry 1.5
    // key SingleMainWindow yet (lintian does); that one finding is allowed.
    const Ran checked = run("desktop-file-validate '" + entry.string() + "'");
    for (const std::string& line : lines(checked.output)) {
        EXPECT_NE(line.find("key \"SingleMainWindow\""), std::string::npos) << line;
    }
    const std::string desktop = contents(entry);
    for (const char* key : {"\nExec=twirl-and-twinkle\n", "\nIcon=twirl-and-twinkle\n",
                            "\nStartupWMClass=twirl-and-twinkle\n", "\nSingleMainWindow=true\n",
                            "\nX-GNOME-UsesNotifications=true\n"}) {
        EXPECT_NE(desktop.find(key), std::string::npos) << key;
    }
    const Ran validated = run("appstreamcli validate --no-net '" + meta.string() + "'");
    EXPECT_EQ(validated.status, 0) << validated.output;

    const std::string xml = contents(meta);
    EXPECT_NE(xml.find("<id>" + id + "</id>"), std::string::npos);
    EXPECT_NE(xml.find("<launchable type=\"desktop-id\">" + id + ".desktop</launchable>"), std::string::npos);
    EXPECT_NE(xml.find("<release version=\"" DRESSUP_VERSION "\""), std::string::npos) << "no notes for this release";
    EXPECT_NE(xml.find("<content_rating type=\"oars-1.1\">"), std::string::npos);

    const std::regex shot("<image type=\"source\" width=\"(\\d+)\" height=\"(\\d+)\">https://[^<]*/screenshots/([^<]+)</image>");
    int count = 0;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), shot); it != std::sregex_iterator(); ++it, ++count) {
        const std::string name = (*it)[3];
        SCOPED_TRACE(name);
        const auto picture = readPicture(buildDir() + "/screenshots/" + name);
        ASSERT_TRUE(picture.has_value()) << "the build did not make it";
        EXPECT_EQ(picture->width, std::stoi((*it)[1]));
        EXPECT_EQ(picture->height, std::stoi((*it)[2]));
        EXPECT_GT(picture->colours, 8u) << "the game is not drawn";
    }
    EXPECT_GE(count, 3) << xml;
}

// Installed into a scratch root with a package database of its own: the
// files where a games package puts them, the command answering and playing
// with nothing of the build tree, and a purge that leaves nothing behind.
TEST_F(Package, InstallsRunsAndPurgesCleanly) {
    testkit::TempDir scratch;
    const fs::path dir = scratch.path();
    const fs::path root = dir / "root";
    for (const char* sub : {"info", "updates", "triggers"}) {
        fs::create_directories(root / "var/lib/dpkg" / sub);
    }
    std::ofstream(root / "var/lib/dpkg/status").flush();
    std::ofstream(root / "var/lib/dpkg/available").flush();
    const std::string dpkg = "dpkg --root='" + root.string() + "' --log=/dev/null --force-not-root";
    // The root has none of the libraries it depends on: that is the machine's
    // business, not this package's.
    const Ran installed = run(dpkg + " --force-depends -i '" + deb() + "'");
    ASSERT_EQ(installed.status, 0) << installed.output;

    std::vector<std::string> files = {
        "usr/games/twirl-and-twinkle",
        "usr/lib/twirl-and-twinkle/dressup-launcher",
        "usr/share/twirl-and-twinkle/resources/mainscreen_bg.png",
        "usr/share/applications/org.twirltwinkle.TwirlAndTwinkle.desktop",
        "usr/share/metainfo/org.twirltwinkle.TwirlAndTwinkle.metainfo.xml",
        "usr/share/icons/hicolor/scalable/apps/twirl-and-twinkle.svg",
        "usr/share/man/man6/twirl-and-twinkle.6.gz",
        "usr/share/doc/twirl-and-twinkle/copyright",
        "usr/share/doc/twirl-and-twinkle/changelog.Debian.gz",
        "usr/share/lintian/overrides/twirl-and-twinkle",
    };
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const std::string side = std::to_string(size);
        files.push_back("usr/share/icons/hicolor/" + side + "x" + side + "/apps/twirl-and-twinkle.png");
    }
    for (const std::string& f : files) {
        EXPECT_TRUE(fs::is_regular_file(root / f)) << f;
    }
    EXPECT_FALSE(fs::exists(root / "usr/bin")) << "a games package keeps its program in /usr/games";
    for (const char* java : {"usr/share/twirl-and-twinkle/twirl-and-twinkle.jar", "usr/lib/twirl-and-twinkle/jni"}) {
        EXPECT_FALSE(fs::exists(root / java)) << java << ": the Java host's, not the game's";
    }
    for (int size : {16, 128, 512}) {
        const std::string side = std::to_string(size);
        const auto icon =
            readPicture(root / ("usr/share/icons/hicolor/" + side + "x" + side + "/apps/twirl-and-twinkle.png"));
        ASSERT_TRUE(icon.has_value()) << size;
        EXPECT_EQ(icon->width, size);
        EXPECT_EQ(icon->height, size);
    }
    const Ran page = run("gzip -dc '" + (root / "usr/share/man/man6/twirl-and-twinkle.6.gz").string() + "'");
    EXPECT_EQ(page.output.rfind(".TH TWIRL-AND-TWINKLE 6 ", 0), 0u) << page.output.substr(0, 200);

    // The installed command, with nothing of the build tree, no display and a
    // home of the test's own.
    const std::string command = "cd '" + dir.string() +
                                "' && env -u JAVA_HOME -u DRESSUP_RESOURCES -u DISPLAY -u WAYLAND_DISPLAY "
                                "-u SDL_VIDEODRIVER HOME='" +
                                dir.string() + "' '" + (root / "usr/games/twirl-and-twinkle").string() + "'";
    struct Answer {
        const char* args;
        int status;
        const char* starts; // the output starts with this
    };
    for (const Answer& a : {Answer{"--help", 0, "usage: twirl-and-twinkle [--size WxH]"},
                            Answer{"--version", 0, "twirl-and-twinkle " DRESSUP_VERSION "\n"},
                            Answer{"", 1, "D/twirl: twirl-and-twinkle: no display"}}) {
        SCOPED_TRACE(a.args);
        const Ran answered = run(command + " " + a.args);
        EXPECT_EQ(answered.status, a.status) << answered.output;
        EXPECT_EQ(answered.output.rfind(a.starts, 0), 0u) << answered.output;
    }
    std::ofstream(dir / "play.txt") << "wait 1\ntap 527 797\nwait 1.5\nshot carousel.png\n";
    const Ran played =
        run(command + " --headless --writable-dir '" + (dir / "data").string() + "' --script play.txt");
    ASSERT_EQ(played.status, 0) << played.output;
    EXPECT_EQ(played.output.find(DRESSUP_BINARY_DIR), std::string::npos) << "it used the build tree:\n"
                                                                          << played.output;
    const auto shot = readPicture(dir / "carousel.png");
    ASSERT_TRUE(shot.has_value()) << played.output;
    EXPECT_EQ(shot->width, 768);
    EXPECT_EQ(shot->height, 1024);
    EXPECT_GT(shot->colours, 8u) << "the carousel is not drawn";

    // A purge leaves nothing but the scratch root's own database.
    const Ran purged = run(dpkg + " -P twirl-and-twinkle");
    ASSERT_EQ(purged.status, 0) << purged.output;
    std::vector<std::string> left;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), root).string();
        if (rel != "var" && rel != "var/lib" && rel.rfind("var/lib/dpkg", 0) != 0) {
            left.push_back(rel);
        }
    }
    EXPECT_TRUE(left.empty()) << left.front();
}

} // namespace
