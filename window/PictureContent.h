// SPDX-License-Identifier: MIT
// What the picture view asks of whatever the picture shows (one animation, or two compared): the
// narrow interface through which the view reaches it, so the view never calls into the window.
#pragma once

#include "render/View.h"

#include <QStringList>
#include <cstdint>
#include <optional>

class PictureContent
{
public:
    virtual ~PictureContent() = default;
    // The frame the picture's coordinates (zoom, pan, pointer) refer to; nothing while none is
    // shown.
    virtual std::optional<Scaler::Frame> ReferenceFrame() const = 0;
    // Draws the picture again from the frames in memory, with the zoom and pan as they are now;
    // reads nothing. False when it could not be drawn (it stays as it was).
    virtual bool Redraw() = 0;
    // Whether the picture still shows what a draw now would show (same frames, view and size).
    virtual bool ShowsCurrentView() const = 0;
    // The info box's first lines: the file, or the files compared and how.
    virtual void DescribeFiles(QStringList& lines) = 0;
    // The readout at picture pixel (x, y), through the views the picture was last drawn with.
    virtual void Readout(QStringList& lines, int x, int y) const = 0;
    // The pointer moved to picture column x, or left the picture; the wipe's split follows it.
    virtual void PointerAt(std::optional<int> x) = 0;
    virtual bool FollowsPointer() const = 0;
    // What the picture's corner says while the info box is off; empty: nothing.
    virtual QString CornerMark() const = 0;
    // The frame the picture shows, at the frames' own size, and the view it was last drawn with:
    // the pixels the grid of a high zoom separates and labels. Nothing while no such frame is
    // shown (none drawn yet, or frames of two sizes joined in the picture).
    struct ShownPixels
    {
        Scaler::Frame frame;
        Scaler::View view;
    };
    virtual std::optional<ShownPixels> PixelsShown() = 0;
    // The picture column where B begins while the picture is split between A and B.
    virtual std::optional<int> SplitAt() const = 0;
};
