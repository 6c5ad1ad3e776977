// SPDX-License-Identifier: MIT
// What one fast scaling call hands to the per-instruction-set kernels: plain pointers and sizes
// only. The kernels are compiled once per instruction set, so this header must stay free of
// anything (std containers, templates with out-of-line code) that could drag code built for one
// instruction set into another.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Scaler::Fast {

// One axis of the area filter, in units where an output pixel is `total` long and the weights
// of every output pixel (the lengths it overlaps with each source pixel) sum to `total`.
struct AxisView
{
    const std::int32_t* first;    // first covered source index, per output index
    const std::int32_t* count;    // covered source indices, per output index
    const std::uint32_t* weights; // `taps` per output index, zero padded past `count`
    std::int32_t taps;            // the largest count
    std::int32_t enlarge;         // n when every source pixel becomes exactly n outputs, else 0
};

// Round-half-up division of the sums by their total weight, exact for every sum the filter can
// produce; n is a sum plus half the total. 16-bit lanes: the high half of n * mul, >> shift.
// 32-bit lanes, by method:
//   Narrow:  ((n >> preShift) * mul) >> shift, all in 32 bits;
//   Float:   (n >> preShift) * reciprocalFloat, truncated;
//   Double:  n * reciprocal, truncated (n < 2^31);
//   MulHigh: the high half of the 64-bit n * mul, at most one too small, then corrected.
// preShift takes out the total's power of two first: floor(floor(n / 2^k) / m) = floor(n / 2^k m).
struct Divider
{
    enum class Method { Narrow, Float, Double, MulHigh };
    std::uint32_t denom = 0;
    std::uint32_t half = 0;
    std::uint32_t mul = 0;
    std::uint32_t shift = 0;
    std::uint32_t preShift = 0;
    Method method = Method::Narrow;
    float reciprocalFloat = 0;
    double reciprocal = 0;
};

struct Job
{
    const std::uint8_t* red;
    const std::uint8_t* green;
    const std::uint8_t* blue;
    std::int32_t srcWidth, srcHeight;
    std::uint32_t* frame; // the frame's top-left pixel inside the target
    std::ptrdiff_t stride;
    std::int32_t width, height; // the frame's size inside the target
    AxisView xs, ys;
    const std::uint8_t* sameRowAsAbove; // per output row: its vertical weights equal the row above
    bool sixteenBit;                    // every sum fits 16 bits: the rows have 16-bit lanes
    Divider divider;                    // for the rows' lane width
    std::uint32_t alphaSum;             // 255 x the vertical total: the fourth lane of sourceRow
    // The horizontal pass takes output pixels in groups of 2 (32-bit lanes) or 4 (16-bit lanes):
    // per output, rounded up to whole groups, its first source lane (4 x first) ...
    const std::int32_t* groupFirst;
    // ... and per group and tap, each output's weight four times, in the rows' lane width.
    const void* groupWeights;
    void* sourceRow; // (srcWidth + xs.taps) x 4 lanes: one source row, B G R A interleaved
    void* outputRow; // (width rounded up to a group) x 4 lanes
};

// Scales job.red/green/blue into job.frame. One definition per instruction set.
void ScalePortable(const Job& job);
void ScaleAvx2(const Job& job);

} // namespace Scaler::Fast
