// SPDX-License-Identifier: MIT
#include "window/Zoom.h"

#include <algorithm>
#include <cmath>

namespace {

// The least scale, 1/1024: StepIn starts its walk up from it, and StepOut's walk down stops there.
constexpr std::int32_t kLeastScaleDen = 1024;
// Scales this close count as equal: they come from sizes, not from arithmetic on them.
constexpr double kSame = 1e-9;

// The frame's side at `num / den` device pixels per frame pixel, rounded, at least 1.
std::int32_t Scaled(std::int32_t side, std::int32_t num, std::int32_t den)
{
    // Computes side * num / den rounded half up, in 64 bits so the product cannot overflow: side 3
    // at 1/2 gives (6 + 2) / 4 = 2, so 1.5 becomes 2.
    const std::int64_t twice = 2 * std::int64_t{side} * num;
    const std::int64_t rounded = (twice + den) / (2 * std::int64_t{den});
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(rounded, 1, INT32_MAX));
}

// One axis of the pan: a frame narrower than the picture is centred as the fitted picture is
// (an odd pixel left over goes to the right or bottom); a wider one never shows past its edges.
std::int64_t Clamped(std::int64_t origin, std::int64_t scaled, std::int64_t picture)
{
    if (scaled <= picture) {
        // A negative origin puts the frame right of or below the picture's corner: a 101-wide
        // picture and 50-wide frame give -(51 / 2) = -25, leaving 25 pixels on the left and 26 on
        // the right.
        return -((picture - scaled) / 2);
    }
    // The origin runs from 0 to scaled - picture, so the picture's far edge never passes the
    // frame's.
    return std::clamp<std::int64_t>(origin, 0, scaled - picture);
}

} // namespace

std::optional<Scaler::View> Zoom::ViewFor(std::int32_t frameWidth, std::int32_t frameHeight,
                                          std::int32_t width, std::int32_t height)
{
    // Fitted or empty frames give nothing, and ShownView then falls back to the fitted view.
    if (!scale_ || frameWidth <= 0 || frameHeight <= 0) {
        return std::nullopt;
    }
    const std::int32_t w = Scaled(frameWidth, scale_->num, scale_->den);
    const std::int32_t h = Scaled(frameHeight, scale_->num, scale_->den);
    // The clamped pan is stored, so a later PanBy or ScaleAround starts from an origin inside the
    // frame.
    x_ = Clamped(x_, w, width);
    y_ = Clamped(y_, h, height);
    return Scaler::View{w, h, static_cast<std::int32_t>(x_), static_cast<std::int32_t>(y_)};
}

Scaler::View Zoom::ShownView(std::int32_t frameWidth, std::int32_t frameHeight, std::int32_t width,
                             std::int32_t height)
{
    if (const auto view = ViewFor(frameWidth, frameHeight, width, height)) {
        return *view;
    }
    return Scaler::FitView(frameWidth, frameHeight, width, height);
}

double Zoom::ScaleNow(std::int32_t frameWidth, std::int32_t frameHeight, std::int32_t width,
                      std::int32_t height)
{
    if (scale_) {
        return scale_->Value();
    }
    const Scaler::View fit = Scaler::FitView(frameWidth, frameHeight, width, height);
    return std::min(static_cast<double>(fit.width) / frameWidth,
                    static_cast<double>(fit.height) / frameHeight);
}

void Zoom::ScaleAround(Scale scale, std::int32_t frameWidth, std::int32_t frameHeight,
                       std::int32_t width, std::int32_t height, Point anchor)
{
    if (frameWidth <= 0 || frameHeight <= 0 || width <= 0 || height <= 0) {
        return;
    }
    const Scaler::View before = ShownView(frameWidth, frameHeight, width, height);
    // Where the anchor lies in the frame, as a fraction of its size, stays under the anchor.
    const double fx = (anchor.x + before.x) / before.width;
    const double fy = (anchor.y + before.y) / before.height;
    scale_ = scale;
    const std::int32_t w = Scaled(frameWidth, scale.num, scale.den);
    const std::int32_t h = Scaled(frameHeight, scale.num, scale.den);
    // Puts that fraction of the new size under the anchor: 0.5 of a new 400 width, less anchor
    // 100, gives origin 100; ViewFor then clamps it.
    x_ = std::llround(fx * w - anchor.x);
    y_ = std::llround(fy * h - anchor.y);
    ViewFor(frameWidth, frameHeight, width, height);
}

void Zoom::StepIn(std::int32_t frameWidth, std::int32_t frameHeight, std::int32_t width,
                  std::int32_t height, Point anchor)
{
    const double now = ScaleNow(frameWidth, frameHeight, width, height);
    if (now >= kMostMagnified - kSame) {
        return;
    }
    Scale next{1, kLeastScaleDen};
    // Walks the powers of two up to the first strictly above the present scale: from a fitted 0.3,
    // past 1/4, to 1/2; the check above keeps this at or below 64.
    while (next.Value() <= now + kSame) {
        next = next.den > 1 ? Scale{1, next.den / 2} : Scale{next.num * 2, 1};
    }
    ScaleAround(next, frameWidth, frameHeight, width, height, anchor);
}

void Zoom::StepOut(std::int32_t frameWidth, std::int32_t frameHeight, std::int32_t width,
                   std::int32_t height, Point anchor)
{
    if (!scale_) {
        return; // nothing below fit
    }
    const double now = scale_->Value();
    Scale next{kMostMagnified, 1};
    // Walks down from 64 to the first power below the present scale, stopping at 1/1024.
    while (next.Value() >= now - kSame && next.den < kLeastScaleDen) {
        next = next.num > 1 ? Scale{next.num / 2, 1} : Scale{1, next.den * 2};
    }
    const Scaler::View fit = Scaler::FitView(frameWidth, frameHeight, width, height);
    const double fitted = std::min(static_cast<double>(fit.width) / frameWidth,
                                   static_cast<double>(fit.height) / frameHeight);
    // When no lower step exists, or the next is at or below the fitted scale (1/2 with fit 0.3
    // gives 1/4), the picture goes back to fit.
    if (next.Value() >= now - kSame || next.Value() <= fitted + kSame) {
        Fit();
        return;
    }
    ScaleAround(next, frameWidth, frameHeight, width, height, anchor);
}

void Zoom::SetWhole(std::int32_t times, std::int32_t frameWidth, std::int32_t frameHeight,
                    std::int32_t width, std::int32_t height)
{
    // Whole scales need not be powers of two; StepIn from 3 goes to 4.
    ScaleAround({std::clamp(times, 1, kMostMagnified), 1}, frameWidth, frameHeight, width, height,
                {width / 2.0, height / 2.0});
}

void Zoom::PanBy(std::int32_t dx, std::int32_t dy, std::int32_t frameWidth,
                 std::int32_t frameHeight, std::int32_t width, std::int32_t height)
{
    if (!scale_) {
        return; // the fitted picture shows the whole frame
    }
    // The 64-bit origin takes the move without overflow before ViewFor clamps it.
    x_ += dx;
    y_ += dy;
    ViewFor(frameWidth, frameHeight, width, height);
}

int Zoom::Percent(std::int32_t frameWidth, std::int32_t frameHeight, std::int32_t width,
                  std::int32_t height)
{
    // A fitted scale of 0.3 reads 30.
    return static_cast<int>(std::lround(100 * ScaleNow(frameWidth, frameHeight, width, height)));
}
