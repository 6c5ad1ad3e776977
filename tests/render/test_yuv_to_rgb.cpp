// SPDX-License-Identifier: MIT
// Raw frames to RGB planes against the `ffmpeg` command-line tool: the viewer must show a raw
// file's frames as `qnm-convert` imports them, which is what `ffmpeg -pix_fmt gbrp` gives, within
// one code value.
#include "render/YuvToRgb.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Fixtures.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Patches of ramps and of noise, so that both the chroma filter's flat response and its overshoot
// at edges are seen. YUV samples stay within 40 to 216 (at 8 bits): beyond, libswscale's integer
// arithmetic wraps where the chroma filter overshoots far (a sample of 250 beside 0 and 255 can
// come out as black instead of white), which no real picture shows and the viewer does not copy.
Bytes Frame(const RawVideo::SampleFormat& format, int width, int height, std::uint32_t seed)
{
    Bytes bytes(static_cast<std::size_t>(*format.FrameBytes(width, height)));
    const bool yuv = !format.IsRgb() && format.hasChroma;
    const unsigned scale = 1U << (format.bitDepth - 8);
    const unsigned low = yuv ? 40 * scale : 0;
    const unsigned span = yuv ? 177 * scale : 1U << format.bitDepth;
    for (std::size_t i = 0; i < bytes.size();
         i += static_cast<std::size_t>(format.BytesPerSample())) {
        seed = seed * 1664525U + 1013904223U;
        const unsigned ramp = static_cast<unsigned>(i * 7 * scale / 5) % span;
        const unsigned value = low + ((i / 64) % 2 == 0 ? ramp : (seed >> 8) % span);
        bytes[i] = static_cast<std::uint8_t>(value);
        if (format.BytesPerSample() == 2) {
            bytes[i + 1] = static_cast<std::uint8_t>(value >> 8);
        }
    }
    return bytes;
}

Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// gbrp from ffmpeg, as red, green, blue planes.
Bytes FfmpegRgb(const Fixtures::ScratchDir& dir, const Bytes& frame, const char* format, int width,
                int height, const std::vector<std::string>& colour)
{
    const std::string in = dir.Write("in.raw", frame), out = dir.Path("out.gbrp");
    std::vector<std::string> arguments{
        "-v",   "error",    "-y",
        "-f",   "rawvideo", "-pix_fmt",
        format, "-s",       std::to_string(width) + "x" + std::to_string(height)};
    arguments.insert(arguments.end(), colour.begin(), colour.end());
    for (const char* rest : {"-i", in.c_str(), "-pix_fmt", "gbrp", "-f", "rawvideo", out.c_str()}) {
        arguments.emplace_back(rest);
    }
    const auto result = ChildProcess::Run("ffmpeg", arguments);
    EXPECT_EQ(result.status, 0) << result.errors;
    const Bytes gbrp = ReadAll(out);
    const std::size_t plane = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    Bytes rgb(3 * plane);
    if (gbrp.size() == 3 * plane) {
        std::copy_n(gbrp.begin() + static_cast<std::ptrdiff_t>(2 * plane), plane, rgb.begin());
        std::copy_n(gbrp.begin(), plane, rgb.begin() + static_cast<std::ptrdiff_t>(plane));
        std::copy_n(gbrp.begin() + static_cast<std::ptrdiff_t>(plane), plane,
                    rgb.begin() + static_cast<std::ptrdiff_t>(2 * plane));
    }
    return rgb;
}

struct Case
{
    const char* format;
    int width, height;
    RawVideo::Colour colour;
    std::vector<std::string> ffmpegColour; // how ffmpeg is told the same
};

TEST(YuvToRgb, ReferenceMatchesFfmpegWithinOneCodeValue)
{
    using RawVideo::Matrix;
    using RawVideo::Range;
    const std::vector<std::string> none;
    const Case cases[] = {
        {"yuv444p", 48, 32, {}, none},
        {"yuv420p", 48, 32, {}, none},
        {"yuv420p", 35, 21, {}, none}, // odd sizes: the last chroma sample covers one pixel
        {"yuv422p", 48, 32, {}, none},
        {"yuv411p", 48, 8, {}, none},
        {"yuv422p10le", 48, 32, {}, none},
        {"yuv420p10le", 40, 24, {}, none},
        {"yuv444p16le", 24, 16, {}, none},
        {"nv12", 48, 32, {}, none},
        {"nv21", 48, 32, {}, none},
        {"yuyv422", 48, 16, {}, none},
        {"uyvy422", 48, 16, {}, none},
        {"gray", 48, 16, {}, none},
        {"gray10le", 48, 16, {}, none},
        {"gray16le", 48, 16, {}, none},
        {"rgb24", 17, 5, {}, none},
        {"bgr24", 17, 5, {}, none},
        {"gbrp", 17, 5, {}, none},
        {"yuv420p", 48, 32, {Matrix::Bt709, Range::Limited}, {"-colorspace", "bt709"}},
        {"yuv420p",
         48,
         32,
         {Matrix::Bt709, Range::Full},
         {"-colorspace", "bt709", "-color_range", "pc"}},
        {"yuv444p", 48, 32, {Matrix::Bt601, Range::Full}, {"-color_range", "pc"}},
        {"yuv420p10le", 40, 24, {Matrix::Bt2020, Range::Limited}, {"-colorspace", "bt2020nc"}},
    };
    const Fixtures::ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height) + " " +
                     std::string(RawVideo::MatrixName(c.colour.matrix)) + " " +
                     std::string(RawVideo::RangeName(c.colour.range)));
        const auto* format = RawVideo::FindFormat(c.format);
        ASSERT_NE(format, nullptr);
        const Bytes frame = Frame(*format, c.width, c.height, 7);
        const Bytes want = FfmpegRgb(dir, frame, c.format, c.width, c.height, c.ffmpegColour);
        const std::size_t plane = want.size() / 3;
        Bytes got(want.size());
        const std::span<std::uint8_t> all(got);
        RawVideo::ToRgbReference(
            *format, c.colour, c.width, c.height, frame,
            {all.subspan(0, plane), all.subspan(plane, plane), all.subspan(2 * plane, plane)});
        int worst = 0;
        std::size_t at = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            const int off = std::abs(int{got[i]} - int{want[i]});
            if (off > worst) {
                worst = off;
                at = i;
            }
        }
        EXPECT_LE(worst, 1) << "channel " << at / plane << " pixel " << at % plane << ": "
                            << int{got[at]} << " where ffmpeg gives " << int{want[at]};
    }
}

} // namespace
