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

// `frame` holds at least format.FrameBytes(width, height) bytes. ToRgb is one SIMD pass over the
// frame (sample reads, chroma filter and matrix, row by row) for the best instruction set of this
// CPU or of `target`, one of Scaler::Fast::CompiledTargets(); it gives the plain reference's
// pixels, byte for byte, for every frame, damaged ones included.
void ToRgb(const SampleFormat& format, const Colour& colour, std::int32_t width,
           std::int32_t height, std::span<const std::uint8_t> frame, const RgbPlanes& planes,
           std::int64_t target = 0);
void ToRgbReference(const SampleFormat& format, const Colour& colour, std::int32_t width,
                    std::int32_t height, std::span<const std::uint8_t> frame,
                    const RgbPlanes& planes);

// The matrix on integers: Y, Cb, Cr on a 14-bit scale (Cb and Cr centred on kChromaMid) to bytes,
// each channel (sum of coefficient x sample) >> kMatrixShift, rounded, clamped to 0..255.
constexpr int kMatrixShift = 20;
constexpr std::int32_t kChromaMid = 128 << 6;

struct MatrixCoefficients
{
    std::int32_t lumaOffset = 0;
    std::int32_t luma = 0;
    std::int32_t vToRed = 0, uToGreen = 0, vToGreen = 0, uToBlue = 0;
};
MatrixCoefficients CoefficientsFor(const SampleFormat& format, const Colour& colour);

struct RgbRow
{
    std::uint8_t *red, *green, *blue;
};
using MatrixRowKernel = void (*)(const MatrixCoefficients& m, const std::int32_t* y,
                                 const std::int32_t* u, const std::int32_t* v, std::int32_t n,
                                 const RgbRow& out);
void MatrixRowReference(const MatrixCoefficients& m, const std::int32_t* y, const std::int32_t* u,
                        const std::int32_t* v, std::int32_t n, const RgbRow& out);
MatrixRowKernel MatrixRowFor(std::int64_t target);

inline std::uint8_t Byte(std::int32_t value)
{
    return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// The file's own samples at (x, y): Y Cb Cr at the file's bit depth (Cb and Cr 0 for gray), or
// R G B for RGB formats.
struct Samples
{
    std::uint16_t first, second, third;
};
Samples SamplesAt(const SampleFormat& format, std::int32_t width, std::int32_t height,
                  std::span<const std::uint8_t> frame, std::int32_t x, std::int32_t y);

} // namespace RawVideo
