/*
 * Checks how a headless view fits a 768 x 1024 design to differently shaped frames by height, and
 * how points convert between frame pixels (y down) and design points (y up).
 */
#include "engine/view.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// The expected scale is frameH / 1024 and visibleW is frameW / scale in whole points: 1080 x 1920
// gives 1.875 and 576.
struct FitCase {
    int frameW, frameH;
    float visibleW, visibleH;
    float scale;
};

class FixedHeightFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(FixedHeightFit, VisibleSizeFollowsTheFrameAspect) {
    const FitCase c = GetParam();
    auto view = eng::View::createHeadless(c.frameW, c.frameH);
    ASSERT_TRUE(view);
    view->setDesignResolution(768, 1024, eng::FitPolicy::FixedHeight);
    EXPECT_FLOAT_EQ(view->visibleSize().width, c.visibleW);
    EXPECT_FLOAT_EQ(view->visibleSize().height, c.visibleH);
    // Both axes keep the height's scale even when the width is rounded: 1023 / 512 is just under
    // 2, yet 2 is expected.
    EXPECT_FLOAT_EQ(view->scaleX(), c.scale);
    EXPECT_FLOAT_EQ(view->scaleY(), c.scale);
    EXPECT_EQ(view->visibleOrigin(), eng::Vec2(0, 0));
}

INSTANTIATE_TEST_SUITE_P(Frames, FixedHeightFit,
                         ::testing::Values(FitCase{1080, 1920, 576, 1024, 1.875f}, // 9:16 phone
                                           FitCase{768, 1024, 768, 1024, 1.f},     // 3:4 tablet
                                           FitCase{1536, 2048, 768, 1024, 2.f}, FitCase{1000, 1024, 1000, 1024, 1.f},
                                           FitCase{1023, 2048, 512, 1024, 2.f})); // 511.5 rounds up

TEST(ViewConversion, ViewPixelsToDesignPointsAndBack) {
    auto view = eng::View::createHeadless(1080, 1920);
    view->setDesignResolution(768, 1024, eng::FitPolicy::FixedHeight);
    // Top-left pixel is the top-left design point; y flips.
    EXPECT_EQ(view->convertToGL({0, 0}), eng::Vec2(0, 1024));
    EXPECT_EQ(view->convertToGL({1080, 1920}), eng::Vec2(576, 0));
    const eng::Vec2 centre = view->convertToGL({540, 960});
    EXPECT_FLOAT_EQ(centre.x, 288);
    EXPECT_FLOAT_EQ(centre.y, 512);
    const eng::Vec2 back = view->convertToView({100, 200});
    EXPECT_FLOAT_EQ(back.x, 187.5f);
    // The flip comes before scaling: (1024 - 200) * 1.875 = 1545, which is 1920 - 375.
    EXPECT_FLOAT_EQ(back.y, 1920 - 375);
}

// A zero or negative side gives null, so a caller must check before use.
TEST(ViewConversion, HeadlessWithoutSizeIsRefused) {
    EXPECT_EQ(eng::View::createHeadless(0, 100), nullptr);
    EXPECT_EQ(eng::View::createHeadless(100, -1), nullptr);
}

} // namespace
