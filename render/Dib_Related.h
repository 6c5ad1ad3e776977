// SPDX-License-Identifier: MIT
// Drawing one frame into the picture area: scale the three planes into a 32-bit buffer of the
// picture area's size and copy that buffer to the picture's device context, or scale them
// straight into the device's own pixels when it offers them.
#pragma once

#include "render/View.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace Dib_Related {

constexpr std::uint32_t BI_RGB = 0;

// Describes the pixel buffer handed to a device context. A negative biHeight means top-down
// rows (row 0 is the top row); 32-bit BI_RGB pixels are 0x..RRGGBB.
struct BitmapInfoHeader
{
    std::int32_t biSize = 0;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 0;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

// A drawing surface that accepts a 32-bit top-down pixel buffer. Implemented by the window layer.
class DeviceContext
{
public:
    virtual ~DeviceContext() = default;
    // Copies width x height pixels of `bits` (rows info.biWidth pixels apart) to (xDest, yDest).
    virtual void SetDIBitsToDevice(int xDest, int yDest, int width, int height, const void* bits,
                                   const BitmapInfoHeader& info) = 0;

    // Writing straight into the device's pixels: a device that keeps exactly width x height
    // pixels in memory, top-down 32-bit rows like SetDIBitsToDevice's, calls `draw` with the
    // first row and the distance between rows in pixels, counts that as one buffer drawn and
    // returns true. A device that keeps no such pixels returns false without calling `draw`.
    using PixelWriter = std::function<void(std::uint32_t* pixels, std::ptrdiff_t stride)>;
    virtual bool DrawDirect(int /*width*/, int /*height*/, const PixelWriter& /*draw*/)
    {
        return false;
    }
};

// What drawing needs from a picture area: its interior size in pixels and its device context.
class PictureSurface
{
public:
    virtual ~PictureSurface() = default;
    virtual int ScaleWidth() const = 0;
    virtual int ScaleHeight() const = 0;
    virtual DeviceContext& hdc() = 0;
    // The view a frame of this size is drawn with into width x height pixels, when the user has
    // zoomed or panned; nothing for the fitted picture that t_scale_to_dib draws.
    virtual std::optional<Scaler::View> ZoomedView(std::int32_t /*frameWidth*/,
                                                   std::int32_t /*frameHeight*/, int /*width*/,
                                                   int /*height*/) const
    {
        return std::nullopt;
    }
};

// Draws a (maxX + 1) x (maxY + 1) frame, scaled to the whole picture area, into its persistent
// image, through one zeroed pixel buffer, one scaler call and one copy to the device context; or,
// when the device context offers its pixels (DrawDirect), with the one scaler call straight into
// them, with exactly the same result: the scaler writes every pixel (the bars black), and where
// it refuses, the area is cleared to zero as the fresh buffer would have left it. A zoomed or
// panned picture (PictureSurface::ZoomedView) goes through the same steps with its view.
// Throws std::overflow_error when maxX + 1 or maxY + 1 overflows, std::invalid_argument when a
// plane is smaller than the frame, std::bad_alloc when the pixel buffer cannot be had. An empty
// picture area (width or height 0) draws nothing.
void DrawPlanes(PictureSurface& picture, std::int32_t maxX, std::int32_t maxY,
                std::span<const std::uint8_t> red, std::span<const std::uint8_t> green,
                std::span<const std::uint8_t> blue);

// DrawPlanes for a frame given by its descriptor (rows `stride` bytes apart): what the window
// redraws from the planes in memory when the view changes. A frame without planes is drawn black.
// Throws std::invalid_argument for a frame with only some planes or with a stride narrower than
// its rows, std::bad_alloc as DrawPlanes.
void DrawFrame(PictureSurface& picture, const Scaler::Frame& frame);

} // namespace Dib_Related
