// SPDX-License-Identifier: MIT
// One raw video frame, its bytes as its sample format lays them, to the viewer's three 8-bit
// planes, with the colours `qnm-convert` gives the same file (which are `ffmpeg -pix_fmt gbrp`'s):
// chroma brought to full size by FFmpeg's bicubic filter with centred siting, edges repeated,
// then the matrix and range of `colour`. RGB formats are copied.
#pragma once

#include "render/SampleFormat.h"

#include <cstdint>
#include <span>

namespace RawVideo {

struct RgbPlanes
{
    std::span<std::uint8_t> red, green, blue; // each width x height
};

// The plain reference: doubles throughout, one pixel at a time. `frame` holds at least
// format.FrameBytes(width, height) bytes.
void ToRgbReference(const SampleFormat& format, const Colour& colour, std::int32_t width,
                    std::int32_t height, std::span<const std::uint8_t> frame,
                    const RgbPlanes& planes);

// The file's own samples at (x, y): Y Cb Cr at the file's bit depth (Cb and Cr 0 for gray), or
// R G B for RGB formats.
struct Samples
{
    std::uint16_t first, second, third;
};
Samples SamplesAt(const SampleFormat& format, std::int32_t width, std::int32_t height,
                  std::span<const std::uint8_t> frame, std::int32_t x, std::int32_t y);

} // namespace RawVideo
