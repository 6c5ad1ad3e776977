// SPDX-License-Identifier: MIT
#include "core/FrameDifference.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace FrameDifference {
namespace {

// Squares of a block's differences fit 32-bit sums: 16384 x 255^2 < 2^32. The inner loop keeps
// to plain integer arithmetic so that the compiler vectorises it.
constexpr std::size_t kBlock = 16384;

// Adds one run of pixels, from..to, to the 64-bit totals in `s`. Measure keeps each run to kBlock
// pixels so that the 32-bit sums below cannot overflow.
void MeasureBlock(const Planes& a, const Planes& b, std::size_t from, std::size_t to, Stats& s)
{
    std::uint32_t sum0 = 0, sum1 = 0, sum2 = 0, differing = 0;
    unsigned largest = 0;
    const std::uint8_t *a0 = a[0], *a1 = a[1], *a2 = a[2];
    const std::uint8_t *b0 = b[0], *b1 = b[1], *b2 = b[2];
    for (std::size_t i = from; i < to; ++i) {
        const unsigned d0 = static_cast<unsigned>(std::abs(a0[i] - b0[i]));
        const unsigned d1 = static_cast<unsigned>(std::abs(a1[i] - b1[i]));
        const unsigned d2 = static_cast<unsigned>(std::abs(a2[i] - b2[i]));
        sum0 += d0 * d0;
        sum1 += d1 * d1;
        sum2 += d2 * d2;
        // The pixel's largest channel difference feeds both figures: the frame's largest
        // difference, and the count of pixels where any channel differs.
        const unsigned most = std::max(d0, std::max(d1, d2));
        largest = std::max(largest, most);
        differing += most != 0 ? 1u : 0u;
    }
    // A block's sums are added to the 64-bit totals once, after its loop.
    s.squaredError[0] += sum0;
    s.squaredError[1] += sum1;
    s.squaredError[2] += sum2;
    s.differingPixels += differing;
    s.maxDifference = std::max(s.maxDifference, static_cast<int>(largest));
}

} // namespace

double Stats::Mse(int c) const
{
    // A frame of no pixels gives MSE 0, which Psnr turns into +infinity, as for identical frames.
    return pixels == 0 ? 0 : static_cast<double>(squaredError[c]) / static_cast<double>(pixels);
}

double Stats::Mse() const
{
    return (Mse(0) + Mse(1) + Mse(2)) / 3;
}

double Psnr(double mse)
{
    // For example, mse 1 gives 10 log10(65025), about 48.13 dB.
    return mse <= 0 ? std::numeric_limits<double>::infinity()
                    : 10 * std::log10(kPeak * kPeak / mse);
}

Stats Measure(const Planes& a, const Planes& b, std::size_t pixels)
{
    Stats s;
    s.pixels = static_cast<std::int64_t>(pixels);
    // Runs of kBlock pixels; the last may be shorter. For 40000 pixels: 0..16384, 16384..32768,
    // 32768..40000.
    for (std::size_t from = 0; from < pixels; from += kBlock) {
        MeasureBlock(a, b, from, std::min(pixels, from + kBlock), s);
    }
    return s;
}

void Render(const Planes& a, const Planes& b, const MutablePlanes& out, std::size_t pixels,
            int gainLog2)
{
    // An out-of-range gain is pulled back to the nearest allowed power of two.
    gainLog2 = std::clamp(gainLog2, kMinGainLog2, kMaxGainLog2);
    std::array<std::uint8_t, 256> scaled{};
    // One table lookup per byte replaces a multiply and a round. With gainLog2 -1, d 3 gives 1.5,
    // which rounds to 2. With gainLog2 8, d 1 gives 256, capped at 255. With gainLog2 0, every d
    // maps to itself.
    for (int d = 0; d < 256; ++d) {
        const double value = std::ldexp(d, gainLog2);
        scaled[d] = static_cast<std::uint8_t>(std::min(255.0, std::floor(value + 0.5)));
    }
    for (int c = 0; c < 3; ++c) {
        const std::uint8_t* pa = a[c];
        const std::uint8_t* pb = b[c];
        std::uint8_t* po = out[c];
        for (std::size_t i = 0; i < pixels; ++i) {
            // Both bytes are promoted to int before subtracting, so the absolute difference lies
            // in 0..255 and always indexes the table.
            po[i] = scaled[static_cast<unsigned>(std::abs(pa[i] - pb[i]))];
        }
    }
}

} // namespace FrameDifference
