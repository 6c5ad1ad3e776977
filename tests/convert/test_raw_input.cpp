// SPDX-License-Identifier: MIT
// Y4M and raw video inputs: converted as the viewer reads them, the geometry from the name or
// the options, frames selected by number, refused with the reason when the name does not settle
// it, and compared on either side.
#include "convert/RawVideoFrames.h"
#include "core/Failure.h"
#include "core/FrameSource.h"
#include "core/RawFrameSource.h"
#include "tests/convert/ConvertFixture.h"

#include <algorithm>
#include <cstdlib>

namespace ConvertTest {
namespace {

class RawInput : public QnmConvert
{
protected:
    // `frames` frames of FFmpeg's test pattern at `size` ("33x17") in `pixfmt`, as a raw file
    // or (a .y4m name) a Y4M file.
    std::string Make(const std::string& name, const std::string& size, const std::string& pixfmt,
                     int frames)
    {
        std::string scale = size;
        std::replace(scale.begin(), scale.end(), 'x', ':');
        const bool y4m = name.ends_with(".y4m");
        Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=50", "-vf",
                "scale=" + scale + ",setsar=1", "-frames:v", std::to_string(frames), "-pix_fmt",
                pixfmt, "-strict", "-1", "-f", y4m ? "yuv4mpegpipe" : "rawvideo", P(name)});
        return P(name);
    }

    // What FFmpeg itself makes of the raw file, in ReadQnm's order.
    Bytes FfmpegFrames(const std::string& path, const std::string& size, const std::string& pixfmt)
    {
        std::vector<std::string> arguments;
        if (!path.ends_with(".y4m")) {
            arguments = {"-f", "rawvideo", "-pix_fmt", pixfmt, "-s", size};
        }
        arguments.insert(arguments.end(),
                         {"-i", path, "-pix_fmt", "gbrp", "-f", "rawvideo", P("ref.raw")});
        Ffmpeg(arguments);
        return ReadAll(P("ref.raw"));
    }
};

// Frames `which` of `source` as the viewer reads them, in ReadQnm's order (green, blue, red).
Bytes ViewerFrames(const Module1::FrameSource& source, const std::vector<int>& which)
{
    const auto plane = static_cast<std::size_t>(source.Width()) * source.Height();
    Bytes rgb(3 * plane), frames;
    const Module1::PlaneSpans spans{std::span(rgb).subspan(0, plane),
                                    std::span(rgb).subspan(plane, plane),
                                    std::span(rgb).subspan(2 * plane, plane)};
    for (const int k : which) {
        EXPECT_TRUE(source.ReadFrame(k, spans));
        for (const std::size_t c : {1u, 2u, 0u}) {
            const auto at = rgb.begin() + static_cast<std::ptrdiff_t>(c * plane);
            frames.insert(frames.end(), at, at + static_cast<std::ptrdiff_t>(plane));
        }
    }
    return frames;
}

Bytes ViewerFrames(const std::string& path, const std::vector<int>& which)
{
    const Module1::OpenedSource opened = Module1::OpenSource(path);
    if (!opened.source) {
        ADD_FAILURE() << path << ": " << opened.rejection.value_or("?");
        return {};
    }
    return ViewerFrames(*opened.source, which);
}

int LargestDifference(const Bytes& a, const Bytes& b)
{
    EXPECT_EQ(a.size(), b.size());
    int largest = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        largest = std::max(largest, std::abs(a[i] - b[i]));
    }
    return largest;
}

// With no option, the name settles the geometry; the frames written are the viewer's, byte for
// byte, and within one code value of FFmpeg's own decode of the same file.
TEST_F(RawInput, ConvertsAsTheViewerShowsAndAsFfmpegDecodes)
{
    struct Case
    {
        const char* name;
        const char* size;
        const char* pixfmt;
    };
    const Case cases[] = {
        {"odd_33x17_yuv420p10le.yuv", "33x17", "yuv420p10le"},
        {"take_32x18_nv12.yuv", "32x18", "nv12"},
        {"take_32x18_yuyv422.yuv", "32x18", "yuyv422"},
        {"take_31x17_gray16le.yuv", "31x17", "gray16le"},
        {"take_31x17.rgb", "31x17", "rgb24"},
        // FFmpeg writes the chroma rows of an odd-width 10-bit Y4M half a sample short: an even
        // width.
        {"take.y4m", "34x17", "yuv422p10le"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string raw = Make(c.name, c.size, c.pixfmt, 3);
        const Result r = Convert({"-y", raw, P("out.qnm")});
        ASSERT_EQ(r.status, 0) << r.errors;
        EXPECT_EQ(r.errors, "");
        const Qnm qnm = ReadQnm(P("out.qnm"));
        EXPECT_EQ(std::to_string(qnm.width) + "x" + std::to_string(qnm.height), c.size);
        ASSERT_EQ(qnm.frames, 3);
        EXPECT_EQ(qnm.gbrp, ViewerFrames(raw, {0, 1, 2}));
        EXPECT_LE(LargestDifference(qnm.gbrp, FfmpegFrames(raw, c.size, c.pixfmt)), 1);
    }
}

// --start, --duration, --every and --frames pick frames by number at the file's rate: the
// name's, or --input-rate's.
TEST_F(RawInput, OptionsSelectFramesAtTheFilesRate)
{
    const std::string raw = Make("sel_32x18_50fps_yuv420p.yuv", "32x18", "yuv420p", 10);
    struct Case
    {
        std::vector<std::string> options;
        std::vector<int> frames;
    };
    const Case cases[] = {
        {{"--start", "0.1"}, {5, 6, 7, 8, 9}},
        {{"--duration", "0.06"}, {0, 1, 2}},
        {{"--every", "3"}, {0, 3, 6, 9}},
        {{"--every", "4", "--frames", "2"}, {0, 4}},
        {{"--start", "0.03", "--every", "2"}, {2, 4, 6, 8}},
        {{"--input-rate", "25", "--start", "0.2"}, {5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"-y", raw, P("out.qnm")});
        const Result r = Convert(arguments);
        ASSERT_EQ(r.status, 0) << r.errors;
        const Qnm qnm = ReadQnm(P("out.qnm"));
        EXPECT_EQ(qnm.frames, static_cast<int>(c.frames.size()));
        EXPECT_EQ(qnm.gbrp, ViewerFrames(raw, c.frames));
    }
    const Result scaled = Convert({"-y", "--size", "16x", raw, P("out.qnm")});
    ASSERT_EQ(scaled.status, 0) << scaled.errors;
    EXPECT_EQ(ReadQnm(P("out.qnm")).width, 16);
    EXPECT_EQ(ReadQnm(P("out.qnm")).height, 9);
    const Result none = Convert({"-y", "--start", "1", raw, P("out.qnm")});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.errors.find("no frames after --start"), std::string::npos) << none.errors;
}

// --info prints the guess and its reason; a name that does not settle it is refused with the
// reason and how to give the geometry, which the options then settle.
TEST_F(RawInput, InfoSaysTheGuessAndWhy)
{
    const std::string named = Make("info_32x18_50fps_yuv420p.yuv", "32x18", "yuv420p", 10);
    const std::string bare = P("take.yuv");
    fs::copy_file(named, bare);
    struct Case
    {
        std::vector<std::string> arguments;
        int status;
        std::string wanted;
    };
    const Case cases[] = {
        {{named},
         0,
         "frames: 10 (0.200 s)\ntransparency: none\ngeometry: 32x18 yuv420p, 50 fps (the name "
         "says 32x18 yuv420p; the length is 10 frames)\n"},
        {{bare},
         2,
         "take.yuv: cannot tell the frame size of this raw video: the name gives no frame size; "
         "give it with --input-size WxH and --input-format PIXFMT"},
        {{"--input-size", "32x18", bare},
         0,
         "geometry: 32x18 yuv420p, 25 fps (given 32x18; the length is 10 frames of yuv420p)"},
        {{"--input-size", "16x8", "--input-format", "yuv420p", "--input-rate", "30000/1001", bare},
         0,
         "frame rate: 29.97 (30000/1001) fps\nframes: 45 (1.502 s)\ntransparency: none\ngeometry: "
         "16x8 yuv420p, 30 fps (given 16x8 yuv420p; the length is 45 frames)"},
        {{"--input-size", "17x9", "--input-format", "yuv444p", bare},
         0,
         "frames: 18 (0.720 s)\ntransparency: none\ngeometry: 17x9 yuv444p, 25 fps (given 17x9 "
         "yuv444p; the length is 18.82 frames)\nnote: the last 378 bytes are not a whole frame "
         "and were left out"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"--info"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const Result r = Convert(arguments);
        EXPECT_EQ(r.status, c.status) << r.errors;
        EXPECT_NE((r.output + r.errors).find(c.wanted), std::string::npos) << r.output << r.errors;
    }
}

// What cannot be read as raw video says why, and writes nothing; a short last frame is no
// frame: a note, and the whole frames written.
TEST_F(RawInput, BadInputsSayWhy)
{
    const std::string raw = Make("bad_32x18_yuv420p.yuv", "32x18", "yuv420p", 2);
    Bytes longer = ReadAll(raw);
    longer.push_back(0);
    const std::string notWhole = dir_.Write("odd_32x18_yuv420p.yuv", longer);
    const std::string tall = dir_.Write("tall.gray", Bytes(65535, 128));
    const std::string empty = dir_.Write("empty_32x18_yuv420p.yuv", {});
    const std::string lying = dir_.Write("lying.y4m", [] {
        const std::string text = "YUV4MPEG2 W64 H48 F25:1 C420jpeg\nFRAME\nshort";
        return Bytes(text.begin(), text.end());
    }());
    const std::string unknown = dir_.Write("unknown.y4m", [] {
        const std::string text = "YUV4MPEG2 W2 H2 C420p11\nFRAME\n123456";
        return Bytes(text.begin(), text.end());
    }());
    // 4:4:4 with alpha is not the viewer's, but FFmpeg still reads it.
    const std::string alpha = Make("alpha.y4m", "32x18", "yuva444p", 2);
    struct Case
    {
        std::vector<std::string> arguments;
        int status;
        std::string wanted;
        int frames; // written; 0: nothing
    };
    const Case cases[] = {
        {{notWhole},
         2,
         "cannot tell the frame size of this raw video: the name says 32x18 yuv420p; the length "
         "is 2.001157 frames of yuv420p",
         0},
        {{"--input-size", "32x18", "--input-format", "yuv420p", notWhole},
         0,
         "odd_32x18_yuv420p.yuv: note: the last 1 byte is not a whole frame and was left out",
         2},
        {{"--input-format", "yuv999p", raw}, 2, "--input-format wants one of yuv420p,", 0},
        {{"--input-size", "32", raw}, 2, "--input-size wants WIDTHxHEIGHT, not '32'", 0},
        {{"--input-size", "32x18", Clip(2)},
         2,
         "--input-size, --input-format and --input-rate are for raw video files",
         0},
        {{"--input-size", "1x65535", tall}, 0, "", 1},
        {{"--input-size", "64x64", "--input-format", "gray", tall},
         0,
         "note: the last 4095 bytes are not a whole frame",
         15},
        {{"--input-size", "1024x1024", "--input-format", "gray", tall},
         1,
         "tall.gray: shorter than one frame of 1024x1024 gray",
         0},
        {{empty}, 1, "empty_32x18_yuv420p.yuv: the file is empty", 0},
        {{lying}, 1, "lying.y4m: no frames", 0},
        {{unknown}, 1, "unknown.y4m: damaged Y4M file: unknown colour space C420p11", 0},
        {{alpha}, 0, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back(P("out.qnm"));
        const Result r = Convert(arguments);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.errors.find(c.wanted), std::string::npos) << r.errors;
        EXPECT_EQ(fs::exists(P("out.qnm")), c.frames > 0);
        if (c.frames > 0) {
            EXPECT_EQ(ReadQnm(P("out.qnm")).frames, c.frames);
        }
        std::error_code ignored;
        fs::remove(P("out.qnm"), ignored);
    }
}

// Frames cut from the file while it is read are lost: counted (an import then exits with 3), or
// for --compare a failure; never read as black.
TEST_F(RawInput, FramesCutAwayWhileReadingAreLostNotBlack)
{
    const std::string raw = Make("cut_32x18_yuv420p.yuv", "32x18", "yuv420p", 4);
    const std::string reading = P("reading_32x18_yuv420p.yuv");
    constexpr std::uintmax_t kFrameBytes = 32 * 18 * 3 / 2;
    for (const auto damage :
         {Convert::InputFrames::Damage::Skip, Convert::InputFrames::Damage::Fail}) {
        SCOPED_TRACE(damage == Convert::InputFrames::Damage::Skip ? "skip" : "fail");
        fs::copy_file(raw, reading, fs::copy_options::overwrite_existing);
        Convert::RawVideoFrames frames(reading, Convert::Options{}, damage);
        ASSERT_TRUE(frames.Next());
        fs::resize_file(reading, 2 * kFrameBytes + 100);
        ASSERT_TRUE(frames.Next()); // frame 1 is still whole
        if (damage == Convert::InputFrames::Damage::Skip) {
            EXPECT_FALSE(frames.Next());
            EXPECT_EQ(frames.Undecodable(), 2);
            EXPECT_EQ(frames.FirstDamaged(), reading);
        } else {
            EXPECT_THROW(frames.Next(), Failure);
        }
    }
}

// Either side of --compare may be Y4M or raw; the input options give a raw side's geometry.
TEST_F(RawInput, CompareTakesY4mAndRawOnEitherSide)
{
    const std::string raw = Make("cmp_32x18_yuv420p.yuv", "32x18", "yuv420p", 3);
    const std::string y4m = Make("cmp.y4m", "32x18", "yuv420p", 3);
    const std::string bare = P("bare.yuv");
    fs::copy_file(raw, bare);
    ASSERT_EQ(Convert({raw, P("cmp.qnm")}).status, 0);
    struct Case
    {
        std::vector<std::string> arguments;
        int status;
        std::string wanted;
    };
    const Case cases[] = {
        {{raw, y4m}, 0, "identical 3"},
        {{y4m, raw}, 0, "identical 3"},
        {{P("cmp.qnm"), raw}, 0, "identical 3"},
        {{"--input-size", "32x18", y4m, bare}, 0, "identical 3"},
        {{y4m, bare}, 2, "bare.yuv: cannot tell the frame size of this raw video"},
        {{"--input-size", "32x18", y4m, P("cmp.qnm")},
         2,
         "--input-size, --input-format and --input-rate are for raw video files"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"--compare"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const Result r = Convert(arguments);
        EXPECT_EQ(r.status, c.status) << r.errors;
        EXPECT_NE((r.output + r.errors).find(c.wanted), std::string::npos) << r.output << r.errors;
    }
}

} // namespace
} // namespace ConvertTest
