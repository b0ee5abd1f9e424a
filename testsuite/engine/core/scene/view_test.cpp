#include "engine/view.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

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
    EXPECT_FLOAT_EQ(view->scaleX(), c.scale);
    EXPECT_FLOAT_EQ(view->scaleY(), c.scale);
    EXPECT_EQ(view->visibleOrigin(), eng::Vec2(0, 0));
}

INSTANTIATE_TEST_SUITE_P(Frames, FixedHeightFit,
                         ::testing::Values(FitCase{1080, 1920, 576, 1024, 1.875f}, // 9:16 phone
                                           FitCase{768, 1024, 768, 1024, 1.f},     // 3:4 tablet
                                           FitCase{1536, 2048, 768, 1024, 2.f}, FitCase{1000, 1024, 1000, 1024, 1.f},
                                           FitCase{1023, 2048, 512, 1024, 2.f},   // 511.5 rounds up
                                           // A 3:4 frame rounded to device pixels (412 x 549 CSS
                                           // pixels at 2.625 and at 2) is still the design's width.
                                           FitCase{1081, 1441, 768, 1024, 1441.f / 1024.f},
                                           FitCase{824, 1098, 768, 1024, 1098.f / 1024.f},
                                           FitCase{770, 1024, 770, 1024, 1.f})); // a whole point wider is wider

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
    EXPECT_FLOAT_EQ(back.y, 1920 - 375);
}

TEST(ViewConversion, HeadlessWithoutSizeIsRefused) {
    EXPECT_EQ(eng::View::createHeadless(0, 100), nullptr);
    EXPECT_EQ(eng::View::createHeadless(100, -1), nullptr);
}

} // namespace

// A window keeps the frame it opened with. Any other shape scales the whole
// frame uniformly into it, centred with black bars, and pointer positions
// are mapped back onto the frame.
TEST(WindowedView, NewWindowShapesFitTheWholeFrameWithBars) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy"); // a window with no display
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    auto view = eng::View::createWindowed("fit", 300, 400);
    ASSERT_TRUE(view);
    view->setDesignResolution(768, 1024, eng::FitPolicy::FixedHeight);
    const float designScale = view->scaleY();
    struct Case {
        const char* name;
        int windowW, windowH;
        eng::Rect frame;      // where the frame lands in the window
        SDL_Point bar;        // a window pixel outside the frame (-1: none)
        SDL_Point inside;     // a window pixel inside it
        eng::Vec2 framePoint; // `inside` on the frame
    };
    const Case cases[] = {
        {"wide", 900, 400, {300, 0, 300, 400}, {100, 200}, {450, 100}, {150, 100}},
        {"tall", 300, 1000, {0, 300, 300, 400}, {150, 100}, {150, 500}, {150, 200}},
        {"twice", 600, 800, {0, 0, 600, 800}, {-1, -1}, {300, 600}, {150, 300}},
        {"back", 300, 400, {0, 0, 300, 400}, {-1, -1}, {30, 40}, {30, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_SetWindowSize(view->window(), c.windowW, c.windowH);
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        EXPECT_EQ(view->frameSize(), eng::Size(300, 400)) << "the frame changed with the window";
        EXPECT_FLOAT_EQ(view->scaleY(), designScale) << "the design mapping changed with the window";
        const eng::Rect at = view->frameInWindow();
        EXPECT_FLOAT_EQ(at.origin.x, c.frame.origin.x);
        EXPECT_FLOAT_EQ(at.origin.y, c.frame.origin.y);
        EXPECT_FLOAT_EQ(at.size.width, c.frame.size.width);
        EXPECT_FLOAT_EQ(at.size.height, c.frame.size.height);

        // Draw the frame all red over a black clear, as the engine does.
        SDL_Renderer* r = view->renderer();
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        SDL_SetRenderDrawColor(r, 255, 0, 0, 255);
        const SDL_Rect whole{0, 0, 300, 400};
        SDL_RenderFillRect(r, &whole);
        // Window pixels, read without the frame's scaling.
        SDL_RenderSetLogicalSize(r, 0, 0);
        SDL_RenderSetScale(r, 1.f, 1.f);
        SDL_RenderSetViewport(r, nullptr);
        auto pixel = [&](SDL_Point p) {
            Uint32 v = 0;
            const SDL_Rect one{p.x, p.y, 1, 1};
            EXPECT_EQ(SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_RGB888, &v, 4), 0) << SDL_GetError();
            return v & 0xffffff;
        };
        EXPECT_EQ(pixel(c.inside), 0xff0000u);
        if (c.bar.x >= 0) {
            EXPECT_EQ(pixel(c.bar), 0u) << "the bar beside the frame is not black";
        }
        SDL_RenderSetLogicalSize(r, 300, 400);

        // A click at `inside` reaches the game at its place on the frame.
        SDL_Event click{};
        click.type = SDL_MOUSEBUTTONDOWN;
        click.button.windowID = SDL_GetWindowID(view->window());
        click.button.button = SDL_BUTTON_LEFT;
        click.button.x = c.inside.x;
        click.button.y = c.inside.y;
        ASSERT_EQ(SDL_PushEvent(&click), 1);
        SDL_Event got{};
        ASSERT_EQ(SDL_PollEvent(&got), 1);
        EXPECT_EQ(got.type, SDL_MOUSEBUTTONDOWN);
        EXPECT_FLOAT_EQ(static_cast<float>(got.button.x) * view->pixelRatio(), c.framePoint.x);
        EXPECT_FLOAT_EQ(static_cast<float>(got.button.y) * view->pixelRatio(), c.framePoint.y);
    }
    view.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
