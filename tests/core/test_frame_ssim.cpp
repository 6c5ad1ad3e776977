// SPDX-License-Identifier: MIT
// SSIM of two frames against its definition worked out window by window, on sizes that leave
// partial blocks at the edges. Agreement with FFmpeg's own filter is tested with the converter.
#include "core/FrameSsim.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// One 8 x 8 window's SSIM straight from means, variances and covariance (unbiased), with the
// constants as FFmpeg scales them (C1 x 64 on sums of 64 pixels, C2 x 64 x 63).
double WindowSsim(const Bytes& a, const Bytes& b, int width, int left, int top)
{
    double sumA = 0, sumB = 0;
    for (int y = top; y < top + 8; ++y) {
        for (int x = left; x < left + 8; ++x) {
            sumA += a[y * width + x];
            sumB += b[y * width + x];
        }
    }
    const double meanA = sumA / 64, meanB = sumB / 64;
    double varA = 0, varB = 0, cov = 0;
    for (int y = top; y < top + 8; ++y) {
        for (int x = left; x < left + 8; ++x) {
            const double da = a[y * width + x] - meanA, db = b[y * width + x] - meanB;
            varA += da * da;
            varB += db * db;
            cov += da * db;
        }
    }
    varA /= 63;
    varB /= 63;
    cov /= 63;
    const double c1 = 0.01 * 0.01 * 255 * 255 / 64, c2 = 0.03 * 0.03 * 255 * 255;
    return (2 * meanA * meanB + c1) * (2 * cov + c2) /
           ((meanA * meanA + meanB * meanB + c1) * (varA + varB + c2));
}

// The mean over windows at every 4th pixel that lie wholly in the 4 x 4 blocks of the plane.
double ReferenceSsim(const Bytes& a, const Bytes& b, int width, int height)
{
    double total = 0;
    int windows = 0;
    for (int top = 0; top + 8 <= height / 4 * 4; top += 4) {
        for (int left = 0; left + 8 <= width / 4 * 4; left += 4) {
            total += WindowSsim(a, b, width, left, top);
            ++windows;
        }
    }
    return total / windows;
}

Bytes Noisy(const Bytes& plane, int amplitude, std::mt19937& random)
{
    std::uniform_int_distribution<int> noise(-amplitude, amplitude);
    Bytes out(plane.size());
    for (std::size_t i = 0; i < plane.size(); ++i) {
        out[i] = static_cast<std::uint8_t>(std::clamp(plane[i] + noise(random), 0, 255));
    }
    return out;
}

TEST(FrameSsim, FollowsTheDefinitionWindowByWindow)
{
    struct Case
    {
        int width, height, amplitude;
        int base; // -1: random bytes; else a flat level
    };
    // One window; partial blocks on the right and at the bottom; wide and tall; a dark flat
    // plane where C1 decides; textured planes against heavy noise.
    const Case cases[] = {{8, 8, 20, -1},     {8, 8, 2, 3},    {13, 11, 30, -1}, {67, 45, 10, -1},
                          {64, 9, 60, -1},    {9, 64, 60, -1}, {70, 46, 3, 4},   {203, 31, 5, -1},
                          {1000, 12, 90, -1}, {36, 36, 1, 250}};
    std::mt19937 random(29);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Bytes a(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height));
        for (auto& v : a) {
            v = static_cast<std::uint8_t>(c.base < 0 ? byte(random) : c.base);
        }
        const Bytes b = Noisy(a, c.amplitude, random);
        EXPECT_NEAR(FrameSsim::PlaneSsim(a.data(), b.data(), c.width, c.height),
                    ReferenceSsim(a, b, c.width, c.height), 1e-5);
        // SSIM does not depend on which frame is A.
        EXPECT_NEAR(FrameSsim::PlaneSsim(b.data(), a.data(), c.width, c.height),
                    ReferenceSsim(a, b, c.width, c.height), 1e-5);
    }
}

TEST(FrameSsim, ChannelsAreMeasuredApartAndAveraged)
{
    const int width = 24, height = 16;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes red(width * height), green(width * height), blue(width * height);
    for (Bytes* plane : {&red, &green, &blue}) {
        for (auto& v : *plane) {
            v = static_cast<std::uint8_t>(byte(random));
        }
    }
    const Bytes noisyGreen = Noisy(green, 40, random);
    const FrameSsim::Ssim same =
        FrameSsim::Measure({red.data(), green.data(), blue.data()},
                           {red.data(), green.data(), blue.data()}, width, height);
    EXPECT_EQ(same.channel, (std::array<double, 3>{1, 1, 1}));
    EXPECT_EQ(same.overall, 1);
    EXPECT_TRUE(std::isinf(FrameSsim::Db(same.overall)));

    const FrameSsim::Ssim greenOff =
        FrameSsim::Measure({red.data(), green.data(), blue.data()},
                           {red.data(), noisyGreen.data(), blue.data()}, width, height);
    EXPECT_EQ(greenOff.channel[0], 1);
    EXPECT_EQ(greenOff.channel[2], 1);
    EXPECT_NEAR(greenOff.channel[1], ReferenceSsim(green, noisyGreen, width, height), 1e-5);
    EXPECT_NEAR(greenOff.overall, (2 + greenOff.channel[1]) / 3, 1e-12);
    EXPECT_NEAR(FrameSsim::Db(0.9), 10, 1e-9);
}

TEST(FrameSsim, FramesSmallerThanAWindowAreNotMeasured)
{
    const Bytes plane(8 * 8, 100);
    for (const auto& [width, height] : {std::pair{7, 8}, {8, 7}, {4, 2}, {0, 0}}) {
        const FrameSsim::Ssim s =
            FrameSsim::Measure({plane.data(), plane.data(), plane.data()},
                               {plane.data(), plane.data(), plane.data()}, width, height);
        EXPECT_FALSE(s.Measured()) << width << "x" << height;
    }
    EXPECT_TRUE(FrameSsim::Measure({plane.data(), plane.data(), plane.data()},
                                   {plane.data(), plane.data(), plane.data()}, 8, 8)
                    .Measured());
}

} // namespace
