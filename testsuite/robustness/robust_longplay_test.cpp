// Long play: a thousand scene changes (restarts, Back, home, picks) and ten
// thousand wardrobe taps. Once the sparkles are over the live nodes,
// particle systems and textures are what they were after the first round,
// and resident memory stays flat.
#include "robustness/robust_kit.hpp"
#include "support/game_session.hpp"
#include "support/jvm_support.hpp"

#include <cstdio>
#include <functional>

namespace robust {
namespace {

constexpr int kSceneChanges = 1000;
constexpr int kWardrobeTaps = 10000;
// Growth of resident memory allowed over the whole run: allocator slack and
// the renderer's buffers, far below what one leaked studio per visit makes.
constexpr long kFlatKb = 8 * 1024;

class LongPlay : public gametest::GameSession {
protected:
    // Goes to another scene by a touch or Back and counts the change.
    template <class To>
    To* change(const std::function<void()>& how) {
        how();
        p.settle();
        ++changes;
        To* to = layerOf<To>(h.engine());
        EXPECT_NE(to, nullptr) << "scene change " << changes << " did not land";
        return to;
    }

    // `count` taps across both pages of the panel, paging as a player would.
    void dress(DressUpScene* s, int count) {
        for (int i = 0; i < count; ++i) {
            const int slot = (tapsDone + i) % 10;
            if (slot >= 5 && s->panelPage == 1) {
                p.tap(s->downButton);
            } else if (slot < 5 && s->panelPage == 2) {
                p.tap(s->upButton);
            }
            p.tap(slot < 5 ? page1(*s)[slot] : page2(*s)[slot - 5]);
        }
        tapsDone += count;
    }

    // Title to studio and round again: play, pick, restart, then Back and the
    // carousel's back button, or home. Returns false when a change failed.
    bool round(int tapsPerVisit, bool throughHome) {
        auto* title = layerOf<HelloWorld>(h.engine());
        if (title == nullptr) {
            return false;
        }
        auto* carousel = change<SelectCharacter>([&] { p.tap(title->playButton); });
        if (carousel == nullptr) {
            return false;
        }
        auto* studio = change<DressUpScene>([&] { p.tap(carousel->character1Sprite); });
        if (studio == nullptr) {
            return false;
        }
        dress(studio, tapsPerVisit);
        studio = change<DressUpScene>([&] { p.tap(studio->restartItem); });
        if (studio == nullptr) {
            return false;
        }
        dress(studio, tapsPerVisit);
        if (throughHome) {
            return change<HelloWorld>([&] { p.tap(studio->homeItem); }) != nullptr;
        }
        carousel = change<SelectCharacter>([&] { p.back(); });
        return carousel != nullptr && change<HelloWorld>([&] { p.tap(carousel->backButton); }) != nullptr;
    }

    // After the sparkles, with the cache holding only what is on screen.
    Live settled() {
        p.waitForEffects();
        h->textures().purgeUnused();
        return live();
    }

    testkit::HeadlessEngine h;
    Player p{h, 600};
    int changes = 0;
    int tapsDone = 0;
};

TEST_F(LongPlay, AThousandSceneChangesAndTenThousandTapsLeaveNothingBehind) {
    GameApp app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    p.frames(2);

    // Two rounds first, so every picture, sound and description has been
    // used once and the allocator has met the game's working set.
    ASSERT_TRUE(round(25, false));
    ASSERT_TRUE(round(25, true));
    const Live before = settled();
    const long rssBefore = residentKb();
    const int changesBefore = changes;
    const int tapsBefore = tapsDone;

    // Rounds alternate nine scene changes and fifty taps a pair: a hundred
    // and eleven pairs, then single rounds up to the thousandth change.
    for (bool home = false; changes - changesBefore < kSceneChanges; home = !home) {
        const int left = kWardrobeTaps - (tapsDone - tapsBefore);
        const int roundsLeft = std::max(1, (kSceneChanges - (changes - changesBefore)) * 2 / 9);
        ASSERT_TRUE(round(std::max(0, left / (2 * roundsLeft)), home)) << "after " << changes << " changes";
        if (changes % 90 == 0) {
            jvmtest::reset(); // RecordingHost's own list of calls
            h.clearRecords();
        }
    }
    if (tapsDone - tapsBefore < kWardrobeTaps) {
        auto* carousel = change<SelectCharacter>([&] { p.tap(layerOf<HelloWorld>(h.engine())->playButton); });
        ASSERT_NE(carousel, nullptr);
        auto* studio = change<DressUpScene>([&] { p.tap(carousel->character1Sprite); });
        ASSERT_NE(studio, nullptr);
        dress(studio, kWardrobeTaps - (tapsDone - tapsBefore));
        ASSERT_NE(change<HelloWorld>([&] { p.tap(studio->homeItem); }), nullptr);
    }
    const Live after = settled();
    const long rssAfter = residentKb();

    std::printf("long play: %d scene changes, %d wardrobe taps, %llu frames; live before %zu nodes %zu textures, "
                "after %zu nodes %zu textures; VmRSS %ld kB before, %ld kB after\n",
                changes - changesBefore, tapsDone - tapsBefore, h->frameCount(), before.nodes, before.textures,
                after.nodes, after.textures, rssBefore, rssAfter);
    RecordProperty("rss_before_kb", static_cast<int>(rssBefore));
    RecordProperty("rss_after_kb", static_cast<int>(rssAfter));
    EXPECT_GE(changes - changesBefore, kSceneChanges);
    EXPECT_GE(tapsDone - tapsBefore, kWardrobeTaps);
    EXPECT_EQ(after, before);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer holds freed memory back in quarantine, so resident
    // memory grows by design there; the counts above still hold.
    std::printf("long play: resident memory not judged under AddressSanitizer\n");
#else
    EXPECT_LT(rssAfter - rssBefore, kFlatKb)
        << "resident memory grew from " << rssBefore << " kB to " << rssAfter << " kB";
#endif
}

} // namespace
} // namespace robust
