// The whole game and its decoded pictures: the game's own pictures sit well
// inside the one budget; a studio whose every picture is a legal 4096 x 4096
// one stays within it, one line per picture that does not fit; and a
// system that refuses every decoding thread still plays the game through.
#include "support/game_session.hpp"
#include "support/pictures.hpp"
#include "robustness/robust_kit.hpp"

#include <map>
#include <set>
#include <sstream>
#include <system_error>

namespace robust {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

int linesWith(const std::vector<std::string>& logs, const std::string& text) {
    return linesNaming(logs, text);
}

class PictureBudgetGame : public gametest::GameSession {};

// The game as shipped never asks for a picture the budget has no room for,
// and its pictures at their height (both scenes of a fade, those kept and
// those decoded ahead) leave at least half the budget free.
TEST_F(PictureBudgetGame, TheGamesOwnPicturesFitWithRoomToSpare) {
    testkit::HeadlessEngine h;
    h->pictureBudget()->resetPeak();
    Player p(h);
    const Progress progress = playThrough(p);
    EXPECT_TRUE(progress.finished);
    const std::size_t peak = h->pictureBudget()->peak();
    std::printf("decoded pictures at most %.1f MiB of a budget of %zu MiB\n", static_cast<double>(peak) / kMiB,
                h->pictureBudget()->limit() / kMiB);
    EXPECT_EQ(linesWith(h.logs, "does not fit the budget"), 0);
    EXPECT_LE(peak, h->pictureBudget()->limit() / 2);
}

// Every picture of the studio replaced by one legal 4096 x 4096 picture (64
// MiB decoded each; the studio once held 2.3 GB of them): the studio walk
// of the play script, photo included, stays within the budget, each
// picture that does not fit is named in one line, and the game goes on.
TEST_F(PictureBudgetGame, AStudioOfHugePicturesStaysWithinTheBudget) {
    ResourceFolder folder;
    testkit::TempDir huge;
    testkit::writeSolidPng(huge.path(), "huge.png", 4096, 4096, eng::Color4B{200, 120, 180, 255});
    std::set<std::string> keep;
    for (const auto& list : {HelloWorld::pictures(), SelectCharacter::pictures()}) {
        keep.insert(list.begin(), list.end());
    }
    int replaced = 0;
    for (const auto& e : fs::directory_iterator(DRESSUP_RESOURCES)) {
        const std::string name = e.path().filename().string();
        if (e.path().extension() == ".png" && !keep.count(name) && !name.starts_with("particle")) {
            folder.remove(name);
            fs::create_symlink(fs::path(huge.path()) / "huge.png", fs::path(folder.path()) / name);
            ++replaced;
        }
    }
    ASSERT_GT(replaced, 40);

    testkit::HeadlessEngine h(768, 1024, true, folder.path());
    const std::size_t limit = h->pictureBudget()->limit();
    h->pictureBudget()->resetPeak();
    Player p(h);
    GameApp app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    p.frames(2);
    // The studio walk of the play script: its taps and waits, in window pixels.
    std::ifstream script(fs::path(DRESSUP_SOURCE_DIR) / "play-scripts" / "studio.script");
    ASSERT_TRUE(script.good());
    int taps = 0;
    for (std::string line; std::getline(script, line);) {
        std::istringstream words(line);
        std::string step;
        words >> step;
        if (step == "tap") {
            float x = 0, y = 0;
            words >> x >> y;
            p.tap(eng::Vec2{x, y});
            ++taps;
        } else if (step == "wait") {
            double s = 0;
            words >> s;
            p.seconds(s);
        }
        ASSERT_LE(h->pictureBudget()->used(), limit);
    }
    ASSERT_GT(taps, 40);
    EXPECT_LE(h->pictureBudget()->peak(), limit);

    std::map<std::string, int> named;
    for (const std::string& l : h.logs) {
        if (l.find("does not fit the budget") != std::string::npos) {
            const std::size_t a = l.find('\'');
            ++named[l.substr(a + 1, l.find('\'', a + 1) - a - 1)];
        }
    }
    EXPECT_GT(named.size(), 10u) << "the huge pictures all fitted?";
    for (const auto& [name, lines] : named) {
        EXPECT_EQ(lines, 1) << name;
    }
    EXPECT_NE(h->runningScene(), nullptr);
    EXPECT_TRUE(fs::exists(h.writableDir() + "/Image_Save.png")) << "the photo was lost";
}

// Every decoding thread refused, as a process at its thread limit sees it:
// the playthrough reaches its end on the game thread, with one line.
TEST_F(PictureBudgetGame, RefusedThreadsStillPlayTheGameThrough) {
    testkit::HeadlessEngine h;
    h->setPictureDecoder(eng::makeWorkerPictureDecoder(h->pictureBudget(), 4, [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "pthread_create");
    }));
    Player p(h);
    const Progress progress = playThrough(p);
    EXPECT_TRUE(progress.finished) << "stopped after "
                                   << (progress.reached.empty() ? "nothing" : progress.reached.back());
    EXPECT_EQ(linesWith(h.logs, "refused a decoding thread"), 1);
    const auto calls = jvmtest::calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SaveImageAndroidJNI true"), calls.end());
}

} // namespace
} // namespace robust
