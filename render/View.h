// SPDX-License-Identifier: MIT
// What one draw of a frame is made of: the frame's three planes, the 32-bit pixels it lands in,
// and the view, the frame scaled to some size of which the target shows one rectangle. The
// fitted picture, a zoomed one and a panned one are all the same call with another view.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Scaler {

// One frame: three planes of width x height bytes, column index fastest, rows `stride` bytes
// apart (the file's planes: stride = width). A frame with no planes at all is black: a frame that
// lies past the end of its file needs no memory, and its picture no scaling.
struct Frame
{
    const std::uint8_t* red = nullptr;
    const std::uint8_t* green = nullptr;
    const std::uint8_t* blue = nullptr;
    std::int32_t width = 0, height = 0;
    std::ptrdiff_t stride = 0;

    bool Black() const { return !red && !green && !blue; }
};

// A top-down buffer of 0xFFRRGGBB pixels, rows `stride` pixels apart.
struct Target
{
    std::uint32_t* pixels = nullptr;
    std::int32_t width = 0, height = 0;
    std::ptrdiff_t stride = 0;
};

// A rectangle of pixels.
struct Rect
{
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    bool Empty() const { return width <= 0 || height <= 0; }
    bool operator==(const Rect&) const = default;
};

// The whole frame scaled to width x height pixels (its scale), and where the target's top-left
// pixel lies in that scaled frame: a negative x or y puts the frame's left or top edge inside
// the target. Whatever part of the target the scaled frame does not cover is black.
struct View
{
    std::int32_t width = 0, height = 0;
    std::int32_t x = 0, y = 0;
    bool operator==(const View&) const = default;
};

// The view t_scale_to_dib draws: the largest frame of the frame's aspect ratio that fits the
// target, centred (any odd leftover pixel goes to the right or bottom border).
View FitView(std::int32_t frameWidth, std::int32_t frameHeight, std::int32_t targetWidth,
             std::int32_t targetHeight);

// The part of the target the scaled frame covers, in target pixels (empty when none).
Rect Visible(const View& view, std::int32_t targetWidth, std::int32_t targetHeight);

// The frame's columns and rows that the visible part of the target shows, whole or in part: the
// source rectangle of the view.
Rect SourceRect(const View& view, std::int32_t frameWidth, std::int32_t frameHeight,
                std::int32_t targetWidth, std::int32_t targetHeight);

// The frame's pixel whose area holds the centre of target pixel (x, y); false outside the frame.
bool SourcePixelAt(const View& view, std::int32_t frameWidth, std::int32_t frameHeight,
                   std::int32_t x, std::int32_t y, std::int32_t& column, std::int32_t& row);

} // namespace Scaler
