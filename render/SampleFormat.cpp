// SPDX-License-Identifier: MIT
#include "render/SampleFormat.h"

#include <array>

namespace RawVideo {
namespace {

// Planar formats with two chroma planes, each subsampled by 1 << shiftX across and 1 << shiftY
// down. depth is the number of bits per sample.
constexpr SampleFormat Yuv(std::string_view name, std::uint8_t shiftX, std::uint8_t shiftY,
                           std::uint8_t depth)
{
    return {name, Layout::Planar, shiftX, shiftY, depth, true};
}

// No chroma planes and no shifts, so FrameBytes counts the luma plane alone.
constexpr SampleFormat Gray(std::string_view name, std::uint8_t depth)
{
    return {name, Layout::Planar, 0, 0, depth, false};
}

// Always 8 bits with hasChroma set, even for the RGB layouts; for those, the layout alone decides
// how FrameBytes counts the bytes.
constexpr SampleFormat Other(std::string_view name, Layout layout, std::uint8_t shiftX,
                             std::uint8_t shiftY)
{
    return {name, layout, shiftX, shiftY, 8, true};
}

// FindFormat scans this table in order and returns the first entry whose name matches.
constexpr std::array kFormats{
    Yuv("yuv420p", 1, 1, 8),
    Yuv("yuv422p", 1, 0, 8),
    Yuv("yuv444p", 0, 0, 8),
    Yuv("yuv411p", 2, 0, 8),
    Gray("gray", 8),
    Other("nv12", Layout::Nv12, 1, 1),
    Other("nv21", Layout::Nv21, 1, 1),
    Other("yuyv422", Layout::Yuyv, 1, 0),
    Other("uyvy422", Layout::Uyvy, 1, 0),
    Other("rgb24", Layout::Rgb24, 0, 0),
    Other("bgr24", Layout::Bgr24, 0, 0),
    Other("gbrp", Layout::Gbrp, 0, 0),
    Yuv("yuv420p9le", 1, 1, 9),
    Yuv("yuv420p10le", 1, 1, 10),
    Yuv("yuv420p12le", 1, 1, 12),
    Yuv("yuv420p14le", 1, 1, 14),
    Yuv("yuv420p16le", 1, 1, 16),
    Yuv("yuv422p9le", 1, 0, 9),
    Yuv("yuv422p10le", 1, 0, 10),
    Yuv("yuv422p12le", 1, 0, 12),
    Yuv("yuv422p14le", 1, 0, 14),
    Yuv("yuv422p16le", 1, 0, 16),
    Yuv("yuv444p9le", 0, 0, 9),
    Yuv("yuv444p10le", 0, 0, 10),
    Yuv("yuv444p12le", 0, 0, 12),
    Yuv("yuv444p14le", 0, 0, 14),
    Yuv("yuv444p16le", 0, 0, 16),
    Gray("gray9le", 9),
    Gray("gray10le", 10),
    Gray("gray12le", 12),
    Gray("gray14le", 14),
    Gray("gray16le", 16),
};

// a * b, or nothing when it leaves [0, 2^62].
std::optional<std::int64_t> Product(std::int64_t a, std::int64_t b)
{
    constexpr std::int64_t kLimit = std::int64_t{1} << 62;
    // b > kLimit / a is exact integer arithmetic: it holds just when a * b would pass 2^62. A zero
    // a always gives 0.
    if (a < 0 || b < 0 || (a != 0 && b > kLimit / a)) {
        return std::nullopt;
    }
    return a * b;
}

} // namespace

std::optional<std::int64_t> SampleFormat::FrameBytes(std::int64_t width, std::int64_t height) const
{
    // A zero or negative size has no frame length.
    if (width < 1 || height < 1) {
        return std::nullopt;
    }
    const auto luma = Product(width, height);
    const auto chroma = Product(ChromaWidth(width), ChromaHeight(height));
    if (!luma || !chroma) {
        return std::nullopt;
    }
    std::optional<std::int64_t> samples;
    switch (layout) {
    case Layout::Planar:
    case Layout::Nv12:
    case Layout::Nv21:
        // Example for yuv420p at 4 x 4: the luma plane is 16 samples and the chroma planes are 2 x
        // 2, so 2 x 4 = 8 chroma samples plus 16 luma gives 24. NV12 and NV21 interleave the same
        // samples, so they get the same count.
        samples = hasChroma ? Product(*chroma, 2) : luma;
        if (samples && hasChroma) {
            samples = *samples + *luma; // both below 2^62: no overflow in 64 bits
        }
        break;
    case Layout::Yuyv:
    case Layout::Uyvy:
        samples = Product(*chroma, 4); // a pair of pixels is 4 bytes, an odd width rounds up
        break;
    case Layout::Rgb24:
    case Layout::Bgr24:
    case Layout::Gbrp:
        samples = Product(*luma, 3);
        break;
    }
    // The sample count is scaled to bytes here, so formats stored in two-byte samples double it.
    // This product is checked for overflow too.
    return samples ? Product(*samples, BytesPerSample()) : std::nullopt;
}

std::span<const SampleFormat> KnownFormats()
{
    return kFormats;
}

const SampleFormat* FindFormat(std::string_view name)
{
    for (const SampleFormat& format : kFormats) {
        if (format.name == name) {
            return &format;
        }
    }
    return nullptr;
}

std::string SamplingName(const SampleFormat& format)
{
    // RGB formats show their own name, with no depth suffix.
    if (format.IsRgb()) {
        return std::string(format.name);
    }
    // The 4:1:1 test comes before the vertical shift. For example, yuv420p10le gives "4:2:0
    // 10-bit".
    std::string text = !format.hasChroma          ? "gray"
                       : format.chromaShiftX == 2 ? "4:1:1"
                       : format.chromaShiftY == 1 ? "4:2:0"
                       : format.chromaShiftX == 1 ? "4:2:2"
                                                  : "4:4:4";
    if (format.bitDepth > 8) {
        text += ' ';
        text += std::to_string(format.bitDepth);
        text += "-bit";
    }
    return text;
}

std::string_view MatrixName(Matrix matrix)
{
    switch (matrix) {
    case Matrix::Bt601:
        return "BT.601";
    case Matrix::Bt709:
        return "BT.709";
    case Matrix::Bt2020:
        return "BT.2020";
    }
    // A value outside the three named matrices is shown as BT.601.
    return "BT.601";
}

std::string_view RangeName(Range range)
{
    // Any range other than Full is shown as limited.
    return range == Range::Full ? "full" : "limited";
}

} // namespace RawVideo
