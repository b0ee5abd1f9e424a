// The desktop's host for the game, in the game's own process: the six calls
// the game makes (an ad, the photo, the share, the more-games and rating
// pages, Back on the title) done natively: copies into the pictures folder,
// the desktop's browser and viewer (xdg-open), notifications (notify-send),
// and the grown-ups' questions drawn in the game.
#pragma once

#include "host_files.hpp"
#include "photo_copies.hpp"

#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <random>
#include <string>

namespace desktop_host {

// What asks the grown-ups' questions in a window (the game's overlay); a
// test hands in its own.
struct Questions {
    std::function<void(std::function<void(bool leave)>)> askToLeave;
    std::function<void(std::function<void(bool right)>)> askSum;
    std::function<bool()> asking;
};

struct HostOptions {
    bool headless = false;              // nobody to ask, nothing to show
    std::optional<std::string> answers; // TWIRL_TWINKLE_HOST_ANSWERS, for scripted runs
    Folders folders;
    bool session = false;                     // a desktop session for notifications
    std::function<std::string()> writableDir; // where the game writes its picture, asked at each call
    std::function<void()> quit;               // ends the game (its frame loop)
    Questions questions;
    CopyOptions copies; // home, user-dirs and fallback filled from folders when empty

    // This process's: the environment, the display, the game's questions.
    static HostOptions forThisProcess(bool headless);
};

class DesktopHost {
public:
    explicit DesktopHost(HostOptions options);
    ~DesktopHost();
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    // The game's calls, on the game thread; none of them waits on a disk,
    // a program or a person.
    void showInterstitial();
    void saveImage(bool flag);
    void shareGame(bool flag);
    void openMoreGame();
    void openRateGame();
    void backButtonClicked();

    // The game is over: every copy asked for is finished (or said lost).
    void finish();

    // The host the game's calls go to in this process (bridge_native.cpp).
    static DesktopHost* current();
    static void setCurrent(DesktopHost* host);

private:
    struct Settings {
        std::map<std::string, std::string> values;
        bool usable = false; // read and well-formed
    };
    const Settings& settings();
    std::string picturePath();
    void openPage(const char* key);
    void afterGate(bool right, const std::string& url);
    // The next scripted answer, or nullopt when none is left.
    std::optional<std::string> nextAnswer();

    HostOptions options_;
    std::deque<std::string> answers_;
    bool scripted_ = false;
    std::future<Settings> settingsRead_;
    std::optional<Settings> settings_;
    std::mt19937 sums_;
    std::unique_ptr<PhotoCopies> copies_;
    bool finished_ = false;
};

} // namespace desktop_host
