// SPDX-License-Identifier: MIT
// Y4M and raw video files opened the way the viewer, B and the thumbnailer open every file
// (Module1::Prepare), then read frame by frame: the format chosen, the frames, black past the
// end, the name the info box shows and the file's own samples.
#include "core/Module1.h"
#include "core/RawFrameSource.h"
#include "render/YuvToRgb.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the characters as bytes with no terminating zero, so a header's byte length is its
// character count.
Bytes Text(const std::string& text)
{
    return {text.begin(), text.end()};
}

// Frame k of a width x height frame in `format`: every byte k + its offset, so that frames differ.
Bytes RawFrame(const RawVideo::SampleFormat& format, int width, int height, int k)
{
    // The byte count comes from the format itself, so planar, semi-planar and packed layouts each
    // get their own frame size.
    Bytes bytes(static_cast<std::size_t>(*format.FrameBytes(width, height)));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Bytes stay within 64 to 191. Frame 0 starts 64, frame 1 starts 101, frame 2 starts 138.
        // For the up to four frames built here, 37k mod 128 is 0, 37, 74 or 111, so every offset
        // differs between frames.
        bytes[i] = static_cast<std::uint8_t>(64 + (k * 37 + i) % 128);
    }
    return bytes;
}

// A Y4M file needs its FRAME line before every frame. An empty frameLine leaves a raw file of
// frames back to back.
Bytes Frames(const RawVideo::SampleFormat& format, int width, int height, int frames,
             const std::string& frameLine = "")
{
    Bytes bytes;
    for (int k = 0; k < frames; ++k) {
        const Bytes line = Text(frameLine);
        bytes.insert(bytes.end(), line.begin(), line.end());
        const Bytes frame = RawFrame(format, width, height, k);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    return bytes;
}

// rejection holds the reason text when Prepare refuses the file; otherwise animation carries the
// opened source.
struct Loaded
{
    std::optional<std::string> rejection;
    Module1::LoadedAnimation animation;
};

Loaded Load(const std::string& path)
{
    Loaded loaded;
    // The callback answers every source with a default LoadRoom.
    loaded.rejection = Module1::Prepare(
        path, [](const Module1::FrameSource&) { return Module1::LoadRoom{}; }, loaded.animation);
    return loaded;
}

// Frame k as the source gives it, red then green then blue.
Bytes Shown(const Module1::FrameSource& source, std::int32_t k)
{
    // Computed in size_t so the width times height product is not formed in int.
    const std::size_t plane =
        static_cast<std::size_t>(source.Width()) * static_cast<std::size_t>(source.Height());
    // Filled with 0x55 first, so a read that leaves bytes unwritten cannot pass for black (0) or
    // for the expected colours.
    Bytes rgb(3 * plane, 0x55);
    const std::span<std::uint8_t> all(rgb);
    // Expected to succeed even for a frame past the end: that read must give black rather than
    // fail.
    EXPECT_TRUE(source.ReadFrame(
        k, {all.subspan(0, plane), all.subspan(plane, plane), all.subspan(2 * plane, plane)}));
    return rgb;
}

// The same generated frame goes through the reference conversion with the case's colour. The
// source's own reading is judged against that.
Bytes Expected(const RawVideo::SampleFormat& format, const RawVideo::Colour& colour, int width,
               int height, int k)
{
    const Bytes frame = RawFrame(format, width, height, k);
    const std::size_t plane = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    Bytes rgb(3 * plane);
    const std::span<std::uint8_t> all(rgb);
    RawVideo::ToRgbReference(
        format, colour, width, height, frame,
        {all.subspan(0, plane), all.subspan(plane, plane), all.subspan(2 * plane, plane)});
    return rgb;
}

struct SourceCase
{
    std::string name;
    std::string header; // "" for a raw file
    // A name looked up with RawVideo::FindFormat.
    const char* format;
    int width, height, frames;
    // Bytes cut off the end: a short last frame (a Y4M file only; a raw one would not fit the
    // name's size, and is refused for the dialog to ask).
    std::size_t cut;
    // The matrix and range the expected pixels are converted with. {} is the default, which the
    // names show as BT.601 limited.
    RawVideo::Colour colour;
    // The text the info box shows for the file.
    std::string formatName;
};

TEST(RawSources, FilesOpenInTheirFormatAndShowTheirFrames)
{
    using RawVideo::Matrix;
    using RawVideo::Range;
    // The raw cases carry their frame size in the file name, and their format in the name or the
    // extension. b.y4m loses 7 bytes, which leaves the second of its two frames short, so it has
    // one whole frame.
    const SourceCase cases[] = {
        {"a.y4m",
         "YUV4MPEG2 W6 H4 F25:1 C420jpeg\n",
         "yuv420p",
         6,
         4,
         3,
         0,
         {},
         "Y4M 4:2:0, BT.601 limited"},
        {"b.y4m",
         "YUV4MPEG2 W5 H3 C422p10 XCOLORRANGE=FULL\n",
         "yuv422p10le",
         5,
         3,
         2,
         7,
         {Matrix::Bt601, Range::Full},
         "Y4M 4:2:2 10-bit, BT.601 full"},
        {"mono.y4m", "YUV4MPEG2 W4 H2 Cmono16\n", "gray16le", 4, 2, 2, 0, {}, "Y4M gray 16-bit"},
        {"take_6x4_50fps_yuv420p10le.yuv",
         "",
         "yuv420p10le",
         6,
         4,
         3,
         0,
         {},
         "raw yuv420p10le, BT.601 limited"},
        {"cam_8x2.nv12", "", "nv12", 8, 2, 4, 0, {}, "raw nv12, BT.601 limited"},
        {"shot_3x3.rgb", "", "rgb24", 3, 3, 2, 0, {}, "raw rgb24"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory for each case, so names repeated across cases do not meet.
        const Fixtures::ScratchDir dir;
        const auto* format = RawVideo::FindFormat(c.format);
        Bytes bytes = Text(c.header);
        const Bytes frames =
            Frames(*format, c.width, c.height, c.frames, c.header.empty() ? "" : "FRAME\n");
        bytes.insert(bytes.end(), frames.begin(), frames.end());
        // A cut of 0 leaves the file whole.
        bytes.resize(bytes.size() - c.cut);
        const Loaded loaded = Load(dir.Write(c.name, bytes));
        ASSERT_FALSE(loaded.rejection) << *loaded.rejection;
        const auto& source = *loaded.animation.source;
        EXPECT_EQ(source.FormatName(), c.formatName);
        EXPECT_EQ(source.Width(), c.width);
        EXPECT_EQ(source.Height(), c.height);
        // A cut shorter than a frame removes exactly one frame from the count.
        const int whole = c.cut == 0 ? c.frames : c.frames - 1; // a short last frame is not one
        EXPECT_EQ(source.FrameCount(), whole);
        EXPECT_EQ(source.CompleteFrames(), whole);
        for (int k = 0; k < whole; ++k) {
            EXPECT_TRUE(source.HasBytes(k));
            EXPECT_EQ(Shown(source, k), Expected(*format, c.colour, c.width, c.height, k))
                << "frame " << k;
        }
        EXPECT_FALSE(source.HasBytes(whole));
        // One frame past the end has no bytes, yet it reads as all zeros.
        EXPECT_EQ(Shown(source, whole), Bytes(3 * std::size_t(c.width * c.height), 0));
    }
}

TEST(RawSources, TheFileOwnSamplesAreGivenAtAPixel)
{
    const Fixtures::ScratchDir dir;
    const auto* format = RawVideo::FindFormat("yuv420p10le");
    const Loaded loaded = Load(dir.Write("x_4x2_yuv420p10le.yuv", Frames(*format, 4, 2, 2)));
    ASSERT_FALSE(loaded.rejection);
    // Arguments are frame 1, column 3, row 1.
    const auto samples = loaded.animation.source->SamplesAt(1, 3, 1);
    ASSERT_TRUE(samples);
    const Bytes frame = RawFrame(*format, 4, 2, 1);
    // Y at (3, 1) is sample 7 of the luma plane; Cb and Cr at chroma (1, 0).
    EXPECT_EQ(samples->values[0], frame[14] | frame[15] << 8);
    // In a 4x2 frame the luma plane is 8 samples of 2 bytes, bytes 0 to 15. Cb is 2x1 samples at
    // bytes 16 to 19, so its sample 1 is bytes 18 and 19. Cr follows at 20 to 23.
    EXPECT_EQ(samples->values[1], frame[18] | frame[19] << 8);
    EXPECT_EQ(samples->values[2], frame[22] | frame[23] << 8);
    EXPECT_STREQ(samples->names[1], "Cb");
    EXPECT_EQ(samples->bitDepth, 10);
    // Frame and position out of range give no samples at all, rather than zeros.
    EXPECT_FALSE(loaded.animation.source->SamplesAt(2, 0, 0)) << "no frame 2";
    EXPECT_FALSE(loaded.animation.source->SamplesAt(0, 4, 0)) << "outside the frame";
}

TEST(RawSources, FilesThatCannotBeShownSayWhy)
{
    // 1920 x 1080 bytes against a 4:2:0 frame of 1.5 bytes a pixel gives 0.67 frames. That is
    // exactly one 8-bit gray frame.
    const std::pair<std::string, Bytes> cases[] = {
        {"clip_1920x1080.yuv", Bytes(1920 * 1080, 1)}, // two thirds of a 4:2:0 frame
        {"clip.yuv", Bytes(100, 1)},
        {"a.y4m", Text("YUV4MPEG2 W4 H2 C420p11\nFRAME\n")},
        {"b.y4m", Text("YUV4MPEG2 W4 H2 Cmono\nFRAMX\n12345678")},
    };
    // For b.y4m, the header "YUV4MPEG2 W4 H2 Cmono\n" is 22 bytes, so the misspelt line starts at
    // byte 22.
    const std::string reasons[] = {
        "cannot tell the frame size of this raw video: the name says 1920x1080; the length is "
        "0.67 frames of yuv420p; it fits 1920x1080 gray (1 frame)",
        "cannot tell the frame size of this raw video: the name gives no frame size",
        "damaged Y4M file: unknown colour space C420p11",
        "damaged Y4M file: no FRAME line at byte 22: the header's size or colour space does not "
        "match the frames",
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Fixtures::ScratchDir dir;
        const Loaded loaded = Load(dir.Write(cases[i].first, cases[i].second));
        // Prepare puts "damaged Y4M file: " before the header and frame-table reasons.
        EXPECT_EQ(loaded.rejection, reasons[i]) << cases[i].first;
    }
}

TEST(RawSources, AFileCutWhileShownGivesBlackNotAPartFrame)
{
    const Fixtures::ScratchDir dir;
    const auto* format = RawVideo::FindFormat("yuv444p");
    // yuv444p at 4x4 is 48 bytes a frame, so 144 bytes in all.
    const std::string path = dir.Write("c_4x4_yuv444p.yuv", Frames(*format, 4, 4, 3));
    const Loaded loaded = Load(path);
    ASSERT_FALSE(loaded.rejection);
    Bytes cut = Frames(*format, 4, 4, 3);
    // 134 bytes remain: two whole frames and 38 bytes of the third.
    cut.resize(cut.size() - 10);
    dir.Write("c_4x4_yuv444p.yuv", cut);
    const auto& source = *loaded.animation.source;
    // The count follows the file as it is now, not its length when opened.
    EXPECT_EQ(source.CompleteFrames(), 2);
    // The part-written third frame shows black, not its 38 surviving bytes.
    EXPECT_EQ(Shown(source, 2), Bytes(3 * 16, 0));
    EXPECT_EQ(Shown(source, 1), Expected(*format, {}, 4, 4, 1));
}

} // namespace
