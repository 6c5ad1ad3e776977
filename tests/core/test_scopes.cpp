// SPDX-License-Identifier: MIT
// The scopes' numbers against hand-counted fixtures: histogram counts and each channel's minimum,
// mean and maximum over the whole frame, a part of it and a part reaching outside it; a frame
// without planes; the grid a large area is counted on, while its minimum and maximum still see
// every pixel; and the waveform's bands.
#include "core/Scopes.h"

#include <gtest/gtest.h>
#include <numeric>

namespace {

// 4 x 3 pixels in rows 5 bytes apart; the fifth byte of every row (200) is not the frame's.
constexpr std::int32_t kW = 4, kH = 3, kStride = 5;
// clang-format off
constexpr std::array<std::uint8_t, kStride * kH> kRed{
    0, 10, 20, 255, 200,
    0,  0, 30,  40, 200,
    5,  5,  5,   5, 200};
constexpr std::array<std::uint8_t, kStride * kH> kGreen{
    7, 7, 7, 7, 200,
    7, 7, 7, 7, 200,
    7, 7, 7, 7, 200};
constexpr std::array<std::uint8_t, kStride * kH> kBlue{
    1,  2,  3,  4, 200,
    5,  6,  7,  8, 200,
    9, 10, 11, 12, 200};
// clang-format on

Scaler::Frame Fixture()
{
    return {kRed.data(), kGreen.data(), kBlue.data(), kW, kH, kStride};
}

struct HistogramCase
{
    const char* name;
    Scaler::Rect area;
    std::array<Scopes::ChannelStats, 3> stats;
    std::vector<std::pair<int, std::uint32_t>> redCounts; // every non-zero count of red
};

TEST(Histogram, CountsAndStatsOfTheAreaAsCountedByHand)
{
    const std::vector<HistogramCase> cases{
        {"whole frame",
         {0, 0, kW, kH},
         {{{0, 255, 375.0 / 12}, {7, 7, 7.0}, {1, 12, 6.5}}},
         {{0, 3}, {5, 4}, {10, 1}, {20, 1}, {30, 1}, {40, 1}, {255, 1}}},
        {"middle two by two",
         {1, 1, 2, 2},
         {{{0, 30, 10.0}, {7, 7, 7.0}, {6, 11, 8.5}}},
         {{0, 1}, {5, 2}, {30, 1}}},
        {"reaching past the top and the right",
         {2, -1, 5, 2},
         {{{20, 255, 137.5}, {7, 7, 7.0}, {3, 4, 3.5}}},
         {{20, 1}, {255, 1}}},
    };
    for (const HistogramCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Scopes::Histogram histogram = Scopes::MakeHistogram(Fixture(), c.area);
        EXPECT_EQ(histogram.stats, c.stats);
        EXPECT_EQ(histogram.step, 1);
        std::array<std::uint32_t, Scopes::kLevels> red{};
        for (const auto& [value, count] : c.redCounts) {
            red[value] = count;
        }
        EXPECT_EQ(histogram.counts[0], red);
        const std::uint32_t pixels = std::accumulate(red.begin(), red.end(), std::uint32_t{0});
        EXPECT_EQ(histogram.samples, pixels);
        EXPECT_EQ(histogram.counts[1][7], pixels);
        EXPECT_EQ(std::accumulate(histogram.counts[2].begin(), histogram.counts[2].end(), 0u),
                  pixels);
    }
}

TEST(Histogram, AFrameWithoutPlanesIsBlackAndAnAreaOutsideCountsNothing)
{
    const Scaler::Frame black{nullptr, nullptr, nullptr, kW, kH, kW};
    const Scopes::Histogram histogram = Scopes::MakeHistogram(black, {0, 0, kW, kH});
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(histogram.counts[c][0], 12u);
        EXPECT_EQ(histogram.stats[c], (Scopes::ChannelStats{0, 0, 0.0}));
    }
    for (const Scaler::Rect outside :
         {Scaler::Rect{kW, 0, 2, 2}, Scaler::Rect{0, -3, 4, 3}, Scaler::Rect{0, 0, 0, 3}}) {
        EXPECT_EQ(Scopes::MakeHistogram(Fixture(), outside).samples, 0u);
        EXPECT_EQ(Scopes::MakeWaveform(Fixture(), outside, 4).columns, 0);
    }
}

// 1000 x 600 is counted on every third column and row (334 x 200 pixels); two pixels off that
// grid still give the minimum and maximum.
TEST(Histogram, ALargeAreaIsCountedOnAGridWhileItsExtremesSeeEveryPixel)
{
    constexpr std::int32_t w = 1000, h = 600;
    EXPECT_EQ(Scopes::SampleStep(w, h), 3);
    EXPECT_EQ(Scopes::SampleStep(362, 362), 1); // 131044 pixels: all of them
    EXPECT_EQ(Scopes::SampleStep(363, 362), 2);
    std::vector<std::uint8_t> plane(static_cast<std::size_t>(w) * h, 100);
    plane[1 * w + 1] = 0;
    plane[2 * w + 2] = 255;
    const Scopes::Histogram histogram =
        Scopes::MakeHistogram({plane.data(), plane.data(), plane.data(), w, h, w}, {0, 0, w, h});
    EXPECT_EQ(histogram.step, 3);
    EXPECT_EQ(histogram.samples, 334u * 200u);
    EXPECT_EQ(histogram.counts[0][100], 334u * 200u);
    EXPECT_EQ(histogram.stats[0].min, 0);
    EXPECT_EQ(histogram.stats[0].max, 255);
    EXPECT_DOUBLE_EQ(histogram.stats[0].mean, (100.0 * (w * h - 2) + 255) / (w * h));
}

TEST(Waveform, EachBandCountsTheValuesOfItsColumns)
{
    // Two bands: columns 0-1 and 2-3.
    const Scopes::Waveform two = Scopes::MakeWaveform(Fixture(), {0, 0, kW, kH}, 2);
    ASSERT_EQ(two.columns, 2);
    const std::vector<std::tuple<int, int, int, std::uint32_t>> expected{
        // channel, value, band, count
        {0, 0, 0, 3},   {0, 10, 0, 1}, {0, 5, 0, 2},  {0, 5, 1, 2}, {0, 20, 1, 1},
        {0, 255, 1, 1}, {1, 7, 0, 6},  {1, 7, 1, 6},  {2, 3, 1, 1}, {2, 1, 0, 1},
        {2, 12, 1, 1},  {2, 12, 0, 0}, {0, 255, 0, 0}};
    for (const auto& [channel, value, band, count] : expected) {
        EXPECT_EQ(two.At(channel, value, band), count)
            << "channel " << channel << " value " << value << " band " << band;
    }
    for (int band = 0; band < 2; ++band) {
        std::uint32_t pixels = 0;
        for (int value = 0; value < Scopes::kLevels; ++value) {
            pixels += two.At(2, value, band);
        }
        EXPECT_EQ(pixels, 6u);
    }
    // Three bands over four columns: 0-1, 2, 3; and a part of the frame starts its own band 0.
    const Scopes::Waveform three = Scopes::MakeWaveform(Fixture(), {0, 0, kW, kH}, 3);
    EXPECT_EQ(three.At(2, 2, 0), 1u);
    EXPECT_EQ(three.At(2, 3, 1), 1u);
    EXPECT_EQ(three.At(2, 4, 2), 1u);
    const Scopes::Waveform part = Scopes::MakeWaveform(Fixture(), {2, 1, 2, 2}, 2);
    EXPECT_EQ(part.At(2, 7, 0), 1u);
    EXPECT_EQ(part.At(2, 11, 0), 1u);
    EXPECT_EQ(part.At(2, 12, 1), 1u);
    EXPECT_EQ(part.At(0, 40, 1), 1u);
}

} // namespace
