// SPDX-License-Identifier: MIT
// The row steps of the SIMD conversion of raw frames, compiled once per instruction set: samples
// read onto the 14-bit scale, the chroma filter across a line and down the lines, the matrix,
// packed RGB split into planes. Each gives the plain reference's integers for the same inputs.
#pragma once

#include "render/ChromaTaps.h"
#include "render/YuvToRgb.h"

#include <array>
#include <cstdint>

namespace RawVideo {

// Rows read by downAndMatrix are read in whole vectors: this many int32 samples more than the
// row's width must be readable (the widest vector, SVE's 2048 bits).
constexpr std::int32_t kRowPadding = 64;

// The filtered chroma lines that make one full-size row, with their weights (none: no chroma).
struct ChromaRows
{
    int count = 0;
    std::array<const std::int32_t*, kMaxTaps> row{};
    std::array<std::int32_t, kMaxTaps> weight{};
};

struct RowKernels
{
    // n 8-bit samples, byte `index` of each group of `stride` (1, 2 or 4) bytes from `groups`.
    void (*widen8)(const std::uint8_t* groups, int stride, int index, std::int32_t n,
                   std::int32_t* out);
    // n little-endian samples of `depth` (9 to 16) bits; false when one is past that depth, as
    // only a damaged file has them (the filter across must then sum in 64 bits).
    bool (*widen16)(const std::uint8_t* samples, int depth, std::int32_t n, std::int32_t* out);
    // The filter across a chroma line over the stretch where its taps repeat (period 2 or 4);
    // `out` is the full-size line. Samples within their depth only.
    void (*across)(const std::int32_t* chroma, const RepeatingTaps& taps, std::int32_t* out);
    // The same over the stretch of any line where its taps are consecutive.
    void (*acrossGathered)(const std::int32_t* chroma, const GatheredTaps& taps, std::int32_t* out);
    // The filter across an unsubsampled line: each sample cut to kTapCeiling.
    void (*limit)(const std::int32_t* chroma, std::int32_t n, std::int32_t* out);
    // The filter down the lines for Cb and Cr and the matrix, n pixels of one row.
    void (*downAndMatrix)(const MatrixCoefficients& m, const std::int32_t* y, const ChromaRows& u,
                          const ChromaRows& v, std::int32_t n, const RgbRow& out);
    // n pixels of three bytes each to three planes, the pixel's bytes in order.
    void (*unpack3)(const std::uint8_t* pixels, std::int32_t n, const RgbRow& out);
};

// The steps for `target`, one of Scaler::Fast::CompiledTargets(); 0: the best of this CPU.
const RowKernels& RowKernelsFor(std::int64_t target);

// The whole conversion through these steps (render/YuvToRgbFast.cpp).
void ToRgbWith(const RowKernels& kernels, const SampleFormat& format, const Colour& colour,
               std::int32_t width, std::int32_t height, std::span<const std::uint8_t> frame,
               const RgbPlanes& planes);

} // namespace RawVideo
