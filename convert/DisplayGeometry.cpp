// SPDX-License-Identifier: MIT
#include "convert/DisplayGeometry.h"

#include <algorithm>
#include <cmath>

namespace Convert {

void DisplaySize(const Options& o, AVRational sar, int& width, int& height)
{
    if (o.storedPixels || sar.num <= 0 || sar.den <= 0 || sar.num == sar.den) {
        return;
    }
    const auto stretch = [](int side, int num, int den) {
        return static_cast<int>(std::min<long>(
            std::max(1L, std::lround(static_cast<double>(side) * num / den)), 1L << 20));
    };
    if (sar.num > sar.den) {
        width = stretch(width, sar.num, sar.den);
    } else {
        height = stretch(height, sar.den, sar.num);
    }
}

void TargetSize(const Options& o, int srcWidth, int srcHeight, AVRational sar, std::int32_t& width,
                std::int32_t& height)
{
    DisplaySize(o, sar, srcWidth, srcHeight);
    width = o.width;
    height = o.height;
    if (width == 0 && height == 0) {
        width = srcWidth;
        height = srcHeight;
    } else if (width == 0) {
        width = static_cast<std::int32_t>(
            std::max(1L, std::lround(double(height) * srcWidth / srcHeight)));
    } else if (height == 0) {
        height = static_cast<std::int32_t>(
            std::max(1L, std::lround(double(width) * srcHeight / srcWidth)));
    }
}

} // namespace Convert
