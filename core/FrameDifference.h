// SPDX-License-Identifier: MIT
// How two frames of the same size differ: the figures `qnm-convert --compare` prints and the
// viewer's comparison shows (PSNR per channel and overall, largest difference, differing pixels),
// and the difference picture |A - B| x gain. A frame is three planes, red, green and blue, of the
// same number of bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace FrameDifference {

// The three planes of one frame, red, green then blue.
using Planes = std::array<const std::uint8_t*, 3>;
using MutablePlanes = std::array<std::uint8_t*, 3>;

// The peak value PSNR is measured against: 8-bit channels.
constexpr double kPeak = 255;

struct Stats
{
    // Sum of (A - B)^2 over the pixels, per channel.
    std::array<std::uint64_t, 3> squaredError{};
    // The largest |A - B| of any channel of any pixel.
    int maxDifference = 0;
    // Pixels where at least one channel differs.
    std::int64_t differingPixels = 0;
    std::int64_t pixels = 0;

    bool Identical() const { return differingPixels == 0; }
    // Mean squared error of channel c, and over the three channels together.
    double Mse(int c) const;
    double Mse() const;
};

// 10 log10(255^2 / mse); +infinity when mse is 0 (identical).
double Psnr(double mse);

// Compares A and B, `pixels` bytes per plane.
Stats Measure(const Planes& a, const Planes& b, std::size_t pixels);

// The difference gain: a power of two, kMinGainLog2 to kMaxGainLog2.
constexpr int kMinGainLog2 = -4;
constexpr int kMaxGainLog2 = 8;

// Writes min(255, |A - B| x 2^gainLog2) per channel into `out` (rounded to nearest when the gain
// is below 1), so that gain 1 gives exactly |A - B|.
void Render(const Planes& a, const Planes& b, const MutablePlanes& out, std::size_t pixels,
            int gainLog2);

} // namespace FrameDifference
