// SPDX-License-Identifier: MIT
#include "render/View.h"

#include "render/Scaler.h"

#include <algorithm>

namespace Scaler {
namespace {

// Source index of the pixel whose area holds the centre of scaled pixel u, on one axis of
// `in` source pixels scaled to `out`: floor((u + 1/2) x in / out).
std::int64_t CentreSource(std::int64_t u, std::int64_t in, std::int64_t out)
{
    // Integer division floors here because u, in and out are non-negative. Example: in 3, out 2. u
    // = 0 gives 1 × 3 / 4 = 0, and u = 1 gives 3 × 3 / 4 = 2, since the centre at 1.5 lies at
    // source 2.25.
    return (2 * u + 1) * in / (2 * out);
}

} // namespace

View FitView(std::int32_t frameWidth, std::int32_t frameHeight, std::int32_t targetWidth,
             std::int32_t targetHeight)
{
    const FitRect fit = FitInside(frameWidth, frameHeight, targetWidth, targetHeight);
    // Negating the fit offset turns a border into a negative view position. A fit at x 10 gives
    // view x -10, so target column 10 shows scaled column 0.
    return {fit.width, fit.height, -fit.x, -fit.y};
}

Rect Visible(const View& view, std::int32_t targetWidth, std::int32_t targetHeight)
{
    // The target columns whose scaled column u = x + view.x lies in [0, view.width). For example,
    // view x -10, width 100 and target 200 give x0 10 and x1 110. The sums are 64-bit so width - x
    // cannot overflow.
    const std::int64_t x0 = std::max<std::int64_t>(0, -std::int64_t{view.x});
    const std::int64_t y0 = std::max<std::int64_t>(0, -std::int64_t{view.y});
    const std::int64_t x1 = std::min<std::int64_t>(targetWidth, std::int64_t{view.width} - view.x);
    const std::int64_t y1 =
        std::min<std::int64_t>(targetHeight, std::int64_t{view.height} - view.y);
    // Empty when the view lies wholly off the target or has no width or height.
    if (x1 <= x0 || y1 <= y0) {
        return {};
    }
    return {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
            static_cast<std::int32_t>(x1 - x0), static_cast<std::int32_t>(y1 - y0)};
}

Rect SourceRect(const View& view, std::int32_t frameWidth, std::int32_t frameHeight,
                std::int32_t targetWidth, std::int32_t targetHeight)
{
    const Rect visible = Visible(view, targetWidth, targetHeight);
    // A non-empty visible rectangle implies a positive view width and height, so span never
    // divides by zero.
    if (visible.Empty() || frameWidth <= 0 || frameHeight <= 0) {
        return {};
    }
    // Scaled pixel u covers [u x in / out, (u + 1) x in / out) of the source.
    const auto span = [](std::int64_t begin, std::int64_t count, std::int64_t in,
                         std::int64_t out) {
        // first is floored and end is ceiled, so source pixels only partly covered are included.
        // Example: begin 1, count 1, in 3, out 2 gives first 1 and end (6 + 1) / 2 = 3, columns 1
        // to 2 for the span [1.5, 3).
        const std::int64_t first = begin * in / out;
        const std::int64_t end = ((begin + count) * in + out - 1) / out;
        return std::pair{static_cast<std::int32_t>(first), static_cast<std::int32_t>(end - first)};
    };
    const auto [x, width] =
        span(std::int64_t{visible.x} + view.x, visible.width, frameWidth, view.width);
    const auto [y, height] =
        span(std::int64_t{visible.y} + view.y, visible.height, frameHeight, view.height);
    return {x, y, width, height};
}

bool SourcePixelAt(const View& view, std::int32_t frameWidth, std::int32_t frameHeight,
                   std::int32_t x, std::int32_t y, std::int32_t& column, std::int32_t& row)
{
    const std::int64_t u = std::int64_t{x} + view.x, v = std::int64_t{y} + view.y;
    if (view.width <= 0 || view.height <= 0 || u < 0 || v < 0 || u >= view.width ||
        v >= view.height) {
        return false;
    }
    // With u in [0, view.width), (2u + 1) × in / (2 × view.width) stays below in, so column always
    // lies inside the frame; the same holds for row.
    column = static_cast<std::int32_t>(CentreSource(u, frameWidth, view.width));
    row = static_cast<std::int32_t>(CentreSource(v, frameHeight, view.height));
    return true;
}

} // namespace Scaler
