// SPDX-License-Identifier: MIT
// The user's zoom and pan of the picture, in device pixels. Fitted (the default) is the designed
// picture; otherwise the frame is scaled by a power of two (1/1024 up to 64:1) or a whole number
// chosen by key, and panned, never leaving the frame: a frame smaller than the picture stays
// centred. Plain logic without Qt, so it can be tested on its own.
#pragma once

#include "render/View.h"

#include <cstdint>
#include <optional>

class Zoom
{
public:
    static constexpr std::int32_t kMostMagnified = 64;

    // A point of the picture, in device pixels from its top-left corner.
    struct Point
    {
        double x = 0, y = 0;
    };

    bool Fitted() const { return !scale_; }
    void Fit() { scale_.reset(); }

    // The view of a frameWidth x frameHeight frame in a width x height picture; nothing when
    // fitted. Keeps the pan inside the frame for these sizes.
    std::optional<Scaler::View> ViewFor(std::int32_t frameWidth, std::int32_t frameHeight,
                                        std::int32_t width, std::int32_t height);
    // The view drawn: ViewFor, or the fitted view.
    Scaler::View ShownView(std::int32_t frameWidth, std::int32_t frameHeight, std::int32_t width,
                           std::int32_t height);

    // One step in (x2) or out (/2) keeping the frame's point under `anchor` where it is. Out of
    // the step below the fitted scale comes back to fit; in stops at kMostMagnified.
    void StepIn(std::int32_t frameWidth, std::int32_t frameHeight, std::int32_t width,
                std::int32_t height, Point anchor);
    void StepOut(std::int32_t frameWidth, std::int32_t frameHeight, std::int32_t width,
                 std::int32_t height, Point anchor);
    // `times` device pixels per frame pixel (1: 1:1), around the picture's centre.
    void SetWhole(std::int32_t times, std::int32_t frameWidth, std::int32_t frameHeight,
                  std::int32_t width, std::int32_t height);
    // Moves the view by dx, dy device pixels (positive: towards the frame's right and bottom).
    void PanBy(std::int32_t dx, std::int32_t dy, std::int32_t frameWidth, std::int32_t frameHeight,
               std::int32_t width, std::int32_t height);

    // The scale in per cent of the frame's own size, rounded (fitted: the fitted scale).
    int Percent(std::int32_t frameWidth, std::int32_t frameHeight, std::int32_t width,
                std::int32_t height);

private:
    // Device pixels per frame pixel: num / den, one of them 1.
    struct Scale
    {
        std::int32_t num = 1, den = 1;
        double Value() const { return static_cast<double>(num) / den; }
    };
    void ScaleAround(Scale scale, std::int32_t frameWidth, std::int32_t frameHeight,
                     std::int32_t width, std::int32_t height, Point anchor);
    double ScaleNow(std::int32_t frameWidth, std::int32_t frameHeight, std::int32_t width,
                    std::int32_t height);

    std::optional<Scale> scale_;
    std::int64_t x_ = 0, y_ = 0; // the picture's top-left in the scaled frame
};
