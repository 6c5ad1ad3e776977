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
// produce. Narrow: ((n + half) * mul) >> shift in 32 bits. Wide: a 32x32 -> 64-bit high product
// that is at most one too small, then one correction step.
struct Divider
{
    std::uint32_t denom;
    std::uint32_t half;
    std::uint32_t mul;
    std::uint32_t shift;
    bool wide;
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
    Divider divider;
    const std::uint32_t* pairWeights; // xs.weights for output pairs, each broadcast to 4 lanes
    std::uint32_t alphaSum;           // 255 x the vertical total: the fourth lane of sourceRow
    std::uint32_t* sourceRow; // (srcWidth + xs.taps) x 4 sums: one source row, B G R A interleaved
    std::uint32_t* outputRow; // (width rounded up to even) x 4 sums
};

// Scales job.red/green/blue into job.frame. One definition per instruction set.
void ScalePortable(const Job& job);
void ScaleAvx2(const Job& job);

} // namespace Scaler::Fast
