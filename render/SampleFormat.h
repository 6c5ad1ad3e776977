// SPDX-License-Identifier: MIT
// How the samples of one uncompressed video frame lie in its bytes, named as FFmpeg names its
// pixel formats, and the colour rules that turn them into RGB. Y4M files, raw files and the
// conversion to the viewer's planes all describe frames with these.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace RawVideo {

enum class Layout : std::uint8_t {
    Planar, // Y, Cb, Cr planes one after another (gray: Y alone)
    Nv12,   // Y plane, then Cb Cr interleaved at half size both ways
    Nv21,   // as Nv12, Cr first
    Yuyv,   // Y0 Cb Y1 Cr per pair of pixels
    Uyvy,   // Cb Y0 Cr Y1 per pair of pixels
    Rgb24,  // R G B per pixel
    Bgr24,  // B G R per pixel
    Gbrp,   // G, B, R planes
};

struct SampleFormat
{
    std::string_view name; // FFmpeg's name: "yuv420p10le"
    Layout layout;
    std::uint8_t chromaShiftX; // log2 of the horizontal chroma subsampling
    std::uint8_t chromaShiftY;
    std::uint8_t bitDepth; // 8 to 16; above 8 each sample is two bytes, little-endian
    bool hasChroma;        // false for gray

    bool IsRgb() const
    {
        return layout == Layout::Rgb24 || layout == Layout::Bgr24 || layout == Layout::Gbrp;
    }
    int BytesPerSample() const { return bitDepth > 8 ? 2 : 1; }
    // Chroma plane size for a frame of width x height, rounded up as FFmpeg rounds.
    std::int64_t ChromaWidth(std::int64_t width) const
    {
        return (width + (std::int64_t{1} << chromaShiftX) - 1) >> chromaShiftX;
    }
    std::int64_t ChromaHeight(std::int64_t height) const
    {
        return (height + (std::int64_t{1} << chromaShiftY) - 1) >> chromaShiftY;
    }
    // Bytes of one frame; nothing when a size is below 1 or the product leaves 2^62.
    std::optional<std::int64_t> FrameBytes(std::int64_t width, std::int64_t height) const;
};

// Every format the viewer reads, in a fixed order (8-bit ones first).
std::span<const SampleFormat> KnownFormats();
// The format FFmpeg calls `name`; nothing for a name not in KnownFormats().
const SampleFormat* FindFormat(std::string_view name);

// "4:2:0 10-bit", "4:4:4", "gray 16-bit"; an RGB format by its name ("rgb24").
std::string SamplingName(const SampleFormat& format);

// The YUV to RGB rules. A file that names neither gets FFmpeg's defaults: BT.601, limited range.
enum class Matrix : std::uint8_t { Bt601, Bt709, Bt2020 };
enum class Range : std::uint8_t { Limited, Full };

struct Colour
{
    Matrix matrix = Matrix::Bt601;
    Range range = Range::Limited;
};

std::string_view MatrixName(Matrix matrix); // "BT.709"
std::string_view RangeName(Range range);    // "limited"

} // namespace RawVideo
