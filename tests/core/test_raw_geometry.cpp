// SPDX-License-Identifier: MIT
// The geometry of raw video files guessed from their names and their folders' names, weighed
// against their lengths.
#include "core/RawGeometry.h"
#include "core/RawNameClues.h"

#include <gtest/gtest.h>
#include <string>

namespace {

constexpr std::int64_t k1080p420 = 1920 * 1080 * 3 / 2;

struct GuessCase
{
    std::string path;
    std::int64_t length;
    bool settled;
    std::string best; // Describe() of the best guess, "" for none
    std::string reason;
};

TEST(RawGeometry, NamesSettleTheGeometryOnlyWhenTheLengthAgrees)
{
    const GuessCase cases[] = {
        {"/v/take_1920x1080_50fps_yuv420p10le.yuv", k1080p420 * 2 * 10, true,
         "1920x1080 yuv420p10le, 50 fps",
         "the name says 1920x1080 yuv420p10le; the length is 10 frames"},
        {"clip_1920x1080.yuv", k1080p420 * 100, true, "1920x1080 yuv420p, 25 fps",
         "the name says 1920x1080; the length is 100 frames of yuv420p"},
        {"CLIP-1280X720-nv12.raw", 1280 * 720 * 3 / 2 * 3, true, "1280x720 nv12, 25 fps",
         "the name says 1280x720 nv12; the length is 3 frames"},
        {"a_640*480_uyvy422.yuv", 640 * 480 * 2 * 7, true, "640x480 uyvy422, 25 fps",
         "the name says 640x480 uyvy422; the length is 7 frames"},
        // Size names, a rate in Hz, NTSC rates, a bare rate after the size.
        {"/seq/foreman_cif_30Hz.yuv", 352 * 288 * 3 / 2 * 300, true, "352x288 yuv420p, 30 fps",
         "the name says 352x288; the length is 300 frames of yuv420p"},
        {"news_qcif.yuv", 176 * 144 * 3 / 2, true, "176x144 yuv420p, 25 fps", ""},
        {"city_4k_59.94fps.yuv", 3840 * 2160 * 3 / 2, true, "3840x2160 yuv420p, 59.9 fps", ""},
        {"BQTerrace_1920x1080_60.yuv", k1080p420 * 2, true, "1920x1080 yuv420p, 60 fps", ""},
        {"park_1080p50.yuv", k1080p420, true, "1920x1080 yuv420p, 50 fps", ""},
        // A bit depth turns the 8-bit planar format into its deeper one.
        {"x_720p_10bit.yuv", 1280 * 720 * 3 * 4, true, "1280x720 yuv420p10le, 25 fps", ""},
        {"x_720p_gray_16b.raw", 1280 * 720 * 2 * 5, true, "1280x720 gray16le, 25 fps", ""},
        {"x_720p_yuv422p_10b.yuv", 1280 * 720 * 4 * 2, true, "1280x720 yuv422p10le, 25 fps", ""},
        // The extension names the format.
        {"shot_320x240.rgb", 320 * 240 * 3 * 2, true, "320x240 rgb24, 25 fps",
         "the name says 320x240 rgb24; the length is 2 frames"},
        {"shot_320x240.gray", 320 * 240 * 9, true, "320x240 gray, 25 fps", ""},
        {"shot_320x240.nv21", 320 * 240 * 3 / 2, true, "320x240 nv21, 25 fps", ""},
        // The folder fills what the file name leaves open, never overrides it.
        {"/data/1920x1080_25fps/frames.yuv", k1080p420 * 4, true, "1920x1080 yuv420p, 25 fps", ""},
        {"/data/1280x720_yuv444p/clip_1920x1080.yuv", 1920 * 1080 * 3 * 2, true,
         "1920x1080 yuv444p, 25 fps", ""},
        // The length disagrees: not settled, and the reason says by how much.
        {"clip_1920x1080.yuv", k1080p420 * 199 / 2, false, "1920x1080 yuv420p, 25 fps",
         "the name says 1920x1080; the length is 99.5 frames of yuv420p"},
        // What FFmpeg assumes of raw video wins where another format would fit too: three
        // 4:2:2 frames are four 4:2:0 ones.
        {"clip_1920x1080.yuv", 1920 * 1080 * 2 * 3, true, "1920x1080 yuv420p, 25 fps",
         "the name says 1920x1080; the length is 4 frames of yuv420p"},
        {"clip_1920x1080_yuv420p.yuv", 1920 * 1080 * 2 * 5, false, "1920x1080 yuv420p, 25 fps",
         "the name says 1920x1080 yuv420p; the length is 6.67 frames of yuv420p"},
        // ... with what would fit instead when the name gave no format.
        {"clip_1920x1080.yuv", 1920 * 1080 * 2 * 5, false, "1920x1080 yuv422p, 25 fps",
         "the name says 1920x1080; the length is 6.67 frames of yuv420p; it fits 1920x1080 "
         "yuv422p (5 frames), 1920x1080 gray (10 frames), 1920x1080 yuyv422 (5 frames) and 6 "
         "more"},
        // Two sizes that both fit.
        {"a_1920x1080_to_960x540.yuv", 1920 * 1080 * 3 / 2 * 4, false, "1920x1080 yuv420p, 25 fps",
         "the name says 1920x1080 and 960x540; the length fits 1920x1080 yuv420p (4 frames) and "
         "960x540 yuv420p (16 frames)"},
        // No size in the name: common sizes are offered, never settled.
        {"/data/clip.rgb", 1280 * 720 * 3, false, "1280x720 rgb24, 25 fps",
         "the name gives no frame size; the length fits 1280x720 rgb24 (1 frame) and 640x480 "
         "rgb24 (3 frames)"},
        {"clip.yuv", 12345, false, "", "the name gives no frame size"},
        {"clip_1920x1080.yuv", 0, false, "", "the file is empty"},
        // Numbers that are no sizes.
        {"clip_0x1080.yuv", 99, false, "", "the name gives no frame size"},
        {"clip_99999999x1.yuv", 99, false, "", "the name gives no frame size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " of " + std::to_string(c.length) + " bytes");
        const RawGeometry::Guess guess = RawGeometry::FromName(c.path, c.length);
        EXPECT_EQ(guess.settled, c.settled);
        EXPECT_EQ(guess.best ? RawGeometry::Describe(*guess.best) : "", c.best);
        if (!c.reason.empty()) {
            EXPECT_EQ(guess.reason, c.reason);
        }
        for (const auto& fitting : guess.fitting) {
            EXPECT_EQ(*fitting.format->FrameBytes(fitting.width, fitting.height) * fitting.frames,
                      c.length);
        }
    }
}

TEST(RawGeometry, EveryFormatNameIsKnownInAnyCase)
{
    for (const auto& format : RawVideo::KnownFormats()) {
        std::string upper(format.name);
        for (char& ch : upper) {
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        const auto clues = RawGeometry::CluesOf("clip_" + upper);
        ASSERT_EQ(clues.formats.size(), 1U) << format.name;
        EXPECT_EQ(clues.formats.front(), &format);
    }
}

TEST(RawGeometry, RawExtensionsAreTold)
{
    for (const char* extension :
         {"yuv", "YUV", "rgb", "raw", "gray", "nv12", "nv21", "bgr", "yuyv", "uyvy"}) {
        EXPECT_TRUE(RawGeometry::IsRawExtension(extension)) << extension;
    }
    for (const char* extension : {"qnm", "y4m", "mp4", "", "yuv4"}) {
        EXPECT_FALSE(RawGeometry::IsRawExtension(extension)) << extension;
    }
}

TEST(SampleFormat, FrameBytesRoundChromaUpAndRefuseOverflow)
{
    const std::tuple<const char*, std::int64_t, std::int64_t, std::int64_t> cases[] = {
        {"yuv420p", 5, 3, 15 + 2 * 3 * 2},
        {"yuv411p", 5, 1, 5 + 2 * 2},
        {"yuv422p10le", 3, 2, 2 * (6 + 2 * 2 * 2)},
        {"nv12", 3, 3, 9 + 2 * 2 * 2},
        {"yuyv422", 3, 2, 4 * 2 * 2},
        {"gray16le", 3, 2, 12},
        {"gbrp", 3, 2, 18},
        {"rgb24", 65535, 1, 65535 * 3},
    };
    for (const auto& [name, width, height, bytes] : cases) {
        EXPECT_EQ(RawVideo::FindFormat(name)->FrameBytes(width, height), bytes) << name;
    }
    const auto* yuv = RawVideo::FindFormat("yuv444p16le");
    EXPECT_EQ(yuv->FrameBytes(std::int64_t{1} << 31, std::int64_t{1} << 31), std::nullopt);
    EXPECT_EQ(yuv->FrameBytes(0, 5), std::nullopt);
}

} // namespace
