// SPDX-License-Identifier: MIT
// The structural similarity (SSIM) of two frames of the same size, per channel and overall, as
// FFmpeg's ssim filter measures it: unweighted 8 x 8 windows placed every 4 pixels, so that a
// figure here and one from `ffmpeg -lavfi ssim` can be read side by side.
#pragma once

#include "core/FrameDifference.h"

#include <array>
#include <cstdint>

namespace FrameSsim {

// The smallest frame side with a window in it.
constexpr std::int32_t kWindow = 8;

struct Ssim
{
    // Red, green, blue: 1 for identical planes, lower the more they differ; NaN for a frame
    // narrower or lower than one window, which has none to measure.
    std::array<double, 3> channel{};
    // The mean of the three: the planes are all of one size.
    double overall = 0;

    bool Measured() const { return overall == overall; }
};

// Compares A and B, three planes of width x height bytes each.
Ssim Measure(const FrameDifference::Planes& a, const FrameDifference::Planes& b, std::int32_t width,
             std::int32_t height);

// The SSIM of one plane.
double PlaneSsim(const std::uint8_t* a, const std::uint8_t* b, std::int32_t width,
                 std::int32_t height);

// SSIM on a decibel scale, -10 log10(1 - ssim), as FFmpeg prints it beside the plain figure;
// +infinity for 1.
double Db(double ssim);

} // namespace FrameSsim
