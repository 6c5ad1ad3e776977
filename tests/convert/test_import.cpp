// SPDX-License-Identifier: MIT
// Making QNM files: the frames, as FFmpeg gives them, of every kind of input; damaged inputs;
// transparency; the format's offset limit.
#include "tests/convert/ConvertFixture.h"

#include <algorithm>
#include <array>

namespace ConvertTest {
namespace {

TEST_F(QnmConvert, ImportGivesExactlyWhatFfmpegGivesAsGbrp)
{
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=40x30:rate=5", "-frames:v", "4", "-c:v", "png",
            P("seq%02d.png")});
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=40x30:rate=5", "-frames:v", "4", P("anim.gif")});
    // The same frames numbered from 1001, where FFmpeg alone only looks for a first file 0 to 4.
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=40x30:rate=5", "-frames:v", "4", "-c:v", "png",
            "-start_number", "1001", P("late.%04d.png")});
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=34x18", "-vf", "format=rgb24,crop=33:17:0:0",
            "-frames:v", "1", P("single.png")});
    // One pixel wide, grey: swscale works past such rows.
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48", "-frames:v", "1", "-vf",
            "scale=1:7:flags=neighbor,format=gray", P("strip.png")});
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=40x30:rate=5", "-frames:v", "4", "-c:v",
            "libvpx-vp9", "-pix_fmt", "yuv444p", P("clip.webm")});
    // Pixels 64:45 as wide as high: shown 40 x 64 / 45 = 56.9, so 57 pixels wide.
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=40x30:rate=5,setsar=64/45", "-frames:v", "3",
            "-c:v", "ffv1", P("wide-pixels.mkv")});
    // Transparent pixel formats, all opaque: the same bytes as without transparency.
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=40x30:rate=5,format=yuva420p", "-frames:v", "3",
            "-c:v", "ffv1", P("opaque-yuva.mkv")});
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=40x30,format=rgba", "-frames:v", "1",
            P("opaque-rgba.png")});
    // The reduced case uses swscale's area filter with the converter's exact flags, the
    // enlarged ones its bicubic filter.
    const std::string exact = "+accurate_rnd+bitexact+full_chroma_int+full_chroma_inp";
    const std::vector<std::string> area{"-vf", "scale=32:24:flags=area" + exact};
    const std::vector<std::string> shown{"-vf", "scale=57:30:flags=bicubic" + exact};
    const std::vector<std::string> shownTaller{"-vf", "scale=114:60:flags=bicubic" + exact};
    struct Case
    {
        std::string what, input;
        std::vector<std::string> options, reference;
        int frames, width, height;
    };
    const Case cases[] = {
        {"H.264 4:2:0 mp4", Clip(), {}, {}, 20, 64, 48},
        {"PNG pattern", P("seq%02d.png"), {}, {}, 4, 40, 30},
        {"PNG pattern from 1001", P("late.%04d.png"), {}, {}, 4, 40, 30},
        {"animated GIF", P("anim.gif"), {}, {}, 4, 40, 30},
        {"single image, odd size", P("single.png"), {}, {}, 1, 33, 17},
        {"VP9 4:4:4 webm", P("clip.webm"), {}, {}, 4, 40, 30},
        {"grey image one pixel wide", P("strip.png"), {}, {}, 1, 1, 7},
        {"--size 32x (reduced)", Clip(), {"--size", "32x"}, area, 20, 32, 24},
        {"pixels 64:45, shown size", P("wide-pixels.mkv"), {}, shown, 3, 57, 30},
        {"pixels 64:45, --size x60 of the shown size",
         P("wide-pixels.mkv"),
         {"--size", "x60"},
         shownTaller,
         3,
         114,
         60},
        {"pixels 64:45, --stored-pixels", P("wide-pixels.mkv"), {"--stored-pixels"}, {}, 3, 40, 30},
        {"opaque yuva420p", P("opaque-yuva.mkv"), {"--background", "white"}, {}, 3, 40, 30},
        {"opaque RGBA image", P("opaque-rgba.png"), {"--background", "red"}, {}, 1, 40, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(P("out.qnm"));
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {c.input, P("out.qnm")});
        const Result r = Convert(arguments);
        ASSERT_EQ(r.status, 0) << r.errors;
        EXPECT_EQ(r.errors, ""); // no progress line when stderr is not a terminal
        const Qnm q = ReadQnm(P("out.qnm"));
        EXPECT_EQ(q.frames, c.frames);
        EXPECT_EQ(q.width, c.width);
        EXPECT_EQ(q.height, c.height);
        const bool late = c.input == P("late.%04d.png"); // same frames as seq%02d.png
        EXPECT_TRUE(q.gbrp == Reference(late ? P("seq%02d.png") : c.input, c.reference));
    }
}

// A damaged input keeps the frames that decode; one warning line says how many were lost, and
// the exit status (3) says the file is not all the input had. Nothing decodable is an error.
TEST_F(QnmConvert, DamagedInputKeepsWhatDecodesAndCountsWhatWasLost)
{
    // 40 frames with key frames 10 apart, the index at the front, so a cut file still opens.
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10", "-frames:v", "40", "-c:v",
            "libx264", "-g", "10", "-pix_fmt", "yuv420p", "-movflags", "+faststart",
            P("whole.mp4")});
    const Bytes whole = ReadAll(P("whole.mp4"));
    const Bytes all = Reference(P("whole.mp4"));
    const std::size_t frameBytes = 3 * 64 * 48;
    dir_.Write("cut.mp4", Bytes(whole.begin(), whole.begin() + whole.size() * 6 / 10));
    dir_.Write("header-only.mp4", Bytes(whole.begin(), whole.begin() + 3000));
    Bytes flipped = whole;
    for (std::size_t at = whole.size() / 3; at < whole.size(); at += whole.size() / 50) {
        flipped[at] ^= 0xff;
    }
    dir_.Write("flipped.mp4", flipped);
    // Three images, the middle one cut short.
    fs::create_directories(P("shots"));
    for (int k : {0, 1, 2}) {
        const std::string name = "shots/" + std::to_string(k) + ".png";
        Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=40x30", "-frames:v", "1", P(name)});
        if (k == 1) {
            fs::resize_file(P(name), fs::file_size(P(name)) / 2);
        }
    }
    struct Case
    {
        std::string input;
        int frames;        // announced, kept plus lost
        bool prefix;       // the frames kept are the first ones of the whole clip
        std::string named; // the file of a sequence the warning names
    };
    const Case cases[] = {
        {P("cut.mp4"), 40, true, ""},
        {P("flipped.mp4"), 40, false, ""},
        {P("shots"), 3, false, P("shots/1.png")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        fs::remove(P("d.qnm"));
        const Result r = Convert({c.input, P("d.qnm")});
        EXPECT_EQ(r.status, 3) << r.errors;
        EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
        const Qnm q = ReadQnm(P("d.qnm"));
        EXPECT_GT(q.frames, 0);
        const std::string lost = std::to_string(c.frames - q.frames);
        EXPECT_NE(r.errors.find(fs::path(c.input).filename().string() + ": warning: " + lost +
                                (lost == "1" ? " frame" : " frames") + " could not be decoded"),
                  std::string::npos)
            << r.errors;
        EXPECT_EQ(r.errors.find(" (the first in " + c.named + ")") != std::string::npos,
                  !c.named.empty())
            << r.errors;
        if (c.prefix) {
            EXPECT_TRUE(RawFrame(q.gbrp, frameBytes * q.frames, 0) ==
                        RawFrame(all, frameBytes * q.frames, 0));
        }
    }
    const Result none = Convert({P("header-only.mp4"), P("d.qnm"), "--force"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.errors.find("header-only.mp4: no frame could be decoded"), std::string::npos)
        << none.errors;
    // Comparing reads every frame or fails: a lost frame would pair the wrong ones.
    EXPECT_EQ(Convert({"--compare", P("cut.mp4"), P("whole.mp4")}).status, 2);
}

// Transparent pixels show the background, composited at the frame's own size before any
// scaling, so the colours hidden under them never show.
TEST_F(QnmConvert, TransparentPixelsShowTheBackground)
{
    // Opacity rising from 0 at the left to 255 at the right, over testsrc2's colours; and a GIF
    // whose left part is its transparent colour.
    const std::string source = "testsrc2=size=52x30:rate=5:duration=0.4,format=rgba,geq=r='r(X,"
                               "Y)':g='g(X,Y)':b='b(X,Y)':a=";
    Ffmpeg({"-f", "lavfi", "-i", source + "'X*5'", "-frames:v", "1", P("ramp.png")});
    const std::string palette =
        "split[a][b];[a]palettegen=reserve_transparent=1[p];[b][p]paletteuse=alpha_threshold=128";
    Ffmpeg({"-f", "lavfi", "-i", source + "'if(lt(X,20),0,255)'", "-filter_complex", palette,
            P("cut-out.gif")});
    const std::size_t plane = 52 * 30;
    struct Case
    {
        std::string input;
        std::vector<std::string> options;
        std::array<unsigned, 3> gbr; // the background's green, blue, red
    };
    const Case cases[] = {
        {P("ramp.png"), {}, {0, 0, 0}},
        {P("ramp.png"), {"--background", "white"}, {255, 255, 255}},
        {P("ramp.png"), {"--background=#1e90ff"}, {0x90, 0xff, 0x1e}},
        {P("cut-out.gif"), {"--background", "white"}, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input + " " + ::testing::PrintToString(c.options));
        Ffmpeg({"-i", c.input, "-frames:v", "1", "-pix_fmt", "gbrap", "-f", "rawvideo",
                P("gbra.raw")});
        const Bytes gbra = ReadAll(P("gbra.raw"));
        ASSERT_EQ(gbra.size(), 4 * plane);
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--force", c.input, P("alpha.qnm")});
        const Result r = Convert(arguments);
        ASSERT_EQ(r.status, 0) << r.errors;
        const Qnm q = ReadQnm(P("alpha.qnm"));
        ASSERT_GE(q.gbrp.size(), 3 * plane);
        int wrong = 0, transparent = 0;
        for (std::size_t i = 0; i < plane; ++i) {
            const unsigned a = gbra[3 * plane + i];
            transparent += a == 0;
            for (std::size_t ch = 0; ch < 3; ++ch) {
                const unsigned want =
                    (gbra[ch * plane + i] * a + c.gbr[ch] * (255 - a) + 127) / 255;
                wrong += q.gbrp[ch * plane + i] != want;
            }
        }
        EXPECT_GT(transparent, 0);
        EXPECT_EQ(wrong, 0);
    }
    // Pure green shown, pure red hidden: reduced, no red may bleed into the edge.
    const std::string greenOverHiddenRed =
        "color=c=red:size=64x48,format=rgba,geq=r='if(lt(X,32),255,0)':g='if(lt(X,32),0,255)'"
        ":b=0:a='if(lt(X,32),0,255)'";
    Ffmpeg({"-f", "lavfi", "-i", greenOverHiddenRed, "-frames:v", "1", P("hidden.png")});
    const Result r = Convert({"--size", "20x", P("hidden.png"), P("hidden.qnm")});
    ASSERT_EQ(r.status, 0) << r.errors;
    const Qnm q = ReadQnm(P("hidden.qnm"));
    ASSERT_EQ(q.width, 20);
    const std::size_t reduced = static_cast<std::size_t>(q.width) * q.height;
    const auto red = q.gbrp.begin() + static_cast<std::ptrdiff_t>(2 * reduced);
    EXPECT_EQ(*std::max_element(red, red + static_cast<std::ptrdiff_t>(reduced)), 0);
}

// A --size that cannot be made is refused for what stands in its way, naming the size asked
// for rather than the source's or its pixel format: FFmpeg's largest frame, the memory budget,
// a change of size FFmpeg's scaler refuses. Nothing is written.
TEST_F(QnmConvert, ASizeThatCannotBeMadeSaysWhy)
{
    const std::string clip = Clip(2);
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240", "-frames:v", "1", "-pix_fmt", "yuv420p",
            P("wide.mp4")});
    const std::string ffmpegLimit =
        " pixels (about 268 million pixels at most, such as 16000 x 16000)\n";
    struct Case
    {
        std::string size, input, line;
        bool capped = false; // under an address-space limit of 1 GiB, a budget of 512 MiB
    };
    const Case cases[] = {
        {"20000x20000", clip,
         "--size 20000x20000: FFmpeg cannot hold frames of 20000 x 20000" + ffmpegLimit},
        {"46341x46341", clip,
         "--size 46341x46341: FFmpeg cannot hold frames of 46341 x 46341" + ffmpegLimit},
        // The other side follows the source's aspect.
        {"x65536", clip, "--size x65536: FFmpeg cannot hold frames of 87381 x 65536" + ffmpegLimit},
        {"65535x1", P("wide.mp4"),
         "FFmpeg's scaler cannot scale frames of 320 x 240 to 65535 x 1; a size nearer theirs "
         "may work\n"},
        {"12000x12000", clip,
         "--size 12000x12000: frames of 12000 x 12000 pixels are too large for this computer's "
         "memory (",
         true},
    };
    const auto before = Fixtures::FolderNames(P(""));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
#if defined(__SANITIZE_ADDRESS__)
        if (c.capped) {
            continue; // AddressSanitizer cannot start under the cap
        }
#endif
        std::vector<std::string> arguments{"--size", c.size, c.input, P("o.qnm")};
        if (c.capped) {
            arguments.insert(arguments.begin(), {"--as=1073741824", QNM_CONVERT});
        }
        const Result r = ChildProcess::Run(c.capped ? "prlimit" : QNM_CONVERT, arguments);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.errors.rfind("qnm-convert: " + c.input + ": " + c.line, 0), 0U) << r.errors;
        EXPECT_EQ(Fixtures::FolderNames(P("")), before);
    }
}

// Every plane offset of a QNM file must fit a signed 32-bit value: at 4096 x 4096 pixels that is
// 42 frames. Without writing gigabytes: an input whose length is known is refused before anything
// is written, --allow-large is shown to lift the refusal by a file size limit that stops the
// write instead, and --info reads a sparse file past the limit.
TEST_F(QnmConvert, FramesPastTheOffsetLimitAreRefusedUnlessAllowed)
{
    const std::string clip = Clip(50);
    const auto before = Fixtures::FolderNames(P(""));
    // Under a file size limit, so a regression fails here instead of filling the disk.
    const std::string limit = "--fsize=1000000";
    Result r = ChildProcess::Run("prlimit",
                                 {limit, QNM_CONVERT, "--size", "4096x4096", clip, P("big.qnm")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.errors.find("clip50.mp4: has about 50 frames of 4096 x 4096 pixels; a QNM file "
                            "holds 42 at this size"),
              std::string::npos)
        << r.errors;
    EXPECT_NE(r.errors.find("--allow-large"), std::string::npos) << r.errors;
    EXPECT_EQ(Fixtures::FolderNames(P("")), before);

    r = ChildProcess::Run("prlimit", {limit, QNM_CONVERT, "--allow-large", "--size", "4096x4096",
                                      clip, P("big.qnm")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.errors.find("big.qnm: the file would be larger than"), std::string::npos)
        << r.errors;
    EXPECT_EQ(Fixtures::FolderNames(P("")), before);

    r = Convert({"--allow-large", Animation("small.qnm", 2, 2, 1), P("small.mkv")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.errors.find("--allow-large is for making QNM files"), std::string::npos);

    // 1000 x 1000 pixels: 716 frames fit; of 720, frames 708 to 719 have blue planes past it.
    struct Case
    {
        std::int32_t frames;
        bool past;
    };
    for (const Case& c : {Case{720, true}, Case{716, false}}) {
        SCOPED_TRACE(c.frames);
        const std::string large = dir_.Write("large.qnm", QnmWriter::Header(999, 999, c.frames));
        fs::resize_file(large, 20 + std::uintmax_t{3} * 1000000 * std::uintmax_t(c.frames));
        r = Convert({"--info", large});
        ASSERT_EQ(r.status, 0) << r.errors;
        EXPECT_NE(r.output.find("complete\n"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("past the 32-bit offset limit: frames from 708 on have planes "
                                "beyond byte 2147483647") != std::string::npos,
                  c.past)
            << r.output;
    }
}

} // namespace
} // namespace ConvertTest
