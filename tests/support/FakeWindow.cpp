// SPDX-License-Identifier: MIT
#include "tests/support/FakeWindow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace FakeWindow {

void Picture::Resize(int width, int height)
{
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
}

void Picture::SetDIBitsToDevice(int xDest, int yDest, int width, int height, const void* bits,
                                const Dib_Related::BitmapInfoHeader& info)
{
    // DrawPlanes promises one whole-area, top-down 32-bit blit at the origin; anything else is a
    // fault the fuzzer must see, not something to clip quietly.
    if (xDest != 0 || yDest != 0 || width != width_ || height != height_ ||
        info.biWidth != width_ || info.biHeight != -height_ || info.biBitCount != 32 || !bits) {
        std::abort();
    }
    std::memcpy(pixels_.data(), bits, pixels_.size() * sizeof(std::uint32_t));
}

void ScrollBar::SetValue(std::int16_t value)
{
    const auto clamped =
        static_cast<std::int16_t>(std::clamp<int>(value, 0, std::max<int>(max_, 0)));
    if (clamped != value_) {
        value_ = clamped;
        if (onChange) {
            onChange();
        }
    }
}

void ScrollBar::SetMax(std::int16_t max)
{
    max_ = max;
    if (value_ > std::max<std::int16_t>(max, 0)) {
        SetValue(std::max<std::int16_t>(max, 0));
    }
}

Window::Window(Module1::ViewerState& state)
{
    scrollBar.onChange = [this, &state] {
        try {
            Module1::ShowFrame(state, *this, scrollBar.Value());
        } catch (const std::exception&) {
            // As in the real window: a frame that cannot be drawn is skipped.
        }
    };
}

} // namespace FakeWindow
