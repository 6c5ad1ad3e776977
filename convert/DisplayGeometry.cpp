// SPDX-License-Identifier: MIT
#include "convert/DisplayGeometry.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace Convert {
namespace {

// The side that keeps the aspect of `srcSide` : `srcOther` when the other side is `other`; at
// least 1, and far past any size FFmpeg takes rather than past what an int holds.
std::int32_t FollowingSide(std::int32_t other, int srcSide, int srcOther)
{
    const double side = std::round(double(other) * srcSide / srcOther);
    return static_cast<std::int32_t>(std::clamp(side, 1.0, double(1 << 30)));
}

} // namespace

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
        width = FollowingSide(height, srcWidth, srcHeight);
    } else if (height == 0) {
        height = FollowingSide(width, srcHeight, srcWidth);
    }
}

std::string SizeAsked(const Options& o)
{
    if (o.width == 0 && o.height == 0) {
        return {};
    }
    return "--size " + (o.width != 0 ? std::to_string(o.width) : "") +
           (o.height != 0 ? "x" + std::to_string(o.height) : "") + ": ";
}

void RequireFrameSize(const std::string& path, const Options& o, int width, int height)
{
    // The limit of every frame FFmpeg allocates, ours included: (width + 128) x (height + 128)
    // under 2^28.
    if (av_image_check_size(static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                            nullptr) < 0) {
        throw Failure(path, SizeAsked(o) + "FFmpeg cannot hold frames of " + std::to_string(width) +
                                " x " + std::to_string(height) +
                                " pixels (about 268 million pixels at most, such as 16000 x "
                                "16000)");
    }
}

} // namespace Convert
