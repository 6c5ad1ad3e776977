// SPDX-License-Identifier: MIT
// The plain area scaler: every output pixel sums its source area directly, with 64-bit exact
// integer arithmetic. Slow, but obviously right; the fast scaler is checked against it, and it
// takes over for frames too large for the fast scaler's 32-bit sums.
#include "render/Scaler.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Scaler {
namespace {

// Source pixel i spans [i * out, (i + 1) * out) and output pixel o spans [o * in, (o + 1) * in)
// on a common axis, so every overlap is a whole number and the weights of one output sum to `in`.
struct AxisTable
{
    std::vector<std::int32_t> first; // first covered source index, per output index
    std::vector<std::size_t> start;  // offset of that output's weights in `weights`
    std::vector<std::uint64_t> weights;
    std::uint64_t total = 0; // sum of the weights of every output index (= source length)
};

AxisTable BuildAxis(std::int32_t in, std::int32_t out)
{
    AxisTable t;
    t.total = static_cast<std::uint64_t>(in);
    t.first.resize(static_cast<std::size_t>(out));
    t.start.resize(static_cast<std::size_t>(out) + 1);
    const std::int64_t in64 = in, out64 = out;
    for (std::int64_t o = 0; o < out64; ++o) {
        const std::int64_t lo = o * in64, hi = (o + 1) * in64;
        const std::int64_t firstSrc = lo / out64, lastSrc = (hi - 1) / out64;
        t.first[o] = static_cast<std::int32_t>(firstSrc);
        t.start[o] = t.weights.size();
        for (std::int64_t i = firstSrc; i <= lastSrc; ++i) {
            const std::int64_t overlap = std::min((i + 1) * out64, hi) - std::max(i * out64, lo);
            t.weights.push_back(static_cast<std::uint64_t>(overlap));
        }
    }
    t.start[static_cast<std::size_t>(out)] = t.weights.size();
    return t;
}

std::uint32_t Channel(const std::uint8_t* plane, std::size_t srcWidth, const AxisTable& xs,
                      const AxisTable& ys, std::size_t ox, std::size_t oy)
{
    std::uint64_t acc = 0;
    for (std::size_t j = ys.start[oy]; j < ys.start[oy + 1]; ++j) {
        const std::size_t row = static_cast<std::size_t>(ys.first[oy]) + (j - ys.start[oy]);
        const std::uint8_t* src = plane + row * srcWidth + static_cast<std::size_t>(xs.first[ox]);
        std::uint64_t rowAcc = 0;
        for (std::size_t i = xs.start[ox]; i < xs.start[ox + 1]; ++i) {
            rowAcc += xs.weights[i] * *src++;
        }
        acc += ys.weights[j] * rowAcc;
    }
    const std::uint64_t denom = xs.total * ys.total;
    return static_cast<std::uint32_t>((acc + denom / 2) / denom);
}

void FillBlack(std::uint32_t* target, std::int32_t width, std::int32_t height, std::int32_t stride)
{
    for (std::int32_t y = 0; y < height; ++y) {
        std::fill_n(target + static_cast<std::ptrdiff_t>(y) * stride, width, kOpaqueBlack);
    }
}

} // namespace

int ScaleReference(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
                   std::uint32_t* target, std::int32_t srcWidth, std::int32_t srcHeight,
                   std::int32_t targetWidth, std::int32_t targetHeight, std::int32_t targetStride)
{
    if (const auto early = ResultWithoutDrawing(red, green, blue, target, srcWidth, srcHeight,
                                                targetWidth, targetHeight, targetStride)) {
        return *early;
    }
    FillBlack(target, targetWidth, targetHeight, targetStride);
    const FitRect fit = FitInside(srcWidth, srcHeight, targetWidth, targetHeight);
    const AxisTable xs = BuildAxis(srcWidth, fit.width);
    const AxisTable ys = BuildAxis(srcHeight, fit.height);
    const auto sw = static_cast<std::size_t>(srcWidth);
    for (std::size_t oy = 0; oy < static_cast<std::size_t>(fit.height); ++oy) {
        std::uint32_t* out =
            target + (static_cast<std::ptrdiff_t>(fit.y) + oy) * targetStride + fit.x;
        for (std::size_t ox = 0; ox < static_cast<std::size_t>(fit.width); ++ox) {
            out[ox] = kOpaqueBlack | Channel(red, sw, xs, ys, ox, oy) << 16 |
                      Channel(green, sw, xs, ys, ox, oy) << 8 | Channel(blue, sw, xs, ys, ox, oy);
        }
    }
    return 0;
}

} // namespace Scaler
