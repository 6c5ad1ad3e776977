// SPDX-License-Identifier: MIT
// The plain area scaler: every output pixel sums its source area directly, with 64-bit exact
// integer arithmetic, each overlap worked out where it is used. Slow, but obviously right, and
// it needs no memory beyond the target: the fast scaler is checked against it, and it takes over
// for frames too large for the fast scaler's 32-bit vertical sums.
#include "render/Scaler.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace Scaler {
namespace {

// Source pixel i spans [i * outUnit, (i + 1) * outUnit) and output pixel o spans
// [o * inUnit, (o + 1) * inUnit) on a common axis, so every overlap is a whole number and the
// weights of one output sum to inUnit.
struct AxisUnits
{
    std::int64_t inUnit, outUnit;

    AxisUnits(std::int32_t in, std::int32_t out)
        : inUnit(in / std::gcd(in, out)), outUnit(out / std::gcd(in, out))
    {
    }
    std::int64_t First(std::int64_t o) const { return o * inUnit / outUnit; }
    std::int64_t Last(std::int64_t o) const { return ((o + 1) * inUnit - 1) / outUnit; }
    std::uint64_t Weight(std::int64_t o, std::int64_t i) const
    {
        const std::int64_t lo = o * inUnit, hi = lo + inUnit;
        return static_cast<std::uint64_t>(std::min((i + 1) * outUnit, hi) -
                                          std::max(i * outUnit, lo));
    }
};

std::uint32_t Channel(const std::uint8_t* plane, std::size_t stride, const AxisUnits& xs,
                      const AxisUnits& ys, std::int64_t ox, std::int64_t oy)
{
    std::uint64_t acc = 0;
    for (std::int64_t row = ys.First(oy); row <= ys.Last(oy); ++row) {
        const std::uint8_t* src = plane + static_cast<std::size_t>(row) * stride;
        std::uint64_t rowAcc = 0;
        for (std::int64_t col = xs.First(ox); col <= xs.Last(ox); ++col) {
            rowAcc += xs.Weight(ox, col) * src[col];
        }
        acc += ys.Weight(oy, row) * rowAcc;
    }
    const auto denom = static_cast<std::uint64_t>(xs.inUnit * ys.inUnit);
    return static_cast<std::uint32_t>((acc + denom / 2) / denom);
}

void FillBlack(const Target& target)
{
    for (std::int32_t y = 0; y < target.height; ++y) {
        std::fill_n(target.pixels + y * target.stride, target.width, kOpaqueBlack);
    }
}

} // namespace

int DrawReference(const Frame& frame, const Target& target, const View& view)
{
    if (const auto early = ViewWithoutDrawing(frame, target, view)) {
        return *early;
    }
    FillBlack(target);
    const Rect shown = Visible(view, target.width, target.height);
    const AxisUnits xs(frame.width, view.width), ys(frame.height, view.height);
    const auto stride = static_cast<std::size_t>(frame.stride);
    for (std::int64_t ty = shown.y; ty < shown.y + shown.height; ++ty) {
        std::uint32_t* out = target.pixels + ty * target.stride;
        const std::int64_t oy = ty + view.y;
        for (std::int64_t tx = shown.x; tx < shown.x + shown.width; ++tx) {
            const std::int64_t ox = tx + view.x;
            out[tx] = kOpaqueBlack | Channel(frame.red, stride, xs, ys, ox, oy) << 16 |
                      Channel(frame.green, stride, xs, ys, ox, oy) << 8 |
                      Channel(frame.blue, stride, xs, ys, ox, oy);
        }
    }
    return 0;
}

int ScaleReference(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
                   std::uint32_t* target, std::int32_t srcWidth, std::int32_t srcHeight,
                   std::int32_t targetWidth, std::int32_t targetHeight, std::int32_t targetStride)
{
    if (const auto early = ResultWithoutDrawing(red, green, blue, target, srcWidth, srcHeight,
                                                targetWidth, targetHeight, targetStride)) {
        return *early;
    }
    return DrawReference({red, green, blue, srcWidth, srcHeight, srcWidth},
                         {target, targetWidth, targetHeight, targetStride},
                         FitView(srcWidth, srcHeight, targetWidth, targetHeight));
}

} // namespace Scaler
