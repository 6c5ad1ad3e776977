#include "render/Dib_Related.h"

#include "render/Scaler.h"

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

// The pixel buffer, kept from frame to frame (per thread) and grown when the picture grows. A
// fresh zeroed buffer per frame cost a full clear, or a page fault per 4 KiB, at every frame,
// for nothing: the scaler writes every pixel. Throws std::bad_alloc when it cannot grow.
std::uint32_t* PixelBuffer(std::size_t pixels)
{
    thread_local std::unique_ptr<std::uint32_t[]> buffer;
    thread_local std::size_t capacity = 0;
    if (pixels > capacity) {
        buffer.reset();
        capacity = 0;
        buffer = std::make_unique_for_overwrite<std::uint32_t[]>(pixels);
        capacity = pixels;
    }
    return buffer.get();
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
    const int width = picture.ScaleWidth();
    const int height = picture.ScaleHeight();
    if (width <= 0 || height <= 0) {
        return;
    }
    DeviceContext& device = picture.hdc();
    std::int32_t stride = 0;
    // In place, a frame costs no buffer and no copy: at full HD and two draws per tick, the copy
    // alone took a fifth of the viewer's time in playback.
    if (std::uint32_t* bits = device.DirectBits(width, height, stride)) {
        t_scale_to_dib(red.data(), green.data(), blue.data(), bits, srcWidth, srcHeight, width,
                       height, stride);
        return;
    }
    const BitmapInfoHeader info = TopDown32(width, height);
    const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::uint32_t* target = PixelBuffer(pixels);
    t_scale_to_dib(red.data(), green.data(), blue.data(), target, srcWidth, srcHeight,
                   picture.ScaleWidth(), picture.ScaleHeight(), info.biWidth);
    device.SetDIBitsToDevice(0, 0, width, height, target, info);
}

} // namespace Dib_Related
