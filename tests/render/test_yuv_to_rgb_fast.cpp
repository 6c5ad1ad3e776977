// SPDX-License-Identifier: MIT
// The SIMD conversion of raw frames on every instruction set this build has, against the plain
// reference bit for bit, every format, damaged samples included; and the file's own samples read
// at a pixel.
#include "render/ChromaTaps.h"
#include "render/Scaler.h"
#include "render/YuvToRgb.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Noise(std::size_t size, std::uint32_t seed)
{
    Bytes bytes(size);
    for (auto& b : bytes) {
        seed = seed * 1664525U + 1013904223U;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    return bytes;
}

Bytes Convert(const RawVideo::SampleFormat& format, const RawVideo::Colour& colour, int width,
              int height, const Bytes& frame, std::int64_t target, bool reference)
{
    const std::size_t plane = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    Bytes rgb(3 * plane, 0xAA);
    const std::span<std::uint8_t> all(rgb);
    const RawVideo::RgbPlanes planes{all.subspan(0, plane), all.subspan(plane, plane),
                                     all.subspan(2 * plane, plane)};
    if (reference) {
        RawVideo::ToRgbReference(format, colour, width, height, frame, planes);
    } else {
        RawVideo::ToRgb(format, colour, width, height, frame, planes, target);
    }
    return rgb;
}

// Samples within the format's depth, so that the SIMD filter across (not its 64-bit fallback for
// damaged samples) is what runs for the high depths.
Bytes WithinDepth(const RawVideo::SampleFormat& format, std::size_t size, std::uint32_t seed)
{
    Bytes bytes = Noise(size, seed);
    if (format.BytesPerSample() == 2) {
        for (std::size_t i = 1; i < size; i += 2) {
            bytes[i] &= static_cast<std::uint8_t>((1U << (format.bitDepth - 8)) - 1);
        }
    }
    return bytes;
}

TEST(YuvToRgbFast, EveryTargetGivesTheReferencePixels)
{
    using RawVideo::Matrix;
    using RawVideo::Range;
    // Widths where the chroma taps repeat (even, and a multiple of 4 for 4:1:1) with a tail after
    // the last whole vector, odd sizes where they never do, and frames narrower than a vector.
    const std::pair<int, int> sizes[] = {{136, 11}, {67, 9}, {6, 4}, {2, 2}, {1, 1}};
    const RawVideo::Colour colours[] = {
        {}, {Matrix::Bt709, Range::Full}, {Matrix::Bt2020, Range::Limited}};
    int round = 0;
    for (const RawVideo::SampleFormat& format : RawVideo::KnownFormats()) {
        for (const auto& [width, height] : sizes) {
            const RawVideo::Colour& colour = colours[round++ % 3];
            const auto size = static_cast<std::size_t>(*format.FrameBytes(width, height));
            // Noise drives the chroma filter to overshoot at both ends and, above 8 bits, puts
            // samples past their depth as a damaged file would.
            for (const Bytes& frame : {Noise(size, 5), WithinDepth(format, size, 9)}) {
                SCOPED_TRACE(std::string(format.name) + " " + std::to_string(width) + "x" +
                             std::to_string(height));
                const Bytes want = Convert(format, colour, width, height, frame, 0, true);
                EXPECT_EQ(Convert(format, colour, width, height, frame, 0, false), want);
                for (const std::int64_t target : Scaler::Targets()) {
                    SCOPED_TRACE(Scaler::TargetName(target));
                    EXPECT_EQ(Convert(format, colour, width, height, frame, target, false), want);
                }
            }
        }
    }
}

TEST(YuvToRgbFast, TheFilterAcrossRunsInVectorsButAtTheEnds)
{
    // What makes the SIMD filter across run at all: a 1080p line repeats but for a few samples
    // at each end; an odd one, whose step is not exactly a half, nowhere.
    const auto even = RawVideo::FindRepeatingTaps(RawVideo::TapsFor(1, 960, 1920), 1);
    EXPECT_EQ(even.period, 2);
    EXPECT_LE(even.begin, 3);
    EXPECT_GE(even.end, 957);
    const auto quarter = RawVideo::FindRepeatingTaps(RawVideo::TapsFor(2, 480, 1920), 2);
    EXPECT_LE(quarter.begin, 3);
    EXPECT_GE(quarter.end, 477);
    const auto oddTaps = RawVideo::TapsFor(1, 960, 1919);
    const auto odd = RawVideo::FindRepeatingTaps(oddTaps, 1);
    EXPECT_EQ(odd.begin, odd.end);
    // Those gather their samples lane by lane instead, all but a few at each end.
    const auto gathered = RawVideo::GatherTaps(oddTaps);
    EXPECT_LE(gathered.begin, 3);
    EXPECT_GE(gathered.end, 1914);
}

TEST(YuvToRgbFast, TheMatrixClampsEveryExtremeAlike)
{
    // Samples past both ends of the scale, as the chroma filter's overshoot gives them.
    const std::vector<std::int32_t> y{0, 16383, 1024, 15040, 8000, -300, 16383, 0, 9000, 1};
    const std::vector<std::int32_t> u{-2000, 18000, 0, 16383, 8192, 8192, -2000, 18000, 100, 9};
    const std::vector<std::int32_t> v{18000, -2000, 16383, 0, 8192, 12000, 18000, -2000, 16000, 9};
    const auto* format = RawVideo::FindFormat("yuv420p");
    for (const auto matrix : {RawVideo::Matrix::Bt601, RawVideo::Matrix::Bt2020}) {
        const auto m = RawVideo::CoefficientsFor(*format, {matrix, RawVideo::Range::Limited});
        Bytes want(3 * y.size());
        const auto n = static_cast<std::int32_t>(y.size());
        RawVideo::MatrixRowReference(m, y.data(), u.data(), v.data(), n,
                                     {want.data(), want.data() + n, want.data() + 2 * n});
        for (const std::int64_t target : Scaler::Targets()) {
            SCOPED_TRACE(Scaler::TargetName(target));
            Bytes got(want.size());
            RawVideo::MatrixRowFor(target)(m, y.data(), u.data(), v.data(), n,
                                           {got.data(), got.data() + n, got.data() + 2 * n});
            EXPECT_EQ(got, want);
        }
    }
}

TEST(RawSamples, TheFileOwnSamplesAreReadAtAPixel)
{
    // A 4x2 frame in each layout whose every sample is its own byte offset (low byte).
    struct Case
    {
        const char* format;
        int x, y;
        RawVideo::Samples want;
    };
    const Case cases[] = {
        {"yuv420p", 3, 1, {7, 8 + 1, 10 + 1}}, // Y row 1 col 3; Cb, Cr at (1, 0)
        {"yuv444p", 2, 1, {6, 8 + 6, 16 + 6}},
        {"nv12", 3, 1, {7, 8 + 2, 8 + 3}}, // CbCr pairs after Y
        {"nv21", 0, 0, {0, 8 + 1, 8 + 0}},
        {"yuyv422", 3, 1, {8 + 6, 8 + 5, 8 + 7}}, // Y0 Cb Y1 Cr
        {"uyvy422", 2, 0, {5, 4, 6}},             // Cb Y0 Cr Y1
        {"rgb24", 1, 1, {15, 16, 17}},
        {"bgr24", 1, 0, {5, 4, 3}},
        {"gbrp", 3, 1, {16 + 7, 7, 8 + 7}}, // planes G, B, R
        {"gray", 2, 1, {6, 0, 0}},
        {"yuv420p10le", 1, 0, {2 | 3 << 8, 16 | 17 << 8, 20 | 21 << 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const auto* format = RawVideo::FindFormat(c.format);
        Bytes frame(static_cast<std::size_t>(*format->FrameBytes(4, 2)));
        for (std::size_t i = 0; i < frame.size(); ++i) {
            frame[i] = static_cast<std::uint8_t>(i);
        }
        const auto got = RawVideo::SamplesAt(*format, 4, 2, frame, c.x, c.y);
        EXPECT_EQ(got.first, c.want.first);
        EXPECT_EQ(got.second, c.want.second);
        EXPECT_EQ(got.third, c.want.third);
    }
}

} // namespace
