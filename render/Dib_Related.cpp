// SPDX-License-Identifier: MIT
#include "render/Dib_Related.h"

#include "render/Scaler.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

namespace Dib_Related {
namespace {

std::int32_t PlusOne(std::int32_t value)
{
    std::int32_t result = 0;
    if (__builtin_add_overflow(value, 1, &result)) {
        throw std::overflow_error("frame size overflows");
    }
    return result;
}

BitmapInfoHeader TopDown32(std::int32_t width, std::int32_t height)
{
    BitmapInfoHeader info;
    info.biSize = 40;
    info.biWidth = width;
    info.biHeight = -height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    return info;
}

struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};

// The designed scaler call for the fitted picture; the same core with the user's view otherwise.
int Scale(const std::optional<Scaler::View>& zoomed, std::uint32_t* pixels, std::int32_t stride,
          const Scaler::Frame& frame, int width, int height)
{
    if (frame.Black()) {
        // Black scaled is black, bars included, at any view.
        for (int y = 0; y < height; ++y) {
            std::fill_n(pixels + std::ptrdiff_t{y} * stride, width, Scaler::kOpaqueBlack);
        }
        return 0;
    }
    if (!zoomed && frame.stride == frame.width) {
        return t_scale_to_dib(frame.red, frame.green, frame.blue, pixels, frame.width, frame.height,
                              width, height, stride);
    }
    return Scaler::Draw({}, frame, {pixels, width, height, stride},
                        zoomed ? *zoomed
                               : Scaler::FitView(frame.width, frame.height, width, height));
}

// The scaler straight into the device's pixels. Whatever it refuses to draw shows as the zeroed
// buffer would have shown it.
void ScaleInto(const std::optional<Scaler::View>& zoomed, std::uint32_t* pixels,
               std::ptrdiff_t stride, const Scaler::Frame& frame, int width, int height)
{
    if (Scale(zoomed, pixels, static_cast<std::int32_t>(stride), frame, width, height) != 0) {
        for (int y = 0; y < height; ++y) {
            std::fill_n(pixels + y * stride, width, 0u);
        }
    }
}

} // namespace

void DrawPlanes(PictureSurface& picture, std::int32_t maxX, std::int32_t maxY,
                std::span<const std::uint8_t> red, std::span<const std::uint8_t> green,
                std::span<const std::uint8_t> blue)
{
    const std::int32_t srcWidth = PlusOne(maxX);
    const std::int32_t srcHeight = PlusOne(maxY);
    if (srcWidth <= 0 || srcHeight <= 0) {
        throw std::invalid_argument("frame size is not positive");
    }
    const auto planeSize = static_cast<std::size_t>(srcWidth) * static_cast<std::size_t>(srcHeight);
    if (red.size() < planeSize || green.size() < planeSize || blue.size() < planeSize) {
        throw std::invalid_argument("plane is smaller than the frame");
    }
    DrawFrame(picture, {red.data(), green.data(), blue.data(), srcWidth, srcHeight, srcWidth});
}

void DrawFrame(PictureSurface& picture, const Scaler::Frame& frame)
{
    const bool planes = frame.red && frame.green && frame.blue;
    if ((!planes && !frame.Black()) || frame.width <= 0 || frame.height <= 0 ||
        (planes && frame.stride < frame.width)) {
        throw std::invalid_argument("not a frame that can be drawn");
    }
    const int width = picture.ScaleWidth();
    const int height = picture.ScaleHeight();
    if (width <= 0 || height <= 0) {
        return;
    }
    const std::optional<Scaler::View> zoomed =
        picture.ZoomedView(frame.width, frame.height, width, height);
    DeviceContext& device = picture.hdc();
    // Straight into the device's pixels when it has them in a layout the scaler can write: no
    // buffer to clear, no copy.
    const bool direct =
        device.DrawDirect(width, height, [&](std::uint32_t* pixels, std::ptrdiff_t stride) {
            if (!pixels || stride < width || stride > std::numeric_limits<std::int32_t>::max()) {
                throw std::invalid_argument("device pixels the scaler cannot write");
            }
            ScaleInto(zoomed, pixels, stride, frame, width, height);
        });
    if (direct) {
        return;
    }
    const BitmapInfoHeader info = TopDown32(width, height);
    const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // A fresh zeroed buffer per frame: whatever the scaler leaves unwritten shows black, never a
    // previous frame. calloc takes large blocks as fresh zero pages, without a separate clear.
    std::unique_ptr<std::uint32_t, FreeDeleter> target(
        static_cast<std::uint32_t*>(std::calloc(pixels, sizeof(std::uint32_t))));
    if (!target) {
        throw std::bad_alloc();
    }
    Scale(zoomed, target.get(), info.biWidth, frame, width, height);
    device.SetDIBitsToDevice(0, 0, width, height, target.get(), info);
}

} // namespace Dib_Related
