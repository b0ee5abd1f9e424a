#include "engine/frame_pacer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kInterval = 1000.0 / 60.0;

// Refreshes of a display at `hz` for `seconds`, each moved by up to `jitterMs`
// either way (a fixed pseudo-random pattern); the times that drew a frame.
std::vector<double> drawn(double hz, double seconds, double jitterMs) {
    eng::FramePacer pacer;
    std::vector<double> out;
    const double period = 1000.0 / hz;
    unsigned seed = 12345;
    for (int i = 0; i * period < seconds * 1000.0; ++i) {
        seed = seed * 1103515245u + 12345u;
        const double jitter = jitterMs * (static_cast<double>((seed >> 8) % 2001) / 1000.0 - 1.0);
        const double t = 1000.0 + i * period + jitter;
        if (pacer.due(t, kInterval)) {
            out.push_back(t);
        }
    }
    return out;
}

TEST(FramePacer, FastDisplaysDrawAtMostSixtyFramesASecond) {
    struct Case {
        double hz, jitterMs;
        int atLeast; // frames over 10 s
    };
    for (const Case c : {Case{90, 0, 595}, Case{120, 0, 595}, Case{120, 1.5, 595}, Case{144, 0, 550},
                         Case{144, 1.0, 550}, Case{240, 0, 595}, Case{240, 1.0, 590}}) {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz, jitter " << c.jitterMs << " ms");
        const auto frames = drawn(c.hz, 10.0, c.jitterMs);
        EXPECT_LE(frames.size(), 601u);
        EXPECT_GE(frames.size(), static_cast<std::size_t>(c.atLeast));
        // Any second of it: never more than 61 frames.
        for (std::size_t i = 0; i + 61 < frames.size(); ++i) {
            EXPECT_GT(frames[i + 61] - frames[i], 1000.0) << "from frame " << i;
        }
    }
}

TEST(FramePacer, SlowerDisplaysDrawEveryRefreshEvenWithJitter) {
    struct Case {
        double hz, jitterMs;
    };
    for (const Case c : {Case{60, 0}, Case{60, 2.0}, Case{59.9, 1.0}, Case{50, 1.0}, Case{30, 3.0}}) {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz, jitter " << c.jitterMs << " ms");
        const auto frames = drawn(c.hz, 10.0, c.jitterMs);
        EXPECT_EQ(frames.size(), static_cast<std::size_t>(std::ceil(10.0 * c.hz)));
    }
}

TEST(FramePacer, AStallOwesNoFramesAndALateRefreshDoesNotSkipTheNext) {
    eng::FramePacer pacer;
    EXPECT_TRUE(pacer.due(0.0, kInterval));
    EXPECT_TRUE(pacer.due(16.7, kInterval));
    // Half a second lost (a long frame): the next refresh draws, and those
    // after it at 120 Hz are paced again, not drawn back to back.
    EXPECT_TRUE(pacer.due(520.0, kInterval));
    EXPECT_FALSE(pacer.due(528.3, kInterval));
    EXPECT_TRUE(pacer.due(536.7, kInterval));
    EXPECT_FALSE(pacer.due(545.0, kInterval));
    // At 60 Hz a refresh served 6 ms late leaves the next one on time.
    EXPECT_TRUE(pacer.due(559.3, kInterval));
    EXPECT_TRUE(pacer.due(570.0, kInterval));
}

TEST(FramePacer, RestartDrawsTheNextRefresh) {
    eng::FramePacer pacer;
    EXPECT_TRUE(pacer.due(0.0, kInterval));
    EXPECT_FALSE(pacer.due(8.3, kInterval));
    pacer.restart(); // the tab was hidden and is shown again
    EXPECT_TRUE(pacer.due(9.0, kInterval));
    EXPECT_FALSE(pacer.due(17.3, kInterval));
}

} // namespace
