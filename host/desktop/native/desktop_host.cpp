/*
 * Carries out the game's requests to the desktop, with PhotoCopies doing the copying and starting
 * programs. Construction splits the scripted answers, fills in the copy folders and begins reading
 * the settings in the background. A page request then goes through openPage, which looks up and
 * checks the address, puts the sum to someone, and leaves the outcome to afterGate. Questions are
 * settled in a fixed order: a scripted answer first, then the case with nobody to ask, then the
 * window's own question. finish must come before the host goes, and the destructor sees to it.
 */
#include "desktop_host.hpp"

#include "engine/log.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <system_error>

namespace desktop_host {
namespace {

// Holds a plain pointer and owns nothing; it is null until setCurrent is called.
DesktopHost*& currentHost() {
    static DesktopHost* host = nullptr;
    return host;
}

std::string lowerTrimmed(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) {
        s.pop_back();
    }
    std::size_t a = 0;
    while (a < s.size() && std::isspace(static_cast<unsigned char>(s[a]))) {
        ++a;
    }
    s = s.substr(a);
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

} // namespace

DesktopHost* DesktopHost::current() {
    return currentHost();
}

void DesktopHost::setCurrent(DesktopHost* host) {
    currentHost() = host;
}

DesktopHost::DesktopHost(HostOptions options) : options_(std::move(options)), sums_(std::random_device{}()) {
    if (options_.answers) {
        // Set even when the list is empty: such a run is still scripted, and its questions get no
        // answer, which means stay or cancel.
        scripted_ = true;
        const std::string& list = *options_.answers;
        // Splits at commas and drops empty pieces, so "Yes,, 42 " leaves "yes" and "42". The last
        // piece sets from to one past the size, which ends the loop.
        for (std::size_t from = 0; from <= list.size();) {
            std::size_t to = list.find(',', from);
            if (to == std::string::npos) {
                to = list.size();
            }
            std::string a = lowerTrimmed(list.substr(from, to - from));
            if (!a.empty()) {
                answers_.push_back(std::move(a));
            }
            from = to + 1;
        }
    }
    // Works on a copy of the options; values the caller has given win over those derived from the
    // folders.
    CopyOptions copies = options_.copies;
    if (copies.home.empty()) {
        copies.home = options_.folders.home;
    }
    if (copies.userDirsFile.empty()) {
        copies.userDirsFile = options_.folders.userDirsFile();
    }
    copies.notify = copies.notify || options_.session;
    // Where copies go when the pictures folder cannot take them (an
    // unreadable home, a full or read-only folder): a folder of their own
    // beside the game's picture, which the game could write.
    if (copies.fallbackDir.empty() && options_.writableDir) {
        copies.fallbackDir = join(options_.writableDir(), "photos");
    }
    if (!options_.folders.homeNote.empty()) {
        eng::log("host: %s", options_.folders.homeNote.c_str());
    }
    copies_ = std::make_unique<PhotoCopies>(std::move(copies));

    // The settings are read once, off the game thread; the first page
    // button waits for that read, which never blocks (a regular file of a
    // few kilobytes at most).
    const std::string file = options_.folders.settingsFile();
    // Captures the path by value and touches no member, so the read shares nothing with the game
    // thread until the future hands over its result.
    auto read = [file] {
        Settings s;
        const HostFile f = readHostFile(file);
        // Having no settings file is normal and goes unlogged; a refused or malformed one is
        // logged and leaves the values empty.
        if (f.state == HostFile::State::Missing) {
            return s;
        }
        std::string why = f.why;
        if (f.state == HostFile::State::Read) {
            if (auto parsed = parseProperties(f.bytes, &why)) {
                s.values = std::move(*parsed);
                s.usable = true;
                return s;
            }
        }
        eng::log("host: settings %s unreadable (%s); no page", file.c_str(), why.c_str());
        return s;
    };
    try {
        settingsRead_ = std::async(std::launch::async, read);
    } catch (const std::system_error&) {
        // If no thread can be started, the read is put off and runs inside the first settings()
        // call instead.
        settingsRead_ = std::async(std::launch::deferred, read);
    }
}

DesktopHost::~DesktopHost() {
    finish();
    // Another host may have been made current in the meantime, and that one must stay.
    if (current() == this) {
        setCurrent(nullptr);
    }
}

HostOptions HostOptions::forThisProcess(bool headless) {
    HostOptions o;
    const auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v != nullptr && *v != '\0';
    };
    // Without either display variable the process counts as headless, whatever the argument says.
    o.headless = headless || (!set("DISPLAY") && !set("WAYLAND_DISPLAY"));
    // Tests only that the variable exists, unlike set above: an empty value still turns on
    // scripted answers.
    if (const char* a = std::getenv("TWIRL_TWINKLE_HOST_ANSWERS")) {
        o.answers = std::string(a);
    }
    o.folders = Folders::from(Environment::current());
    o.session = set("DBUS_SESSION_BUS_ADDRESS") || set("DISPLAY") || set("WAYLAND_DISPLAY");
    return o;
}

const DesktopHost::Settings& DesktopHost::settings() {
    // A future can be read only once, so its result is kept here for later calls. The first call
    // waits if the read has not ended.
    if (!settings_) {
        settings_ = settingsRead_.get();
    }
    return *settings_;
}

std::string DesktopHost::picturePath() {
    const std::string dir = options_.writableDir ? options_.writableDir() : std::string(".");
    return join(dir, "Image_Save.png");
}

std::optional<std::string> DesktopHost::nextAnswer() {
    if (answers_.empty()) {
        return std::nullopt;
    }
    std::string a = std::move(answers_.front());
    answers_.pop_front();
    return a;
}

// --- the game's calls -----------------------------------------------------------

void DesktopHost::showInterstitial() {
    eng::log("host: an interstitial ad was asked for (the desktop shows none)");
}

void DesktopHost::saveImage(bool /*flag*/) {
    copies_->keep(picturePath(), false);
}

void DesktopHost::shareGame(bool /*flag*/) {
    const bool headless = options_.headless;
    PhotoCopies* copies = copies_.get();
    // The callback holds the PhotoCopies pointer and a copied flag rather than the host itself.
    // With no display the copy's path is logged and no viewer is started.
    copies_->keep(picturePath(), true, [headless, copies](const std::string& copy) {
        if (headless) {
            eng::log("host: picture to share is at %s", copy.c_str());
        } else {
            copies->startProgram({"xdg-open", copy}, copy);
        }
    });
}

void DesktopHost::openMoreGame() {
    openPage("moreGamesUrl");
}

void DesktopHost::openRateGame() {
    openPage("rateUrl");
}

void DesktopHost::backButtonClicked() {
    auto answered = [this](bool leave) {
        if (!leave) {
            eng::log("host: Back on the title screen: staying");
            return;
        }
        eng::log("host: Back on the title screen: quitting");
        if (options_.quit) {
            options_.quit();
        }
    };
    // Tested before headless, so that a scripted run without a display still follows its script.
    if (scripted_) {
        const std::optional<std::string> a = nextAnswer();
        eng::log("host: leave the game? answer: %s", a ? a->c_str() : "none (stay)");
        // Only "yes" and "back" leave; any other word, or a list that has run out, stays.
        answered(a && (*a == "yes" || *a == "back"));
        return;
    }
    // With nobody to ask, Back leaves the game, whereas the page gate below stays shut in the same
    // case.
    if (options_.headless || !options_.questions.askToLeave) {
        eng::log("host: leave the game? nobody to ask here; leaving");
        answered(true);
        return;
    }
    if (options_.questions.asking && options_.questions.asking()) {
        eng::log("host: a question is up already; Back waits for its answer");
        return;
    }
    options_.questions.askToLeave(answered);
}

void DesktopHost::openPage(const char* key) {
    const Settings& s = settings();
    const std::string file = options_.folders.settingsFile();
    std::string url;
    if (auto it = s.values.find(key); it != s.values.end()) {
        std::string value = it->second;
        // Blanks around the value are dropped before the check, because isWebAddress refuses text
        // holding any.
        const std::size_t a = value.find_first_not_of(" \t\r\n\f");
        const std::size_t b = value.find_last_not_of(" \t\r\n\f");
        value = a == std::string::npos ? std::string() : value.substr(a, b - a + 1);
        if (isWebAddress(value)) {
            url = value;
        } else {
            eng::log("host: settings %s: %s is not an http(s) address; no page", file.c_str(), key);
        }
    }
    // Reached both for a missing key and for a refused address, so the latter logs two lines.
    if (url.empty()) {
        eng::log("host: no address set for %s in %s; nothing to open", key, file.c_str());
        return;
    }
    if (scripted_) {
        // Two two-digit numbers whose sum carries: beyond counting on fingers.
        std::uniform_int_distribution<int> pick(12, 48);
        const int x = pick(sums_);
        int y = pick(sums_);
        if ((x % 10) + (y % 10) < 10) {
            y += 9 - (y % 10);
        }
        const std::optional<std::string> a = nextAnswer();
        eng::log("host: gate asks %d + %d = ?; answer: %s", x, y, a ? a->c_str() : "none (cancel)");
        std::string typed;
        // For 12 + 48, "right" types 60 and "wrong" types 61; another word is typed as it stands,
        // so "60" passes too. "cancel" or no answer leaves the text empty.
        if (a && *a == "right") {
            typed = std::to_string(x + y);
        } else if (a && *a == "wrong") {
            typed = std::to_string(x + y + 1);
        } else if (a && *a != "cancel") {
            typed = *a;
        }
        // Compared as text, so "060" does not pass for 60.
        const bool right = typed == std::to_string(x + y);
        eng::log("host: parental gate %s", right ? "passed" : (typed.empty() ? "cancelled" : "not passed"));
        afterGate(right, url);
        return;
    }
    if (options_.headless || !options_.questions.askSum) {
        eng::log("host: parental gate: nobody to ask here; the page stays closed");
        return;
    }
    if (options_.questions.asking && options_.questions.asking()) {
        eng::log("host: a question is up already; the page waits for its answer");
        return;
    }
    // The address is copied because the answer can come after this call has returned. The host is
    // held by pointer, so it must outlive the open question.
    options_.questions.askSum([this, url](bool right) {
        eng::log("host: parental gate %s", right ? "passed" : "not passed");
        afterGate(right, url);
    });
}

void DesktopHost::afterGate(bool right, const std::string& url) {
    if (!right) {
        eng::log("host: the page stays closed");
        return;
    }
    // A scripted run can pass the gate without a display, and then the address is only logged.
    if (options_.headless) {
        eng::log("host: would open %s", url.c_str());
        return;
    }
    copies_->startProgram({"xdg-open", url}, url);
}

void DesktopHost::finish() {
    // The destructor calls this as well, so a second call must do nothing.
    if (finished_) {
        return;
    }
    finished_ = true;
    copies_->finish(std::chrono::seconds(10));
}

} // namespace desktop_host
