// SPDX-License-Identifier: MIT
// The zoom and pan rules: the steps and where they stop, the point under the pointer staying put,
// and the view never leaving the frame (a frame smaller than the picture stays centred).
#include "window/Zoom.h"

#include <gtest/gtest.h>

namespace {

// A 400 x 300 frame in a 317 x 226 picture: fitted at 75 %.
constexpr int kW = 400, kH = 300, kPW = 317, kPH = 226;

int PercentAfter(Zoom& zoom, int ins, int outs)
{
    const Zoom::Point centre{kPW / 2.0, kPH / 2.0};
    for (int i = 0; i < ins; ++i) {
        zoom.StepIn(kW, kH, kPW, kPH, centre);
    }
    for (int i = 0; i < outs; ++i) {
        zoom.StepOut(kW, kH, kPW, kPH, centre);
    }
    return zoom.Fitted() ? -zoom.Percent(kW, kH, kPW, kPH) : zoom.Percent(kW, kH, kPW, kPH);
}

TEST(Zoom, StepsDoubleFromFitUpTo64AndHalveBackToFit)
{
    struct Case
    {
        int ins, outs;
        int percent; // negative: fitted at that scale
    };
    const Case cases[] = {
        {0, 0, -75}, {1, 0, 100}, {2, 0, 200}, {6, 0, 3200}, {9, 0, 6400}, // stops at 64:1
        {2, 1, 100}, {1, 1, -75}, {0, 3, -75},                             // nothing below fit
        {6, 5, 100}, {6, 6, -75},
    };
    for (const auto& c : cases) {
        Zoom zoom;
        EXPECT_EQ(PercentAfter(zoom, c.ins, c.outs), c.percent)
            << c.ins << " in, " << c.outs << " out";
    }
    // A frame much larger than the picture zooms in through the powers of two below 1.
    Zoom big;
    big.StepIn(4000, 3000, kPW, kPH, {0, 0});
    EXPECT_EQ(big.Percent(4000, 3000, kPW, kPH), 13); // 1/8, the first above 7.5 %
    big.StepOut(4000, 3000, kPW, kPH, {0, 0});
    EXPECT_TRUE(big.Fitted());
}

TEST(Zoom, PanStaysInsideTheFrameAndSmallFramesStayCentred)
{
    Zoom zoom;
    zoom.SetWhole(1, kW, kH, kPW, kPH);
    // 1:1: the view is 317 x 226 of 400 x 300, so it can move 83 across and 74 down.
    zoom.PanBy(-1000, -1000, kW, kH, kPW, kPH);
    EXPECT_EQ(zoom.ViewFor(kW, kH, kPW, kPH), (Scaler::View{400, 300, 0, 0}));
    zoom.PanBy(50, 20, kW, kH, kPW, kPH);
    EXPECT_EQ(zoom.ViewFor(kW, kH, kPW, kPH), (Scaler::View{400, 300, 50, 20}));
    zoom.PanBy(1000, 1000, kW, kH, kPW, kPH);
    EXPECT_EQ(zoom.ViewFor(kW, kH, kPW, kPH), (Scaler::View{400, 300, 83, 74}));
    // Going back does not first unwind the pushes past the edge.
    zoom.PanBy(-3, -4, kW, kH, kPW, kPH);
    EXPECT_EQ(zoom.ViewFor(kW, kH, kPW, kPH), (Scaler::View{400, 300, 80, 70}));
    // Narrower than the picture one way only: centred that way, panned the other.
    EXPECT_EQ(zoom.ViewFor(kW, kH, 450, 200), (Scaler::View{400, 300, -25, 70}));
    // A picture that grew past the frame centres it, the odd pixel to the right and bottom.
    EXPECT_EQ(zoom.ViewFor(kW, kH, 501, 311), (Scaler::View{400, 300, -50, -5}));
    // The fitted picture neither pans nor has a view of its own.
    Zoom fitted;
    fitted.PanBy(10, 10, kW, kH, kPW, kPH);
    EXPECT_TRUE(fitted.Fitted());
    EXPECT_EQ(fitted.ViewFor(kW, kH, kPW, kPH), std::nullopt);
    EXPECT_EQ(fitted.ShownView(kW, kH, kPW, kPH), Scaler::FitView(kW, kH, kPW, kPH));
}

TEST(Zoom, ThePointUnderTheAnchorStaysPut)
{
    // From fit to 1:1 around a point of the picture, then to 2:1 and back around another: the
    // frame pixel under each anchor is the same before and after.
    Zoom zoom;
    const auto pixelUnder = [&](Zoom::Point p) {
        const Scaler::View v = zoom.ShownView(kW, kH, kPW, kPH);
        std::int32_t column = -1, row = -1;
        Scaler::SourcePixelAt(v, kW, kH, static_cast<int>(p.x), static_cast<int>(p.y), column, row);
        return std::pair{column, row};
    };
    for (const Zoom::Point anchor : {Zoom::Point{100, 80}, Zoom::Point{250, 40}}) {
        const auto before = pixelUnder(anchor);
        zoom.StepIn(kW, kH, kPW, kPH, anchor);
        const auto after = pixelUnder(anchor);
        EXPECT_NEAR(after.first, before.first, 1) << anchor.x;
        EXPECT_NEAR(after.second, before.second, 1) << anchor.y;
    }
    // From the fitted picture, 1:1 keeps the frame's centre in the picture's centre.
    zoom.Fit();
    zoom.SetWhole(1, kW, kH, kPW, kPH);
    EXPECT_EQ(pixelUnder({kPW / 2.0, kPH / 2.0}), (std::pair{200, 150}));
}

} // namespace
