// SPDX-License-Identifier: MIT
// What one fast scaling call hands to the kernels (ScalerKernels.cpp): plain pointers and sizes
// only. The kernels are compiled once per instruction set, so this header stays free of anything
// (std containers, templates with out-of-line code) that could drag code built for one
// instruction set into another.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Scaler::Fast {

// One axis of the area filter in whole-number units: an output pixel is `inUnit` long and a
// source pixel `outUnit`. Output o covers `count[o]` source pixels from `first[o]`; the first and
// the last of them by the lengths firstWeight[o] and lastWeight[o], every one in between fully,
// by outUnit. A single covered pixel has weight inUnit. So the tables are four numbers per output
// pixel, whatever the source's length.
struct AxisView
{
    const std::int32_t* first;
    const std::int32_t* count;
    const std::uint32_t* firstWeight;
    const std::uint32_t* lastWeight;
    std::uint32_t inUnit, outUnit;
    std::int32_t taps;    // the largest count
    std::int32_t enlarge; // n when every source pixel becomes exactly n outputs, else 0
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

// How a frame is scaled:
//   Enlarge: both axes enlarge by whole numbers (identity included): pixels are copied.
//   Narrow:  up to kNarrowTaps source columns per output pixel: per output row, the covered
//            source rows are summed into an interleaved B G R A row, and each output pixel's four
//            lanes are a short weighted sum of that row, then divided. 16- or 32-bit lanes.
//   Wide:    more columns per output pixel (strong reductions, thin frames, sums past 32 bits):
//            per output row, the source rows are summed per channel and each output pixel adds up
//            its span (all equal weights but the two edges) in 64 bits, then an exact division.
enum class Path { Enlarge, Narrow16, Narrow32, Wide };
constexpr std::int32_t kNarrowTaps = 4;

// Source columns summed at a time, and output pixels per step of the narrow path. Together with
// the output width they bound the scratch memory: nothing grows with the source's size.
constexpr std::int32_t kTileColumns = 2048;
constexpr std::int32_t kChunkOutputs = 512;

// Output pixels per vector in the narrow path's horizontal pass, at most (512-bit vectors of
// 16-bit lanes). Chunks are whole groups, and the tables are padded by a group.
constexpr std::int32_t kGroupMax = 8;
static_assert(kChunkOutputs % kGroupMax == 0);

struct Job
{
    const std::uint8_t* red; // the source rectangle's top-left byte in each plane
    const std::uint8_t* green;
    const std::uint8_t* blue;
    std::int32_t srcWidth, srcHeight; // the source rectangle the outputs cover
    std::size_t srcStride;            // bytes from one row of a plane to the next
    std::uint32_t* frame;             // the frame's top-left pixel inside the target
    std::ptrdiff_t stride;
    std::int32_t width, height; // the frame's size inside the target
    AxisView xs, ys;
    Path path;
    bool verticalSixteen; // 255 x the vertical total fits 16 bits: vertical sums in 16-bit lanes
    bool fetchAhead;      // planes too big to stay cached: fetch the next output row's rows early
    Divider divider;      // Narrow paths, for their lane width
    // Narrow paths: per tap (xs.taps of them) and output pixel, the output's weight four times
    // (one per lane), 0 past the output's count, in the lanes' width. Taps are tapStride lanes
    // apart; past the last output the weights are 0 for a whole group.
    const void* tapWeights;
    std::size_t tapStride;
    // Narrow paths: per output pixel, where its first source pixel lies in its chunk's
    // interleaved row (whose lane 0 is the chunk's first source column), in lanes: a table, so
    // the horizontal pass takes one load per output and no arithmetic. Padded by a group.
    const std::int32_t* rowOffsets;
};

// Scratch memory for one thread running one job, in 8-byte words.
inline std::size_t ScratchWords(std::int32_t width)
{
    constexpr std::size_t kPad = 16; // reads past a tile's last column by the unused taps
    const std::size_t tile = kTileColumns + kPad;
    const std::size_t sums = 3 * tile * 4; // three planes of 32-bit vertical sums
    const std::size_t row = 4 * tile * 4;  // one interleaved row of 32-bit lanes
    const std::size_t out = 4 * (kChunkOutputs + kGroupMax) * 4 + 64;
    const std::size_t wide = 3 * static_cast<std::size_t>(width) * 8;
    return (sums + row + out + wide) / 8 + 8;
}

} // namespace Scaler::Fast
