// The desktop's native host in this process: its files (settings, user-dirs,
// folders under odd or unusable homes, earlier folder names), the photo's
// copies (new names, never over a file, nothing partial on a full disk, a
// slow notifier losing nothing, the share offering the kept copy), the
// programs it starts, the session bus check and the questions' answers.
#include "desktop_host.hpp"
#include "host_files.hpp"
#include "photo_copies.hpp"
#include "session_bus.hpp"

#include "engine/log.hpp"
#include "support/headless.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace desktop_host;

namespace {

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    if (fs::is_directory(dir, ec)) {
        for (const auto& e : fs::directory_iterator(dir)) {
            names.push_back(e.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The lines the host logs while it lives (from any thread).
class LogLines {
public:
    LogLines() {
        old_ = eng::setLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(line);
        });
    }
    ~LogLines() { eng::setLogSink(old_); }
    std::string all() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string out;
        for (const std::string& l : lines_) {
            out += l + "\n";
        }
        return out;
    }
    int count(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                              [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
    eng::LogSink old_;
};

// Runs `work` on a thread of its own and says whether it came back within a
// generous bound: a file that blocks would keep it for ever.
template <typename F>
bool returns(F work) {
    auto done = std::async(std::launch::async, work);
    return done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
}

// PATH with a folder of stand-in programs first, for as long as it lives.
class StandIns {
public:
    explicit StandIns(const fs::path& dir) : dir_(dir) {
        fs::create_directories(dir_);
        const char* path = std::getenv("PATH");
        old_ = path != nullptr ? path : "/usr/bin:/bin";
        setenv("PATH", (dir_.string() + ":" + old_).c_str(), 1);
    }
    ~StandIns() { setenv("PATH", old_.c_str(), 1); }
    void program(const std::string& name, const std::string& body) const {
        writeFile(dir_ / name, "#!/bin/sh\n" + body);
        fs::permissions(dir_ / name, fs::perms::owner_all);
    }

private:
    fs::path dir_;
    std::string old_;
};

// --- the files ---------------------------------------------------------------------

TEST(HostFiles, PicturesFolderFollowsUserDirsAsXdgUserDirsWritesIt) {
    struct Case {
        const char* name;
        const char* file;     // user-dirs.dirs; null: no file
        std::string expected; // under home, or absolute
    };
    const Case cases[] = {
        {"no file", nullptr, "Pictures"},
        {"home relative", "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "Bilder"},
        {"absolute", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"/srv/pictures\"\n", "/srv/pictures"},
        {"switched off", "XDG_PICTURES_DIR=\"$HOME/\"\n", "Pictures"},
        {"relative entry", "XDG_PICTURES_DIR=\"pics\"\n", "Pictures"},
        // Only "$HOME/" starts a home-relative entry: "$HOMEx" is no entry at all.
        {"home glued", "XDG_PICTURES_DIR=\"$HOMEx\"\n", "Pictures"},
        {"home without slash", "XDG_PICTURES_DIR=\"$HOME\"\n", "Pictures"},
        {"escaped quotes", "XDG_PICTURES_DIR=\"$HOME/My \\\"Best\\\" Pics\"\n", "My \"Best\" Pics"},
        {"escaped backslash", "XDG_PICTURES_DIR=\"$HOME/a\\\\b\"\n", "a\\b"},
        // A line that is no UTF-8 spoils only itself; names are bytes.
        {"invalid UTF-8 elsewhere",
         "XDG_MUSIC_DIR=\"$HOME/M\xfcsik\"\nXDG_PICTURES_DIR=\"$HOME/Fotos\"\nXDG_VIDEOS_DIR=\"\xff\"\n", "Fotos"},
        {"bytes in the name", "XDG_PICTURES_DIR=\"$HOME/Bild\xe9r\"\n", "Bild\xe9r"},
        {"last one wins", "XDG_PICTURES_DIR=\"$HOME/First\"\nXDG_PICTURES_DIR=\"$HOME/Second\"\n", "Second"},
        {"blanks", "  \tXDG_PICTURES_DIR \t= \"$HOME/Spaced Out\"\n", "Spaced Out"},
        {"CR LF", "XDG_PICTURES_DIR=\"$HOME/Win\"\r\n", "Win"},
        {"no final newline", "XDG_PICTURES_DIR=\"/srv/shots\"", "/srv/shots"},
        {"unquoted", "XDG_PICTURES_DIR=$HOME/Bare\n", "Pictures"},
        {"another key with the same start", "XDG_PICTURES_DIRS=\"$HOME/Not\"\n", "Pictures"},
    };
    const std::string home = "/home/some\xffone";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> file = c.file != nullptr ? std::optional<std::string>(c.file) : std::nullopt;
        const std::string want = c.expected.front() == '/' ? c.expected : home + "/" + c.expected;
        EXPECT_EQ(picturesDirFrom(file, home), want);
    }
}

TEST(HostFiles, PageAddressesMustBeWebAddresses) {
    struct Case {
        const char* name;
        std::string settings;
        std::string expected; // empty: no usable address
    };
    const std::string shelly = "https://example.org/more?x=$(id)&y='a';z=1";
    const Case cases[] = {
        {"https", "rateUrl=https://example.org/rate?app=1\n", "https://example.org/rate?app=1"},
        {"http, upper-case scheme, blanks", "rateUrl = HTTP://Example.org/r\n", "HTTP://Example.org/r"},
        {"shell characters stay as they are", "rateUrl:" + shelly + "\n", shelly},
        {"a port and a fragment", "rateUrl https://example.org:8443/r#stars\n", "https://example.org:8443/r#stars"},
        {"continued line and escapes", "rateUrl=https://example.org/\\\n    r\\u0061te\n", "https://example.org/rate"},
        {"comments", "# rateUrl=https://no.example/\n! rateUrl=https://no.example/\nrateUrl=https://yes.example/\n",
         "https://yes.example/"},
        {"key missing", "moreGamesUrl=https://example.org/more\n", ""},
        {"local file", "rateUrl=file:///etc/passwd\n", ""},
        {"script", "rateUrl=javascript:alert(1)\n", ""},
        {"option-like", "rateUrl=--help\n", ""},
        {"no host", "rateUrl=https:///path\n", ""},
        {"blank inside", "rateUrl=http://exa mple.org/\n", ""},
        {"non-ASCII", "rateUrl=https://exampl\\u00e9.org/\n", ""},
        {"a bad port", "rateUrl=https://example.org:80a/\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        const auto props = parseProperties(c.settings, &why);
        ASSERT_TRUE(props.has_value()) << why;
        const auto it = props->find("rateUrl");
        std::string got;
        if (it != props->end()) {
            std::string v = it->second;
            while (!v.empty() && v.back() == ' ') {
                v.pop_back();
            }
            got = isWebAddress(v) ? v : "";
        }
        EXPECT_EQ(got, c.expected);
    }
    std::string why;
    EXPECT_FALSE(parseProperties("rateUrl=https://example.org/\\uZZZZ\n", &why).has_value());
    EXPECT_NE(why.find("\\u"), std::string::npos) << why;
    EXPECT_FALSE(parseProperties("rateUrl=https://example.org/\\u12", &why).has_value()) << "cut short";
}

// Settings and user-dirs files that are no small regular file are refused at
// once, never read or waited on.
TEST(HostFiles, OnlySmallRegularFilesAreRead) {
    testkit::TempDir dir;
    const fs::path d = dir.path();
    ASSERT_EQ(mkfifo((d / "fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", d / "zero");
    fs::create_directories(d / "folder");
    {
        // 30 MB that cost no disk: a sparse file.
        std::ofstream(d / "big").flush();
        fs::resize_file(d / "big", 30u << 20);
    }
    writeFile(d / "small", "rateUrl=https://example.org/\n");
    struct Case {
        const char* name;
        HostFile::State state;
        const char* why; // part of the reason, for refused files
    };
    const std::vector<std::pair<std::string, Case>> cases = {
        {"fifo", {"a FIFO", HostFile::State::Refused, "not a regular file"}},
        {"zero", {"a link to /dev/zero", HostFile::State::Refused, "not a regular file"}},
        {"folder", {"a folder", HostFile::State::Refused, "folder"}},
        {"big", {"30 MB", HostFile::State::Refused, "bytes"}},
        {"missing", {"no file", HostFile::State::Missing, ""}},
        {"small", {"a small file", HostFile::State::Read, ""}},
    };
    for (const auto& [file, c] : cases) {
        SCOPED_TRACE(c.name);
        HostFile got;
        ASSERT_TRUE(returns([&] { got = readHostFile((d / file).string()); })) << "blocked on it";
        EXPECT_EQ(got.state, c.state) << got.why;
        EXPECT_NE(got.why.find(c.why), std::string::npos) << got.why;
        EXPECT_EQ(got.bytes.empty(), c.state != HostFile::State::Read);
    }
}

// HOME as the environment gives it, bytes and all; without a usable one the
// user database's home, said in the note.
TEST(HostFiles, FoldersComeFromTheEnvironmentAsBytes) {
    struct Case {
        const char* name;
        Environment env;
        std::string home, config, data, note;
    };
    const Case cases[] = {
        {"plain", {"/home/a", "", "", "/pw"}, "/home/a", "/home/a/.config", "/home/a/.local/share", ""},
        {"bytes no locale decodes",
         {"/home/\xff\xfe", "", "", "/pw"},
         "/home/\xff\xfe",
         "/home/\xff\xfe/.config",
         "/home/\xff\xfe/.local/share",
         ""},
        {"XDG folders", {"/home/a/", "/cfg", "/dat/", "/pw"}, "/home/a", "/cfg", "/dat", ""},
        {"relative XDG folders are ignored",
         {"/home/a", "cfg", "dat", "/pw"},
         "/home/a",
         "/home/a/.config",
         "/home/a/.local/share",
         ""},
        {"HOME not set", {"", "", "", "/pw"}, "/pw", "/pw/.config", "/pw/.local/share", "HOME is not set"},
        {"HOME relative", {"here", "", "", "/pw"}, "/pw", "/pw/.config", "/pw/.local/share", "not an absolute path"},
        {"no home anywhere", {"", "", "", ""}, "", "", "", "HOME is not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Folders f = Folders::from(c.env);
        EXPECT_EQ(f.home, c.home);
        EXPECT_EQ(f.config, c.config);
        EXPECT_EQ(f.data, c.data);
        EXPECT_EQ(f.homeNote.empty(), c.note.empty()) << f.homeNote;
        EXPECT_NE(f.homeNote.find(c.note), std::string::npos) << f.homeNote;
        if (!f.config.empty()) {
            EXPECT_EQ(f.settingsFile(), f.config + "/twirl-and-twinkle/host.properties");
            EXPECT_EQ(f.dataDir(), f.data + "/twirl-and-twinkle");
        } else {
            EXPECT_EQ(f.settingsFile(), "");
        }
    }
}

// The folders of earlier versions move to today's names once, so no setting
// or picture is lost; today's folder, once there, is never replaced.
TEST(HostFiles, EarlierFoldersAreAdoptedOnce) {
    struct Case {
        const char* name;
        bool newExists;
        bool movesData;
        int moves; // lines saying a folder moved
    };
    const Case cases[] = {
        {"only the old ones", false, true, 2},
        {"both there: today's stay", true, true, 0},
        {"a writable folder given: the data folder stays", false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TempDir dir;
        const Folders f = Folders::from({dir.path() + "/home", "", "", ""});
        writeFile(f.oldSettingsDir() + "/host.properties", "rateUrl=https://old.example/\n");
        writeFile(f.oldDataDir() + "/Image_Save.png", "old picture");
        if (c.newExists) {
            writeFile(f.settingsFile(), "rateUrl=https://new.example/\n");
            writeFile(f.dataDir() + "/Image_Save.png", "new picture");
        }
        LogLines log;
        adoptOldFolders(f, c.movesData);
        adoptOldFolders(f, c.movesData); // a second start changes nothing
        EXPECT_EQ(readFile(f.settingsFile()),
                  c.newExists ? "rateUrl=https://new.example/\n" : "rateUrl=https://old.example/\n");
        EXPECT_EQ(fs::exists(f.oldSettingsDir()), c.newExists);
        const bool dataMoved = c.movesData && !c.newExists;
        EXPECT_EQ(readFile(f.dataDir() + "/Image_Save.png"),
                  c.newExists ? "new picture" : (dataMoved ? "old picture" : ""));
        EXPECT_EQ(fs::exists(f.oldDataDir()), !dataMoved);
        EXPECT_EQ(fs::exists(f.data + "/twirltwinkle"), !dataMoved) << "the empty old parent stays";
        EXPECT_EQ(log.count("moved from"), c.moves) << log.all();
    }
}

// --- the photo's copies ---------------------------------------------------------------

class Copies : public ::testing::Test {
protected:
    void SetUp() override {
        home = fs::path(dir.path()) / "home";
        fs::create_directories(home);
        picture = fs::path(dir.path()) / "data" / "Image_Save.png";
        writeFile(picture, "picture bytes one");
    }
    CopyOptions options() const {
        CopyOptions o;
        o.home = home.string();
        o.userDirsFile = (home / ".config/user-dirs.dirs").string();
        o.fallbackDir = (fs::path(dir.path()) / "data" / "photos").string();
        return o;
    }
    testkit::TempDir dir;
    fs::path home, picture;
    LogLines log;
};

TEST_F(Copies, EachPhotoGetsANewNameAndNothingIsOverwritten) {
    PhotoCopies copies(options());
    ASSERT_TRUE(copies.keep(picture.string(), false));
    copies.finish(std::chrono::seconds(20));
    const std::vector<std::string> first = namesIn(home / "Pictures");
    ASSERT_EQ(first.size(), 1u) << log.all();
    const std::string stem = first[0].substr(0, first[0].size() - 4); // without ".png"
    EXPECT_EQ(stem.rfind("TwirlAndTwinkle-", 0), 0u) << stem;
    EXPECT_EQ(stem.size(), std::string("TwirlAndTwinkle-20240102-030405").size()) << stem;

    // Someone else's files with the names the next copies would take stay as they are.
    PhotoCopies more(options());
    for (const char* taken : {"-1.png", "-2.png"}) {
        writeFile(home / "Pictures" / (stem + taken), "theirs");
    }
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(more.keep(picture.string(), false));
    }
    more.finish(std::chrono::seconds(20));
    const std::vector<std::string> all = namesIn(home / "Pictures");
    EXPECT_EQ(all.size(), 5u) << log.all();
    for (const std::string& name : all) {
        const bool theirs = name == stem + "-1.png" || name == stem + "-2.png";
        const bool ours = name == stem + ".png" || name.rfind("TwirlAndTwinkle-", 0) == 0;
        EXPECT_TRUE(ours) << name;
        EXPECT_EQ(readFile(home / "Pictures" / name), theirs ? "theirs" : "picture bytes one") << name;
    }
    EXPECT_EQ(log.count("picture saved to "), 3) << log.all();
}

// The picture is opened when the photo is taken: the next photo's file,
// renamed over the name before the copy runs, does not change it.
TEST_F(Copies, TheCopyIsOfThePictureAsItWasWhenTaken) {
    PhotoCopies copies(options());
    ASSERT_TRUE(copies.keep(picture.string(), false));
    writeFile(fs::path(dir.path()) / "data" / "next.png", "picture bytes two");
    fs::rename(fs::path(dir.path()) / "data" / "next.png", picture);
    copies.finish(std::chrono::seconds(20));
    const std::vector<std::string> saved = namesIn(home / "Pictures");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(readFile(home / "Pictures" / saved[0]), "picture bytes one");
}

// What is not a picture file is refused on the game's thread with one line,
// and no copy is asked for.
TEST_F(Copies, APictureThatIsNoRegularFileIsRefused) {
    const std::vector<std::pair<const char*, std::string>> cases = {{"missing", ""},
                                                                    {"a link to /dev/full", "/dev/full"},
                                                                    {"a link to /dev/zero", "/dev/zero"},
                                                                    {"a FIFO", "fifo"}};
    for (const auto& [name, target] : cases) {
        SCOPED_TRACE(name);
        fs::remove(picture);
        if (target == "fifo") {
            ASSERT_EQ(mkfifo(picture.c_str(), 0600), 0);
        } else if (!target.empty()) {
            fs::create_symlink(target, picture);
        }
        PhotoCopies copies(options());
        bool kept = true;
        ASSERT_TRUE(returns([&] { kept = copies.keep(picture.string(), false); }));
        EXPECT_FALSE(kept);
        copies.finish(std::chrono::seconds(20));
        EXPECT_TRUE(namesIn(home / "Pictures").empty());
    }
    EXPECT_EQ(log.count("no picture at "), 4) << log.all();
}

// Caps the size files of this process may grow to; a write past it fails
// with EFBIG, as a full disk fails with ENOSPC.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        old_ = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &limit_);
        rlimit capped = limit_;
        capped.rlim_cur = std::min(bytes, limit_.rlim_max);
        setrlimit(RLIMIT_FSIZE, &capped);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &limit_);
        signal(SIGXFSZ, old_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit limit_{};
    sighandler_t old_;
};

// A full disk: no partial picture and no temporary file anywhere, one line
// for each place tried; once there is room, the next photo is copied.
TEST_F(Copies, AFullDiskLeavesNothingPartial) {
    writeFile(picture, std::string(256 * 1024, 'p'));
    {
        PhotoCopies copies(options());
        FileSizeLimit full(16 * 1024);
        ASSERT_TRUE(copies.keep(picture.string(), false));
        copies.finish(std::chrono::seconds(20));
    }
    EXPECT_EQ(namesIn(home / "Pictures"), std::vector<std::string>{}) << log.all();
    EXPECT_EQ(namesIn(fs::path(dir.path()) / "data" / "photos"), std::vector<std::string>{}) << log.all();
    EXPECT_EQ(log.count("cannot save the picture to "), 2) << log.all();
    EXPECT_EQ(log.count("picture saved to"), 0) << log.all();

    PhotoCopies copies(options());
    ASSERT_TRUE(copies.keep(picture.string(), false));
    copies.finish(std::chrono::seconds(20));
    ASSERT_EQ(namesIn(home / "Pictures").size(), 1u) << log.all();
    EXPECT_EQ(readFile(home / "Pictures" / namesIn(home / "Pictures")[0]), std::string(256 * 1024, 'p'));
}

// A pictures folder that cannot take the copy (a home that is a file, a
// user-dirs entry under a file): the copy goes beside the game's picture,
// and the line says where. A temporary file a kill left long ago is cleared.
TEST_F(Copies, AnUnusablePicturesFolderKeepsTheCopyInTheGamesFolder) {
    struct Case {
        const char* name;
        std::string homeIs;   // "file": HOME names a regular file
        std::string userDirs; // user-dirs.dirs
    };
    const Case cases[] = {
        {"a home that is a file", "file", ""},
        {"pictures under a file", "", "XDG_PICTURES_DIR=\"$HOME/plain/Pictures\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TempDir own;
        CopyOptions o = options();
        o.home = own.path() + "/home";
        o.userDirsFile = own.path() + "/user-dirs.dirs";
        o.fallbackDir = own.path() + "/data/photos";
        if (c.homeIs == "file") {
            writeFile(o.home, "not a folder");
        } else {
            writeFile(o.home + "/plain", "not a folder");
        }
        writeFile(o.userDirsFile, c.userDirs);
        PhotoCopies copies(o);
        ASSERT_TRUE(copies.keep(picture.string(), false));
        copies.finish(std::chrono::seconds(20));
        const std::vector<std::string> kept = namesIn(o.fallbackDir);
        ASSERT_EQ(kept.size(), 1u) << log.all();
        EXPECT_EQ(readFile(o.fallbackDir + "/" + kept[0]), "picture bytes one");
        EXPECT_NE(log.all().find("keeping it in " + o.fallbackDir + " instead"), std::string::npos) << log.all();
    }
}

TEST_F(Copies, StaleTemporaryFilesAreCleared) {
    writeFile(home / "Pictures" / ".TwirlAndTwinkle-1-0.part", "cut short");
    writeFile(home / "Pictures" / ".TwirlAndTwinkle-2-0.part", "another game's, being written");
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(home / "Pictures" / ".TwirlAndTwinkle-1-0.part", old);
    PhotoCopies copies(options());
    ASSERT_TRUE(copies.keep(picture.string(), false));
    copies.finish(std::chrono::seconds(20));
    const std::vector<std::string> names = namesIn(home / "Pictures");
    ASSERT_EQ(names.size(), 2u) << log.all();
    EXPECT_EQ(names[0], ".TwirlAndTwinkle-2-0.part");
}

// A notifier that takes 20 s holds no copy back and loses none: every copy
// is made, the notifications that cannot keep up are dropped with a line,
// and the end does not wait for them.
TEST_F(Copies, ASlowNotifierLosesNoCopy) {
    StandIns bin(fs::path(dir.path()) / "bin");
    bin.program("notify-send", "echo \"$@\" >> '" + dir.path() + "/notified'\nsleep 20\n");
    CopyOptions o = options();
    o.notify = true;
    o.notifyWait = std::chrono::milliseconds(100);
    o.maxSlowNotifiers = 2;
    PhotoCopies copies(o);
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(copies.keep(picture.string(), false));
    }
    const auto start = std::chrono::steady_clock::now();
    copies.finish(std::chrono::seconds(60));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "the end waited on a notifier";
    EXPECT_EQ(namesIn(home / "Pictures").size(), 40u) << log.all();
    EXPECT_EQ(log.count("lost"), 0) << log.all();
    EXPECT_EQ(log.count("no more are sent"), 1) << log.all();
}

// The notification names the folder the picture went to, and the file.
TEST_F(Copies, TheNotificationNamesTheFolder) {
    StandIns bin(fs::path(dir.path()) / "bin");
    const std::string notified = dir.path() + "/notified";
    bin.program("notify-send", "printf '%s\\n' \"$@\" > '" + notified + "'\n");
    writeFile(home / ".config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    CopyOptions o = options();
    o.notify = true;
    PhotoCopies copies(o);
    ASSERT_TRUE(copies.keep(picture.string(), false));
    copies.finish(std::chrono::seconds(20));
    const std::vector<std::string> saved = namesIn(home / "Bilder");
    ASSERT_EQ(saved.size(), 1u) << log.all();
    EXPECT_EQ(readFile(notified), "--app-name=Twirl & Twinkle\n--icon=twirl-and-twinkle\n--expire-time=4000\n"
                                  "Saved to Bilder\n" +
                                      saved[0] + "\n");
}

// --- the host's calls ---------------------------------------------------------------------

class Host : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(fs::path(dir.path()) / "home");
        writeFile(fs::path(dir.path()) / "data" / "Image_Save.png", "the photo");
        bin.program("xdg-open", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + dir.path() + "/opened'\n");
    }
    HostOptions options(bool headless) {
        HostOptions o;
        o.headless = headless;
        o.folders = Folders::from({dir.path() + "/home", "", "", ""});
        o.writableDir = [this] { return dir.path() + "/data"; };
        o.quit = [this] { ++quits; };
        o.questions.askToLeave = [this](std::function<void(bool)> answered) {
            ++asked;
            pendingLeave = std::move(answered);
        };
        o.questions.askSum = [this](std::function<void(bool)> answered) {
            ++asked;
            pendingSum = std::move(answered);
        };
        o.questions.asking = [this] { return pendingLeave != nullptr || pendingSum != nullptr; };
        return o;
    }
    std::string opened() { return readFile(fs::path(dir.path()) / "opened"); }

    testkit::TempDir dir;
    StandIns bin{fs::path(dir.path()) / "bin"};
    LogLines log;
    int quits = 0, asked = 0;
    std::function<void(bool)> pendingLeave, pendingSum;
};

// In a window the questions are the game's: only Yes leaves, only the right
// sum opens the page, and a second question waits for the first's answer.
TEST_F(Host, InAWindowTheGamesQuestionsDecide) {
    writeFile(fs::path(dir.path()) / "home/.config/twirl-and-twinkle/host.properties",
              "moreGamesUrl=https://games.test/more?a=1&b='2'\n");
    {
        DesktopHost host(options(false));
        host.backButtonClicked();
        host.backButtonClicked(); // while the first is up
        EXPECT_EQ(asked, 1);
        std::exchange(pendingLeave, nullptr)(false);
        EXPECT_EQ(quits, 0);
        host.openMoreGame();
        std::exchange(pendingSum, nullptr)(false);
        host.openMoreGame();
        std::exchange(pendingSum, nullptr)(true);
        host.backButtonClicked();
        std::exchange(pendingLeave, nullptr)(true);
        EXPECT_EQ(asked, 4);
        EXPECT_EQ(quits, 1);
        host.finish();
    }
    EXPECT_EQ(opened(), "https://games.test/more?a=1&b='2'\n") << log.all();
    EXPECT_EQ(log.count("staying"), 1) << log.all();
    EXPECT_EQ(log.count("the page stays closed"), 1) << log.all();
}

// Share offers the copy kept in Pictures, made once for the same picture;
// a new picture is a new copy.
TEST_F(Host, ShareOpensTheCopyKeptInPictures) {
    {
        DesktopHost host(options(false));
        host.saveImage(true);
        host.shareGame(true);
        host.finish();
    }
    const fs::path pictures = fs::path(dir.path()) / "home/Pictures";
    std::vector<std::string> saved = namesIn(pictures);
    ASSERT_EQ(saved.size(), 1u) << log.all();
    EXPECT_EQ(opened(), (pictures / saved[0]).string() + "\n") << log.all();

    writeFile(fs::path(dir.path()) / "data" / "Image_Save.png", "another photo");
    {
        DesktopHost host(options(true));
        host.shareGame(true);
        host.finish();
    }
    saved = namesIn(pictures);
    ASSERT_EQ(saved.size(), 2u) << log.all();
    EXPECT_EQ(log.count("picture to share is at " + pictures.string() + "/TwirlAndTwinkle-"), 1) << log.all();
}

// A settings file that is a FIFO, a link to /dev/zero or 30 MB costs the
// game's thread nothing: one line, and the buttons only say there is no page.
TEST_F(Host, HostileSettingsFilesAreRefusedWithOneLine) {
    const fs::path settings = fs::path(dir.path()) / "home/.config/twirl-and-twinkle/host.properties";
    fs::create_directories(settings.parent_path());
    const std::vector<std::string> cases = {"fifo", "zero", "big"};
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        fs::remove(settings);
        if (c == "fifo") {
            ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0);
        } else if (c == "zero") {
            fs::create_symlink("/dev/zero", settings);
        } else {
            std::ofstream(settings).flush();
            fs::resize_file(settings, 30u << 20);
        }
        LogLines lines;
        ASSERT_TRUE(returns([&] {
            DesktopHost host(options(false));
            host.openMoreGame();
            host.openRateGame();
            host.finish();
        })) << "blocked";
        EXPECT_EQ(lines.count("unreadable"), 1) << lines.all();
        EXPECT_EQ(lines.count("no address set"), 2) << lines.all();
        EXPECT_EQ(asked, 0);
    }
    EXPECT_EQ(opened(), "");
}

// --- the session bus ------------------------------------------------------------------------

// A bus that accepts and never answers is found out within the bound; one
// that answers, or none at all, is left alone.
TEST(SessionBus, ABusThatNeverAnswersIsFoundOut) {
    testkit::TempDir dir;
    const std::string path = dir.path() + "/bus";
    const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(server, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(server, 8), 0); // accepts (the kernel does), never answers
    EXPECT_EQ(checkBus("unix:path=" + path, std::chrono::milliseconds(200)), BusCheck::Silent);
    EXPECT_EQ(checkBus("unix:path=" + dir.path() + "/none;unix:path=" + path, std::chrono::milliseconds(200)),
              BusCheck::Silent)
        << "the first address that connects decides";
    EXPECT_EQ(checkBus("unix:path=" + dir.path() + "/none", std::chrono::milliseconds(200)), BusCheck::Unreachable);
    EXPECT_EQ(checkBus("tcp:host=localhost,port=1", std::chrono::milliseconds(200)), BusCheck::NotChecked);

    close(server);

    // One that answers the hello, as every bus does.
    const std::string answering = dir.path() + "/answering";
    const int fresh = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", answering.c_str());
    ASSERT_EQ(bind(fresh, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(fresh, 8), 0);
    std::thread answers([fresh] {
        const int c = accept(fresh, nullptr, nullptr);
        char buffer[256];
        if (c >= 0 && read(c, buffer, sizeof buffer) > 0) {
            const char ok[] = "OK 0123456789abcdef0123456789abcdef\r\n";
            (void)!write(c, ok, sizeof ok - 1);
        }
        if (c >= 0) {
            close(c);
        }
    });
    EXPECT_EQ(checkBus("unix:path=" + answering, std::chrono::seconds(10)), BusCheck::Answers);
    answers.join();
    close(fresh);
}

} // namespace
