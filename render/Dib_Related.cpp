// SPDX-License-Identifier: MIT
#include "render/Dib_Related.h"

#include "render/Scaler.h"

#include <cstdlib>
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
    const BitmapInfoHeader info = TopDown32(width, height);
    const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // A fresh zeroed buffer per frame: whatever the scaler leaves unwritten shows black, never a
    // previous frame. calloc takes large blocks as fresh zero pages, without a separate clear.
    std::unique_ptr<std::uint32_t, FreeDeleter> target(
        static_cast<std::uint32_t*>(std::calloc(pixels, sizeof(std::uint32_t))));
    if (!target) {
        throw std::bad_alloc();
    }
    t_scale_to_dib(red.data(), green.data(), blue.data(), target.get(), srcWidth, srcHeight,
                   picture.ScaleWidth(), picture.ScaleHeight(), info.biWidth);
    picture.hdc().SetDIBitsToDevice(0, 0, width, height, target.get(), info);
}

} // namespace Dib_Related
