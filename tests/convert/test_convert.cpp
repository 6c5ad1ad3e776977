// SPDX-License-Identifier: MIT
// qnm-convert as a user runs it. Fixtures are made here with FFmpeg's own generators and the
// project's QNM writer; decoded frames are compared with what `ffmpeg -pix_fmt gbrp -f rawvideo`
// gives for the same input, byte for byte.
#include "convert/ExportFormats.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Fixtures.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using ChildProcess::Result;

Result Convert(const std::vector<std::string>& arguments,
               const std::function<void(pid_t)>& whileRunning = {})
{
    ChildProcess::Options options;
    options.whileRunning = whileRunning;
    return ChildProcess::Run(QNM_CONVERT, arguments, options);
}

// Waits until process `pid` holds an unnamed file (O_TMPFILE) open: its output is being written.
void WaitForUnnamedFile(pid_t pid)
{
    const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (int i = 0; i < 2000; ++i) {
        std::error_code error;
        for (const auto& fd : fs::directory_iterator(fds, error)) {
            const std::string target = fs::read_symlink(fd.path(), error).string();
            if (target.find("/#") != std::string::npos) {
                return;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "no unnamed file appeared";
}

// The name of an export to `format`: a frame number pattern for one file per frame.
std::string ExportName(const Convert::ExportFormat& format, const std::string& stem)
{
    return stem + (format.muxer == nullptr ? "%03d." : ".") + format.extension;
}

// FFmpeg's command line, for fixtures and reference frames.
void Ffmpeg(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {"-hide_banner", "-loglevel", "error", "-y"});
    const Result r = ChildProcess::Run("ffmpeg", arguments);
    ASSERT_EQ(r.status, 0) << r.errors;
}

std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A QNM file's frames in `ffmpeg -pix_fmt gbrp -f rawvideo` order: per frame green, blue, red.
struct Qnm
{
    int width = 0, height = 0, frames = 0;
    Bytes gbrp;
};

Qnm ReadQnm(const std::string& path)
{
    const Bytes q = ReadAll(path);
    Qnm result;
    if (q.size() < 20) {
        return result;
    }
    const auto word = [&](int at) {
        return static_cast<int>(q[at] | q[at + 1] << 8 | q[at + 2] << 16 | q[at + 3] << 24);
    };
    result.width = word(8) + 1;
    result.height = word(12) + 1;
    result.frames = word(16);
    const std::size_t plane = static_cast<std::size_t>(result.width) * result.height;
    const std::size_t n = static_cast<std::size_t>(result.frames);
    if (q.size() != 20 + 3 * n * plane) {
        ADD_FAILURE() << path << " has " << q.size() << " bytes for " << n << " frames";
        return result;
    }
    for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t c : {1u, 2u, 0u}) {
            const auto at = q.begin() + static_cast<std::ptrdiff_t>(20 + (c * n + k) * plane);
            result.gbrp.insert(result.gbrp.end(), at, at + static_cast<std::ptrdiff_t>(plane));
        }
    }
    return result;
}

// Frame k of a gbrp raw stream.
Bytes RawFrame(const Bytes& raw, std::size_t frameBytes, std::size_t k)
{
    const auto at = raw.begin() + static_cast<std::ptrdiff_t>(k * frameBytes);
    return {at, at + static_cast<std::ptrdiff_t>(frameBytes)};
}

class QnmConvert : public ::testing::Test
{
protected:
    std::string P(const std::string& name) const { return dir_.Path(name); }

    // A 10 fps test clip of `frames` frames, 64 x 48, H.264 4:2:0.
    std::string Clip(int frames = 20)
    {
        std::string path = P("clip" + std::to_string(frames) + ".mp4");
        if (!fs::exists(path)) {
            Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10", "-frames:v",
                    std::to_string(frames), "-c:v", "libx264", "-pix_fmt", "yuv420p", path});
        }
        return path;
    }

    Bytes Reference(const std::string& input, const std::vector<std::string>& filter = {})
    {
        std::vector<std::string> arguments{"-i", input};
        arguments.insert(arguments.end(), filter.begin(), filter.end());
        arguments.insert(arguments.end(), {"-pix_fmt", "gbrp", "-f", "rawvideo", P("ref.raw")});
        Ffmpeg(arguments);
        return ReadAll(P("ref.raw"));
    }

    // A QNM file whose pixels all differ, with few colours per frame (GIF keeps them exactly).
    std::string Animation(const std::string& name, int width, int height, int frames)
    {
        return dir_.Write(name, QnmWriter::Encode(width, height, frames, [](int k, int x, int y) {
                              return QnmWriter::Rgb{
                                  static_cast<std::uint8_t>(17 * x + 50 * k),
                                  static_cast<std::uint8_t>(29 * y + 3 * k),
                                  static_cast<std::uint8_t>(255 - 11 * x - 7 * y)};
                          }));
    }

    Fixtures::ScratchDir dir_;
};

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

TEST_F(QnmConvert, ImportKeepsTheFramesTheOptionsSelect)
{
    const std::string clip = Clip();
    const Bytes all = Reference(clip);
    const std::size_t frameBytes = 3 * 64 * 48;
    struct Case
    {
        std::vector<std::string> options;
        std::vector<std::size_t> frames; // indices into the clip
    };
    const Case cases[] = {
        {{"--start", "1"}, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {{"--frames", "3"}, {0, 1, 2}},
        {{"--every", "7"}, {0, 7, 14}},
        {{"--duration", "0.5"}, {0, 1, 2, 3, 4}},
        {{"--start=0.5", "--frames=4", "--every=2"}, {5, 7, 9, 11}},
        {{"--start", "0:01.8", "--duration", "10"}, {18, 19}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        fs::remove(P("cut.qnm"));
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {clip, P("cut.qnm")});
        const Result r = Convert(arguments);
        ASSERT_EQ(r.status, 0) << r.errors;
        const Qnm q = ReadQnm(P("cut.qnm"));
        ASSERT_EQ(static_cast<std::size_t>(q.frames), c.frames.size());
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            EXPECT_TRUE(RawFrame(q.gbrp, frameBytes, i) == RawFrame(all, frameBytes, c.frames[i]))
                << "frame " << i << " is not clip frame " << c.frames[i];
        }
    }
}

// Folders and globs in natural name order, and numbered sequences with gaps. The frames are one
// clip's, so each case says which of its frames it reads.
TEST_F(QnmConvert, SequencesFromFoldersGlobsAndPatternsWithGaps)
{
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=40x30:rate=5", "-frames:v", "12", "-c:v", "png",
            "-start_number", "0", P("all%02d.png")});
    const Bytes all = Reference(P("all%02d.png"));
    const std::size_t frameBytes = 3 * 40 * 30;
    // f1.png ... f12.png: in name order f10 would come before f2.
    fs::create_directories(P("shots"));
    fs::create_directories(P("gap"));
    fs::create_directories(P("empty"));
    for (int k = 0; k < 12; ++k) {
        char from[16];
        std::snprintf(from, sizeof from, "all%02d.png", k);
        fs::copy_file(P(from), P("shots/f" + std::to_string(k + 1) + ".png"));
        if (k != 4 && k != 5) { // 1005 and 1006 missing
            fs::copy_file(P(from), P("gap/r." + std::to_string(1001 + k) + ".png"));
        }
    }
    // What a folder holds besides its images is left alone.
    dir_.Write("shots/notes.txt", Bytes{'x'});
    fs::copy_file(P("all00.png"), P("shots/.hidden.png"));
    dir_.Write("empty/readme.txt", Bytes{'x'});
    struct Case
    {
        std::vector<std::string> arguments;
        std::vector<std::size_t> frames; // indices into the clip; none: refused
        std::string message;
    };
    const Case cases[] = {
        {{P("shots")}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, ""},
        {{P("shots/f*.png")}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, ""},
        {{P("shots/f1?.png")}, {9, 10, 11}, ""},
        {{P("shots/f[13].png")}, {0, 2}, ""},
        // 25 fps, as FFmpeg reads image sequences: 0.2 s is 5 frames.
        {{"--start", "0.2", "--frames", "3", P("shots")}, {5, 6, 7}, ""},
        {{"--every", "5", P("shots")}, {0, 5, 10}, ""},
        {{P("gap/r.%04d.png")},
         {},
         "gap/r.%04d.png: " + P("gap/r.1005.png") +
             " is missing: the sequence runs from 1001 to 1012 with 2 numbers missing"},
        {{"--skip-gaps", P("gap/r.%04d.png")},
         {0, 1, 2, 3, 6, 7, 8, 9, 10, 11},
         "r.%04d.png: warning: 2 numbers are missing from the sequence"},
        {{P("empty")}, {}, "empty: no images in this folder"},
        {{P("shots/*.jpg")}, {}, "shots/*.jpg: no file matches this pattern"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        fs::remove(P("seq.qnm"));
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back(P("seq.qnm"));
        const Result r = Convert(arguments);
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
        if (c.frames.empty()) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
            EXPECT_FALSE(fs::exists(P("seq.qnm")));
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.errors;
        EXPECT_EQ(r.errors.empty(), c.message.empty()) << r.errors;
        const Qnm q = ReadQnm(P("seq.qnm"));
        ASSERT_EQ(static_cast<std::size_t>(q.frames), c.frames.size());
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            EXPECT_TRUE(RawFrame(q.gbrp, frameBytes, i) == RawFrame(all, frameBytes, c.frames[i]))
                << "frame " << i << " is not clip frame " << c.frames[i];
        }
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

TEST_F(QnmConvert, StartAndDurationPickTheFramesFfmpegPicks)
{
    // 6 s at 25 fps with key frames 30 frames apart and B-frames, with sound starting before
    // the picture where the container allows: a seek lands anywhere in a group of pictures, in
    // MPEG-PS and MPEG-TS even after the time asked for.
    const std::vector<std::string> source{
        "-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-f", "lavfi", "-i", "sine", "-t", "6"};
    const std::vector<std::string> h264{"-c:v", "libx264", "-g", "30", "-bf", "2"};
    struct Container
    {
        std::string name;
        std::vector<std::string> encode;
    };
    const Container containers[] = {
        {"clip.mp4", {h264.begin(), h264.end()}},
        {"clip.mkv", {"-c:v", "libx264", "-g", "30", "-c:a", "libopus"}},
        {"clip.webm",
         {"-c:v", "libvpx-vp9", "-g", "30", "-deadline", "realtime", "-c:a", "libopus"}},
        {"clip.mpg", {"-c:v", "mpeg2video", "-g", "30", "-bf", "2", "-c:a", "mp2"}},
        {"clip.ts", {"-c:v", "libx264", "-g", "30", "-c:a", "aac"}},
        {"clip.gif", {"-an"}},
        {"seq%03d.png", {"-an"}},
    };
    for (const Container& c : containers) {
        std::vector<std::string> arguments = source;
        arguments.insert(arguments.end(), c.encode.begin(), c.encode.end());
        arguments.push_back(P(c.name));
        Ffmpeg(arguments);
    }
    // A QNM file holds no rate: its times count frames at --fps.
    ASSERT_EQ(Convert({P("seq%03d.png"), P("clip.qnm")}).status, 0);

    // Starts on a frame's time and between two. A --duration that ends between two frames is
    // left out: FFmpeg's -t rounds to its encoder's frame grid, and keeps one frame fewer than
    // the times say in some containers.
    struct Cut
    {
        std::string start, length, count;
    };
    const Cut cuts[] = {
        {"2", "--duration", "3"}, {"2.35", "--frames", "12"}, {"0.55", "--frames", "10"}};
    const std::size_t frameBytes = 3 * 64 * 48;
    for (const Container& c : containers) {
        for (const Cut& cut : cuts) {
            SCOPED_TRACE(c.name + " --start " + cut.start + " " + cut.length + " " + cut.count);
            const std::string ffmpegLength = cut.length == "--duration" ? "-t" : "-frames:v";
            const Bytes wanted = Reference(
                P(c.name), {"-ss", cut.start, ffmpegLength, cut.count, "-fps_mode", "passthrough"});
            fs::remove(P("cut.qnm"));
            const Result r =
                Convert({"--start", cut.start, cut.length, cut.count, P(c.name), P("cut.qnm")});
            ASSERT_EQ(r.status, 0) << r.errors;
            const Qnm got = ReadQnm(P("cut.qnm"));
            EXPECT_EQ(got.gbrp.size() / frameBytes, wanted.size() / frameBytes);
            EXPECT_TRUE(got.gbrp == wanted);
            if (c.name == "seq%03d.png") {
                for (const std::string& name : Fixtures::FolderNames(P(""))) {
                    if (name.starts_with("out")) {
                        fs::remove(P(name));
                    }
                }
                const Result e = Convert({"--fps", "25", "--start", cut.start, cut.length,
                                          cut.count, P("clip.qnm"), P("out%03d.png")});
                ASSERT_EQ(e.status, 0) << e.errors;
                EXPECT_TRUE(Reference(P("out%03d.png")) == wanted) << "exported from QNM";
            }
        }
    }
}

// Every row of the export table as a user meets it: the file holds the row's codec and every
// frame, only GIF's centisecond delays give a note at 60 fps, and what the row calls lossless
// comes back bit for bit.
TEST_F(QnmConvert, EveryExportFormatKeepsWhatItsRowPromises)
{
    // Odd sizes, so no format gets away with halving anything; at most 35 colours a frame, so
    // a GIF is exact too.
    const std::string original = Animation("a.qnm", 7, 5, 6);
    for (const Convert::ExportFormat& format : Convert::ExportFormats()) {
        SCOPED_TRACE(format.extension);
        const std::string exported = P(ExportName(format, "a"));
        const Result out = Convert({"--fps", "60", original, exported});
        ASSERT_EQ(out.status, 0) << out.errors;
        EXPECT_EQ(out.errors.find("GIF delays") != std::string::npos, format.centiseconds)
            << out.errors;
        const Result probe = ChildProcess::Run(
            "ffprobe", {"-v", "error", "-count_frames", "-show_entries",
                        "stream=codec_name,nb_read_frames", "-of", "csv=p=0", exported});
        EXPECT_EQ(probe.output, std::string(avcodec_get_name(format.codec)) + ",6\n");
        const Result back = Convert({exported, P("back.qnm")});
        ASSERT_EQ(back.status, 0) << back.errors;
        if (format.fidelity != Convert::Fidelity::Lossy) {
            EXPECT_TRUE(ReadAll(P("back.qnm")) == ReadAll(original));
        }
        EXPECT_EQ(ReadQnm(P("back.qnm")).frames, 6);
        fs::remove(P("back.qnm"));
    }
    // Numbered from 0, as the viewer numbers frames, or from --start-number.
    EXPECT_TRUE(fs::exists(P("a000.png")) && fs::exists(P("a005.png")));
    EXPECT_FALSE(fs::exists(P("a006.png")));
    ASSERT_EQ(Convert({"--start-number", "1001", original, P("b.%04d.png")}).status, 0);
    EXPECT_TRUE(fs::exists(P("b.1001.png")) && fs::exists(P("b.1006.png")));
    EXPECT_FALSE(fs::exists(P("b.1000.png")) || fs::exists(P("b.1007.png")));
}

// Every row that says it is lossless gives the frames back bit for bit at every size, the tiny
// ones included (FFV1 of FFmpeg 5.1 lost pixels of frames 2 pixels wide or high and refused a
// width of 1, and the export said it had succeeded), or it refuses. A row lossless up to 256
// colours gets frames with at most 256; the others noise.
TEST_F(QnmConvert, EveryLosslessExportIsExactAtEverySize)
{
    const auto noise = [](int k, int x, int y) {
        const auto u = [](int v) { return static_cast<std::uint32_t>(v); };
        const std::uint32_t h = ((u(k) * 7919u + u(x)) * 104729u + u(y) * 31337u) * 2654435761u;
        return QnmWriter::Rgb{static_cast<std::uint8_t>(h >> 24),
                              static_cast<std::uint8_t>(h >> 16),
                              static_cast<std::uint8_t>(h >> 8)};
    };
    const auto fewColours = [](int k, int x, int y) {
        const auto c = static_cast<std::uint8_t>(x + 3 * y + 5 * k);
        return QnmWriter::Rgb{c, static_cast<std::uint8_t>(255 - c),
                              static_cast<std::uint8_t>(c * 7)};
    };
    std::vector<std::pair<int, int>> sizes{{1280, 720}};
    for (int w = 1; w <= 5; ++w) {
        for (int h = 1; h <= 5; ++h) {
            sizes.emplace_back(w, h);
        }
    }
    for (const Convert::ExportFormat& format : Convert::ExportFormats()) {
        if (format.fidelity == Convert::Fidelity::Lossy) {
            continue;
        }
        for (const auto& [width, height] : sizes) {
            const std::string stem = std::string(format.extension) + std::to_string(width) + "x" +
                                     std::to_string(height);
            SCOPED_TRACE(stem);
            const std::string original =
                dir_.Write(stem + ".qnm",
                           QnmWriter::Encode(
                               width, height, 3,
                               format.fidelity == Convert::Fidelity::Exact ? noise : fewColours));
            const std::string exported = P(ExportName(format, stem));
            const Result out = Convert({original, exported});
            if (out.status != 0) {
                // A refusal must say so, and leave nothing.
                EXPECT_EQ(out.status, 1);
                EXPECT_NE(out.errors.find("lossless"), std::string::npos) << out.errors;
                continue;
            }
            const Result back = Convert({exported, P(stem + "-back.qnm")});
            ASSERT_EQ(back.status, 0) << back.errors;
            EXPECT_TRUE(ReadAll(P(stem + "-back.qnm")) == ReadAll(original));
        }
    }
}

// The manual page and README tell of every format --help lists, so a new row is not left out
// of them.
TEST_F(QnmConvert, EveryExportFormatIsDocumented)
{
    const Bytes page = ReadAll(QNM_CONVERT_MAN_PAGE);
    const Bytes readme = ReadAll(QNM_README);
    const std::string help = Convert({"--help"}).output;
    for (const Convert::ExportFormat& format : Convert::ExportFormats()) {
        SCOPED_TRACE(format.extension);
        const std::string extension = std::string(".") + format.extension;
        EXPECT_NE(help.find("\n  " + extension + "  "), std::string::npos) << help;
        EXPECT_NE(std::string(page.begin(), page.end()).find(".B " + extension + "\n"),
                  std::string::npos);
        EXPECT_NE(std::string(readme.begin(), readme.end()).find(extension), std::string::npos);
    }
}

// 4:2:0 plays everywhere but needs an even size: odd sizes are padded by a pixel and say so;
// --yuv444 keeps the size.
TEST_F(QnmConvert, Mp4IsH264AtTheRateAskedFor)
{
    struct Case
    {
        int width, height;
        std::vector<std::string> options;
        std::string stream; // ffprobe's codec, size, pixel format, rate, frames
        bool padded;
    };
    const Case cases[] = {
        {16, 12, {}, "h264,16,12,yuv420p,30000/1001,8", false},
        {7, 5, {}, "h264,8,6,yuv420p,30000/1001,8", true},
        {16, 5, {}, "h264,16,6,yuv420p,30000/1001,8", true},
        {7, 5, {"--yuv444"}, "h264,7,5,yuv444p,30000/1001,8", false},
        {16, 12, {"--yuv444"}, "h264,16,12,yuv444p,30000/1001,8", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stream);
        const std::string original = Animation("b.qnm", c.width, c.height, 8);
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"-y", "--fps", "30000/1001", original, P("b.mp4")});
        const Result r = Convert(arguments);
        ASSERT_EQ(r.status, 0) << r.errors;
        const std::string note = "b.mp4: note: " + std::to_string(c.width) + " x " +
                                 std::to_string(c.height) + " frames are written as ";
        EXPECT_EQ(r.errors.find(note) != std::string::npos, c.padded) << r.errors;
        EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), c.padded ? 1 : 0);
        const Result probe = ChildProcess::Run(
            "ffprobe", {"-v", "error", "-show_entries",
                        "stream=codec_name,width,height,pix_fmt,avg_frame_rate,nb_frames", "-of",
                        "csv=p=0", P("b.mp4")});
        EXPECT_EQ(probe.output, c.stream + "\n");
        // Lossy: only checked for what it is; the frames themselves come back through the
        // importer, the padding a copy of the edge (no dark seam).
        const Result back = Convert({"-y", P("b.mp4"), P("b2.qnm")});
        ASSERT_EQ(back.status, 0) << back.errors;
        const Qnm q = ReadQnm(P("b2.qnm"));
        ASSERT_EQ(q.frames, 8);
        const std::size_t plane = std::size_t(q.width) * q.height;
        for (int y = 0; y < q.height; ++y) {
            for (int x = c.width; x < q.width; ++x) {
                const std::size_t at = std::size_t(y) * q.width + x;
                EXPECT_NEAR(q.gbrp[2 * plane + at], q.gbrp[2 * plane + at - 1], 12)
                    << x << "," << y;
            }
        }
    }
    EXPECT_EQ(Convert({"--yuv444", Animation("c.qnm", 4, 4, 1), P("c.mkv")}).status, 2);
}

TEST_F(QnmConvert, GifFramesStartOnWholeCentiseconds)
{
    const std::string original = Animation("g.qnm", 4, 3, 5);
    struct Case
    {
        std::string fps;
        std::string starts; // ffprobe's packet times, in centiseconds
        bool note;          // faster than a GIF plays
    };
    const Case cases[] = {
        {"30", "0\n3\n7\n10\n13\n", false}, {"12.5", "0\n8\n16\n24\n32\n", false},
        {"60", "0\n2\n4\n6\n8\n", true},    {"150", "0\n2\n4\n6\n8\n", true},
        {"1999", "0\n2\n4\n6\n8\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        fs::remove(P("g.gif"));
        const Result r = Convert({"--fps", c.fps, original, P("g.gif")});
        ASSERT_EQ(r.status, 0) << r.errors;
        EXPECT_EQ(r.errors.find("browsers show delays under 2 as 10") != std::string::npos, c.note)
            << r.errors;
        const Result probe =
            ChildProcess::Run("ffprobe", {"-v", "error", "-show_entries", "packet=pts", "-of",
                                          "csv=p=0", P("g.gif")});
        EXPECT_EQ(probe.output, c.starts);
    }
}

TEST_F(QnmConvert, ExportTakesAFrameRange)
{
    const std::string original = Animation("c.qnm", 4, 3, 10);
    // At --fps 2, --start 1 is frame 2; then every 3rd frame, at most 3: frames 2, 5, 8.
    const Result r = Convert(
        {"--fps", "2", "--start", "1", "--every", "3", "--frames", "3", original, P("r%d.png")});
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_EQ(Convert({P("r%d.png"), P("r.qnm")}).status, 0);
    const Qnm cut = ReadQnm(P("r.qnm"));
    const Qnm all = ReadQnm(original);
    ASSERT_EQ(cut.frames, 3);
    const std::size_t frameBytes = 3 * 4 * 3;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(RawFrame(cut.gbrp, frameBytes, i) == RawFrame(all.gbrp, frameBytes, 2 + 3 * i));
    }

    // A truncated file is exported as the viewer shows it, black past the end, with a warning.
    Bytes bytes = ReadAll(original);
    bytes.resize(bytes.size() - 5);
    const Result t = Convert({dir_.Write("cut.qnm", bytes), P("cut.mkv")});
    EXPECT_EQ(t.status, 0);
    EXPECT_NE(t.errors.find("cut.qnm: warning: the file is truncated; frames from 9 on"),
              std::string::npos)
        << t.errors;
}

TEST_F(QnmConvert, InfoTellsCompleteTruncatedAndTrailing)
{
    Bytes good = QnmWriter::Encode(4, 2, 3, [](int, int, int) { return QnmWriter::Rgb{1, 2, 3}; });
    const std::size_t length = good.size(); // 20 + 3 x 3 x 8 = 92
    Bytes trailing = good;
    trailing.resize(length + 5, 0);
    struct Case
    {
        const char* what;
        Bytes bytes;
        std::string wanted;
    };
    const Case cases[] = {
        {"complete", good, "actual length: 92 bytes\ncomplete\n"},
        {"trailing", trailing, "trailing bytes: 5 after the last frame"},
        // The blue block starts at 20 + 2 x 3 x 8 = 68: frame 0's blue is whole, frame 1's not.
        {"cut in frame 1's blue plane", Bytes(good.begin(), good.begin() + 80),
         "truncated: 12 bytes missing; pixels are missing from frame 1 on (frames 0 to 0 are "
         "complete)"},
        {"cut in the green block", Bytes(good.begin(), good.begin() + 50),
         "pixels are missing from frame 0 on (no frame is complete)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir_.Write("i.qnm", c.bytes);
        const Result r = Convert({"--info", path});
        ASSERT_EQ(r.status, 0) << r.errors;
        const std::string& out = r.output;
        EXPECT_NE(out.find("frame size: 4 x 2 pixels (8 bytes per plane)\nframes: 3\nexpected "
                           "length: 92 bytes\n"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find(c.wanted), std::string::npos) << out;
    }
}

TEST_F(QnmConvert, InfoOfAMediaInputTellsRateAspectAndTransparency)
{
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=30000/1001,setsar=64/45", "-frames:v",
            "30", "-c:v", "libx264", "-pix_fmt", "yuv420p", P("ntsc.mp4")});
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=40x30,format=rgba", "-frames:v", "1",
            P("see-through.png")});
    fs::create_directories(P("shots"));
    for (const char* name : {"shots/b10.png", "shots/b9.png", "shots/n7.png", "shots/n10.png"}) {
        fs::copy_file(P("see-through.png"), P(name));
    }
    struct Case
    {
        std::vector<std::string> arguments;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{P("ntsc.mp4")},
         {"frame size: 64 x 48 pixels (yuv420p)\n",
          ("pixel aspect: 64:45 (shown as 91 x 48; a QNM file made from it is 91 x 48 unless "
           "--stored-pixels)\n"),
          "frame rate: 29.97 (30000/1001) fps\n", "frames: 30 (1.001 s)\n",
          "transparency: none\n"}},
        {{"--stored-pixels", P("ntsc.mp4")},
         {"a QNM file made from it is 64 x 48, as --stored-pixels asks)\n"}},
        {{P("see-through.png")},
         {"transparency: yes; transparent pixels show #000000 (black, the default; "
          "--background)\n"}},
        {{P("shots/n%d.png")},
         {"n%d.png: image sequence of 2 files, n7.png to n10.png (2 numbers missing: refused "
          "unless --skip-gaps)"}},
        {{"--background", "white", P("shots/b*")},
         {"b*: image sequence of 2 files, b9.png to b10.png; the first is png\n",
          "pixel aspect: 1:1 (square)\n",
          "frame rate: 25 fps (images hold none; --start and --duration count at this rate)\n",
          "transparency: yes; transparent pixels show #ffffff (--background)\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        std::vector<std::string> arguments{"--info"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Result r = Convert(arguments);
        ASSERT_EQ(r.status, 0) << r.errors;
        for (const std::string& line : c.lines) {
            EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
        }
    }
}

TEST_F(QnmConvert, BadInputsGiveOneLineAndWriteNothing)
{
    Ffmpeg({"-f", "lavfi", "-i", "sine", "-t", "0.2", P("sound.wav")});
    dir_.Write("wrong-magic.qnm", QnmWriter::Header(3, 3, 1, "QNM2"));
    dir_.Write("short.qnm", QnmWriter::Header(99, 99, 2)); // not even one plane
    // Frames of 2^20 x 2^20 in a sparse file: three planes would be 3 TiB of zeros.
    const std::string huge =
        dir_.Write("huge.qnm", QnmWriter::Header((1 << 20) - 1, (1 << 20) - 1, 1));
    fs::resize_file(huge, 20 + (std::uintmax_t{1} << 40));
    const std::string good = Animation("good.qnm", 4, 4, 2);
    // Wider than H.264 allows: x264 refuses, and says why in its own words.
    const std::string wide =
        dir_.Write("wide.qnm", QnmWriter::Encode(17000, 2, 1, [](int, int, int) {
                       return QnmWriter::Rgb{1, 2, 3};
                   }));
    // More frames than a QNM file holds: tiny raw frames at 1000 fps, in a container that gives
    // the count ahead (refused at once) and in one that does not (refused at frame 32769).
    for (const char* name : {"long.mov", "long.nut"}) {
        Ffmpeg({"-f", "lavfi", "-i", "color=size=2x2:rate=1000", "-t", "33", "-c:v", "rawvideo",
                "-pix_fmt", "rgb24", P(name)});
    }
    struct Case
    {
        std::vector<std::string> arguments;
        std::string message;
        int status;
    };
    const Case cases[] = {
        {{P("missing.mp4"), P("o.qnm")}, "missing.mp4: No such file or directory", 1},
        {{P("sound.wav"), P("o.qnm")}, "sound.wav: no video stream", 1},
        {{P("wrong-magic.qnm"), P("o.mkv")}, "wrong-magic.qnm: not a Quenmoor animation", 1},
        {{P("short.qnm"), P("o.mkv")}, "short.qnm: damaged Quenmoor animation: one frame plane", 1},
        {{"--info", P("short.qnm")}, "short.qnm: damaged Quenmoor animation", 1},
        {{good, P("o.avi")}, "o.avi: unknown output format", 2},
        {{huge, P("o.mkv")},
         "huge.qnm: frames of 1048576 x 1048576 pixels are too large for this computer's memory (",
         1},
        {{"--size", "0x10", Clip(), P("o.qnm")}, "--size wants a whole number from 1", 2},
        {{"--size", "-5", Clip(), P("o.qnm")}, "--size wants a whole number from 1", 2},
        {{"--size", "x", Clip(), P("o.qnm")}, "--size wants WIDTHxHEIGHT", 2},
        {{"--background", "nocolour", Clip(), P("o.qnm")}, "--background wants a colour", 2},
        {{"--stored-pixels", good, P("o.mkv")}, "are for making QNM files", 2},
        {{P("none%03d.png"), P("o.qnm")}, "none%03d.png: no file matches this pattern", 1},
        {{good, P("o.png")}, "needs a frame number pattern", 1},
        {{"--start", "5", good, P("o.mkv")}, "good.qnm: no frames in the range asked for", 1},
        {{P("long.mov"), P("o.qnm")}, "long.mov: has about 33000 frames, more than the 32768", 1},
        {{P("long.nut"), P("o.qnm")}, "long.nut: has more than 32768 frames", 1},
        {{wide, P("o.mp4")},
         "o.mp4: the libx264 encoder cannot start for frames of 17000 x 2: invalid width x height",
         1},
    };
    const auto before = Fixtures::FolderNames(P(""));
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Result r = Convert(c.arguments);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
        if (c.status == 1) {
            EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
            EXPECT_EQ(Occurrences(r.errors, P("")), 1) << "one file named once: " << r.errors;
        }
        EXPECT_EQ(Fixtures::FolderNames(P("")), before);
    }
    // Cut down, the long input is fine.
    EXPECT_EQ(Convert({"--frames", "100", P("long.mov"), P("o.qnm")}).status, 0);
    EXPECT_EQ(ReadQnm(P("o.qnm")).frames, 100);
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

TEST_F(QnmConvert, OutputsAreReplacedOnlyWhenAskedAndOnlyWhenRegular)
{
    const std::string good = Animation("good.qnm", 4, 4, 2);
    dir_.Write("taken.mkv", {'x'});
    Result r = Convert({good, P("taken.mkv")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.errors.find("taken.mkv: exists already (--force replaces it)"), std::string::npos);
    EXPECT_EQ(ReadAll(P("taken.mkv")), Bytes{'x'});
    for (const char* force : {"--force", "-y"}) {
        dir_.Write("taken.mkv", {'x'});
        EXPECT_EQ(Convert({force, good, P("taken.mkv")}).status, 0);
        EXPECT_GT(fs::file_size(P("taken.mkv")), 1u);
    }

    const std::string fifo = P("fifo.qnm");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/null", P("null.mkv")); // a device; a regression replaces only the link
    for (const std::string& special : {fifo, P("null.mkv")}) {
        SCOPED_TRACE(special);
        const std::string input = special == fifo ? Clip(2) : good;
        r = Convert({"--force", input, special});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.errors.find("not a regular file: left alone"), std::string::npos) << r.errors;
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(fs::read_symlink(P("null.mkv")), "/dev/null");

    const std::string odd = P("") + "/o\xff.mkv"; // not UTF-8: the very bytes name the file
    ASSERT_EQ(Convert({good, odd}).status, 0);
    EXPECT_TRUE(fs::is_regular_file(odd));
    ASSERT_EQ(Convert({odd, P("") + "/o\xfe.qnm"}).status, 0);
    EXPECT_TRUE(ReadAll(P("") + "/o\xfe.qnm") == ReadAll(good));
}

TEST_F(QnmConvert, AnInterruptedImportLeavesNothing)
{
    // The input comes through a FIFO that the test holds open, so the converter is still waiting
    // for frames when Ctrl+C comes; a stream of unknown length also takes the spill-file path.
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24", "-frames:v", "3", "-f", "yuv4mpegpipe",
            P("clip.y4m")});
    const Bytes stream = ReadAll(P("clip.y4m"));
    const std::string fifo = P("input.y4m");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const Result r = Convert({fifo, P("out.qnm")}, [&](pid_t pid) {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
        // Wait for the unnamed output to be open: the first frames are being written.
        WaitForUnnamedFile(pid);
        ::kill(pid, SIGINT);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::close(fd);
    });
    EXPECT_EQ(r.status, 130) << r.errors;
    EXPECT_NE(r.errors.find("input.y4m: interrupted; nothing written"), std::string::npos)
        << r.errors;
    EXPECT_EQ(Fixtures::FolderNames(P("")), (std::vector<std::string>{"clip.y4m", "input.y4m"}));
}

// A signal while the encoder drains, while the file is finished or right before it is named
// commits nothing and never exits 0; a second one ends the process at once. The converter
// raises the signals itself at the step QNM_CONVERT_TEST_SIGNALS names, so the step is known
// without timing.
TEST_F(QnmConvert, SignalsWhileFinishingNeverCommit)
{
    const std::string original = Animation("a.qnm", 64, 48, 30);
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10", "-frames:v", "12", "-c:v", "ffv1",
            P("clip.mkv")});
    struct Case
    {
        std::string input, output, plan;
        int status; // -1: ended by the second signal
    };
    const Case cases[] = {
        {"a.qnm", "o.mkv", "draining:INT", 130},     {"a.qnm", "o.mkv", "finishing:TERM", 130},
        {"a.qnm", "o.mkv", "committing:INT", 130},   {"a.qnm", "o.mp4", "draining:TERM", 130},
        {"a.qnm", "o.mp4", "committing:HUP", 130},   {"a.qnm", "o.gif", "finishing:INT", 130},
        {"a.qnm", "o%02d.png", "draining:INT", 130}, {"a.qnm", "o%02d.png", "committing:TERM", 130},
        {"clip.mkv", "o.qnm", "finishing:INT", 130}, {"clip.mkv", "o.qnm", "committing:TERM", 130},
        {"a.qnm", "o.mp4", "draining:INT,INT", -1},  {"clip.mkv", "o.qnm", "finishing:INT,INT", -1},
    };
    const auto before = Fixtures::FolderNames(P(""));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output + " " + c.plan);
        ChildProcess::Options options;
        options.environment = {"QNM_CONVERT_TEST_SIGNALS=" + c.plan};
        const Result r = ChildProcess::Run(QNM_CONVERT, {P(c.input), P(c.output)}, options);
        EXPECT_EQ(r.status, c.status) << r.errors;
        if (c.status == 130) {
            EXPECT_EQ(r.errors, "qnm-convert: " + P(c.input) + ": interrupted; nothing written\n");
        }
        EXPECT_EQ(Fixtures::FolderNames(P("")), before);
    }
    // Without a signal the same steps commit: the plan names steps the conversions pass.
    ChildProcess::Options options;
    options.environment = {"QNM_CONVERT_TEST_SIGNALS=elsewhere:INT"};
    EXPECT_EQ(ChildProcess::Run(QNM_CONVERT, {original, P("o.mkv")}, options).status, 0);
}

// An input that blocks while it is opened (a FIFO with a writer that sends nothing) is left at
// Ctrl+C through FFmpeg's interrupt callback, with the writer still open.
TEST_F(QnmConvert, AnInputThatBlocksOnOpenIsInterrupted)
{
    const std::string fifo = P("input.y4m");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int writer = -1;
    ChildProcess::Options options;
    options.whileRunning = [&](pid_t pid) {
        // Returns once the converter has the FIFO open for reading, long after its signal
        // handlers are installed: it then waits for the stream's first bytes.
        writer = ::open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(writer, 0);
        ::kill(pid, SIGINT);
    };
    // Only a converter that never notices the signal waits this long; the writer is closed then
    // so that the test ends either way.
    options.timeout = std::chrono::seconds(20);
    const Result r = ChildProcess::Run(QNM_CONVERT, {fifo, P("out.qnm")}, options);
    ::close(writer);
    EXPECT_EQ(r.status, 130) << r.errors;
    EXPECT_NE(r.errors.find("input.y4m: interrupted; nothing written"), std::string::npos)
        << r.errors;
    EXPECT_EQ(Fixtures::FolderNames(P("")), (std::vector<std::string>{"input.y4m"}));
}

TEST_F(QnmConvert, KilledOrOverSizedConversionsLeaveNoFileUnderAnyName)
{
    // A clip held open through a FIFO, so the import is still waiting when it is killed.
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24", "-frames:v", "3", "-f", "yuv4mpegpipe",
            P("clip.y4m")});
    const Bytes stream = ReadAll(P("clip.y4m"));
    ASSERT_EQ(::mkfifo(P("input.y4m").c_str(), 0600), 0);
    // Noise encodes slowly as PNG: the export is still encoding when it is killed.
    dir_.Write("noise.qnm", QnmWriter::Encode(320, 240, 150, [](int k, int x, int y) {
                   const auto u = [](int v) { return static_cast<std::uint32_t>(v); };
                   const std::uint32_t n = (u(k) * 7919u + u(x)) * 104729u + u(y) * 31337u;
                   const std::uint32_t h = n * 2654435761u;
                   return QnmWriter::Rgb{static_cast<std::uint8_t>(h >> 24),
                                         static_cast<std::uint8_t>(h >> 16),
                                         static_cast<std::uint8_t>(h >> 8)};
               }));
    struct Case
    {
        std::string what;
        std::vector<std::string> command;
        std::function<void(pid_t)> meanwhile;
        std::string message; // empty: killed
    };
    const auto feedAndKill = [&](pid_t pid) {
        const int fd = ::open(P("input.y4m").c_str(), O_WRONLY);
        ASSERT_EQ(::write(fd, stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
        WaitForUnnamedFile(pid);
        ::kill(pid, SIGKILL);
        ::close(fd);
    };
    const auto kill = [&](pid_t pid) {
        WaitForUnnamedFile(pid);
        ::kill(pid, SIGKILL);
    };
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240", "-frames:v", "30", "-c:v", "ffv1",
            P("big.mkv")});
    const std::string limit = "--fsize=50000"; // bytes; the outputs are several MB
    const auto before = Fixtures::FolderNames(P(""));
    const std::string tooLarge = "the file would be larger than this process or file system may";
    const Case cases[] = {
        {"import killed", {QNM_CONVERT, P("input.y4m"), P("out.qnm")}, feedAndKill, ""},
        {"PNG export killed", {QNM_CONVERT, P("noise.qnm"), P("out%03d.png")}, kill, ""},
        {"export over ulimit -f",
         {"prlimit", limit, QNM_CONVERT, P("noise.qnm"), P("out.mkv")},
         {},
         "out.mkv: " + tooLarge},
        {"import over ulimit -f",
         {"prlimit", limit, QNM_CONVERT, P("big.mkv"), P("out.qnm")},
         {},
         "out.qnm: " + tooLarge},
        {"PNG export over ulimit -f",
         {"prlimit", limit, QNM_CONVERT, P("noise.qnm"), P("out%03d.png")},
         {},
         tooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChildProcess::Options options;
        options.whileRunning = c.meanwhile;
        const Result r =
            ChildProcess::Run(c.command.front(), {c.command.begin() + 1, c.command.end()}, options);
        if (c.message.empty()) {
            EXPECT_EQ(r.status, -1) << r.errors;
        } else {
            EXPECT_EQ(r.status, 1) << r.errors;
            EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
            EXPECT_EQ(Occurrences(r.errors, P("")), 1) << "one file named once: " << r.errors;
        }
        auto after = Fixtures::FolderNames(P(""));
        after.erase(std::remove(after.begin(), after.end(), "clip.y4m"), after.end());
        auto wanted = before;
        wanted.erase(std::remove(wanted.begin(), wanted.end(), "clip.y4m"), wanted.end());
        EXPECT_EQ(after, wanted);
    }
}

// Under a real address-space limit of 1 GiB (a budget of 512 MiB) frames whose planes, decoder
// or encoder would pass the budget are refused before they are allocated, with the input and the
// sizes, and no file appears under any name; x264 gets fewer threads and less lookahead where
// that makes big frames fit.
TEST_F(QnmConvert, OverTheMemoryBudgetRefusesBeforeAllocating)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP()
        << "AddressSanitizer reserves terabytes for its shadow: it cannot start under the cap";
#endif
    // 746 KB of PNG that decodes to 300 MB, and the planes as much again.
    Ffmpeg({"-f", "lavfi", "-i", "color=c=red:size=10000x10000", "-frames:v", "1", P("big.png")});
    const auto sparse = [&](const std::string& name, int side) {
        std::string path =
            dir_.Write(name, QnmWriter::Header(side - 1, side - 1, 2)); // two black frames
        fs::resize_file(path, 20 + 6 * std::uintmax_t(side) * std::uintmax_t(side));
        return path;
    };
    const std::string big = sparse("big.qnm", 4096), fits = sparse("fits.qnm", 2048);
    // 30 frames of 3200 x 3200: x264 with one thread and no lookahead passes the budget; one
    // frame of it fits, x264 allocating frames only as they come.
    const std::string tall = dir_.Write("tall.qnm", QnmWriter::Header(3199, 3199, 30));
    fs::resize_file(tall, 20 + 90 * std::uintmax_t(3200) * 3200);
    const auto capped = [&](const std::vector<std::string>& arguments) {
        std::vector<std::string> command{"--as=1073741824", QNM_CONVERT};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return ChildProcess::Run("prlimit", command);
    };
    const auto before = Fixtures::FolderNames(P(""));
    struct Case
    {
        std::vector<std::string> arguments;
        std::string start; // of the one line
    };
    const std::string tooLarge = " pixels are too large for this computer's memory (";
    const Case refused[] = {
        {{P("big.png"), P("out.qnm")}, P("big.png") + ": frames of 10000 x 10000" + tooLarge},
        // The planes alone would fit, x264 with one thread and no lookahead not.
        {{big, P("out.mp4")}, big + ": frames of 4096 x 4096" + tooLarge},
        // FFV1 keeps about 140 bytes a pixel.
        {{big, P("out.mkv")}, big + ": frames of 4096 x 4096" + tooLarge},
        {{tall, P("out.mp4")}, tall + ": frames of 3200 x 3200" + tooLarge},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.arguments.back());
        const Result r = capped(c.arguments);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.errors.rfind("qnm-convert: " + c.start, 0), 0u) << r.errors;
        EXPECT_TRUE(r.errors.ends_with(" MiB at most)\n")) << r.errors;
        EXPECT_EQ(Fixtures::FolderNames(P("")), before);
    }
    // x264's defaults would hold about 900 MB for these frames.
    const Result bounded = capped({fits, P("fits.mp4")});
    EXPECT_EQ(bounded.status, 0) << bounded.errors;
    EXPECT_TRUE(fs::is_regular_file(P("fits.mp4")));
    const Result shortClip = capped({"--frames", "1", tall, P("short.mp4")});
    EXPECT_EQ(shortClip.status, 0) << shortClip.errors;
    EXPECT_TRUE(fs::is_regular_file(P("short.mp4")));
}

TEST_F(QnmConvert, HelpAndVersionGoToStdout)
{
    const Result help = Convert({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--every K"), std::string::npos);
    EXPECT_EQ(help.errors, "");
    EXPECT_EQ(
        ChildProcess::Run("sh", {"-c", std::string(QNM_CONVERT) + " --version >/dev/full"}).status,
        1);
    EXPECT_EQ(Convert({"--bogus"}).status, 2);
}

// --compare: the pairs a user meets, with the lines, the exit status and the trouble messages.
// A is 4 x 2 pixels, 2 frames; 8 pixels per plane make the expected PSNR easy to work out
// (one channel off by 10 at one pixel: MSE 100 / 8 = 12.5, 37.16 dB).
TEST_F(QnmConvert, CompareTellsHowFramesDiffer)
{
    const auto base = [](int k, int x, int y) {
        return QnmWriter::Rgb{static_cast<std::uint8_t>(17 * x + 50 * k),
                              static_cast<std::uint8_t>(29 * y + 3 * k),
                              static_cast<std::uint8_t>(255 - 11 * x - 7 * y)};
    };
    const auto write = [&](const std::string& name, int width, int frames,
                           const QnmWriter::PixelFunction& pixel) {
        return dir_.Write(name, QnmWriter::Encode(width, 2, frames, pixel));
    };
    const std::string a = write("a.qnm", 4, 2, base);
    const std::string same = write("same.qnm", 4, 2, base);
    const std::string pixelOff = write("pixel.qnm", 4, 2, [&](int k, int x, int y) {
        QnmWriter::Rgb c = base(k, x, y);
        if (k == 1 && x == 1 && y == 0) {
            c = {static_cast<std::uint8_t>(c.r + 10), static_cast<std::uint8_t>(c.g + 10),
                 static_cast<std::uint8_t>(c.b - 10)};
        }
        return c;
    });
    const std::string channelOff = write("channel.qnm", 4, 2, [&](int k, int x, int y) {
        QnmWriter::Rgb c = base(k, x, y);
        c.g = static_cast<std::uint8_t>(c.g + (k == 0 ? 3 : 0));
        return c;
    });
    const std::string shorter = write("shorter.qnm", 4, 1, base);
    const std::string smaller = write("smaller.qnm", 2, 2, base);
    const std::string damaged = dir_.Write("damaged.qnm", QnmWriter::Header(3, 1, 2));
    Bytes cut = ReadAll(same);
    cut.pop_back(); // the last byte of frame 1's blue plane
    const std::string truncated = dir_.Write("truncated.qnm", cut);

    const std::string identicalLine =
        "PSNR R inf  G inf  B inf  overall inf dB  max |A-B| 0  differing pixels 0\n";
    struct Case
    {
        std::string what;
        std::vector<std::string> arguments;
        std::string output; // stdout, whole
        std::string message;
        int status;
    };
    const Case cases[] = {
        {"identical",
         {a, same},
         "frame 0  " + identicalLine + "frame 1  " + identicalLine +
             "summary  frames compared 2  identical 2  PSNR mean inf dB  min inf dB\n",
         "",
         0},
        {"one pixel off",
         {a, pixelOff},
         "frame 0  " + identicalLine +
             "frame 1  PSNR R 37.16  G 37.16  B 37.16  overall 37.16 dB  max |A-B| 10  "
             "differing pixels 1\n"
             "summary  frames compared 2  identical 1  PSNR mean 40.17 dB  min 37.16 dB (frame "
             "1)\n",
         "",
         1},
        {"one channel off",
         {a, channelOff},
         "frame 0  PSNR R inf  G 38.59  B inf  overall 43.36 dB  max |A-B| 3  differing pixels 8\n"
         "frame 1  " +
             identicalLine +
             "summary  frames compared 2  identical 1  PSNR mean 46.37 dB  min 43.36 dB (frame "
             "0)\n",
         "",
         1},
        {"shorter B", {a, shorter}, "", "shorter.qnm: has 1 frame, the other has 2 frames", 2},
        {"shorter B, --shortest",
         {"--shortest", a, shorter},
         "frame 0  " + identicalLine +
             "summary  frames compared 1  identical 1  PSNR mean inf dB  min inf dB\n",
         "",
         0},
        {"--frames beyond B", {"--frames", "2", same, shorter}, "", "fewer than --frames 2", 2},
        {"different size", {a, smaller}, "", "frames of different sizes are not compared", 2},
        {"damaged B", {a, damaged}, "", "damaged.qnm: damaged Quenmoor animation", 2},
        {"truncated B",
         {a, truncated},
         "frame 0  " + identicalLine,
         "truncated.qnm: truncated: frame 1 is not all in the file",
         2},
        {"truncated B, complete frames only",
         {"--frames", "1", a, truncated},
         "frame 0  " + identicalLine +
             "summary  frames compared 1  identical 1  PSNR mean inf dB  min inf dB\n",
         "",
         0},
        {"unreadable A", {P("missing.qnm"), a}, "", "missing.qnm: ", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.begin(), "--compare");
        const Result r = Convert(arguments);
        EXPECT_EQ(r.status, c.status) << r.errors;
        EXPECT_EQ(r.output, c.output);
        if (c.message.empty()) {
            EXPECT_EQ(r.errors, "");
        } else {
            EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
            EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
        }
    }

    // JSON says the same, and stays one object when the comparison fails on the way.
    const Result json = Convert({"--compare", "--json", a, pixelOff});
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(json.output,
              "{\"a\":\"" + a + "\",\"b\":\"" + pixelOff + "\",\"width\":4,\"height\":2,\n" +
                  "\"frames\":[\n"
                  "{\"frame\":0,\"psnr_r\":null,\"psnr_g\":null,\"psnr_b\":null,\"psnr\":null,"
                  "\"max_difference\":0,\"differing_pixels\":0},\n"
                  "{\"frame\":1,\"psnr_r\":37.1617,\"psnr_g\":37.1617,\"psnr_b\":37.1617,"
                  "\"psnr\":37.1617,\"max_difference\":10,\"differing_pixels\":1}],\n"
                  "\"summary\":{\"compared\":2,\"identical\":1,\"psnr_mean\":40.1720,"
                  "\"psnr_min\":37.1617}}\n");
    const Result failed = Convert({"--compare", "--json", a, truncated});
    EXPECT_EQ(failed.status, 2);
    EXPECT_NE(failed.output.find("\"differing_pixels\":0}],\n\"error\":\"" + truncated +
                                 ": truncated: frame 1 is not all in the file\"}\n"),
              std::string::npos)
        << failed.output;

    // Options that do not apply are usage errors, not ignored.
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"--json", a, P("o.qnm")},
          {"--compare", a},
          {"--compare", "--size", "2x2", a, same},
          {"--compare", "--frames", "1", "--shortest", a, same}}) {
        SCOPED_TRACE(::testing::PrintToString(wrong));
        EXPECT_EQ(Convert(wrong).status, 2);
    }
}

// Decoded inputs stream through the same arithmetic, and FFmpeg's psnr filter, an independent
// computation, agrees with every figure to 0.01 dB.
TEST_F(QnmConvert, CompareAgreesWithFfmpegsPsnrFilter)
{
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10", "-frames:v", "4", "-c:v", "ffv1",
            "-pix_fmt", "gbrp", P("a.mkv")});
    Ffmpeg({"-i", P("a.mkv"), "-vf", "noise=alls=12:allf=t,eq=gamma_r=1.1", "-c:v", "ffv1",
            "-pix_fmt", "gbrp", P("b.mkv")});
    ASSERT_EQ(Convert({P("a.mkv"), P("a.qnm")}).status, 0);
    const Result ffmpeg =
        ChildProcess::Run("ffmpeg", {"-hide_banner", "-i", P("a.mkv"), "-i", P("b.mkv"), "-lavfi",
                                     "[0][1]psnr=stats_file=" + P("stats.txt"), "-f", "null", "-"});
    ASSERT_EQ(ffmpeg.status, 0) << ffmpeg.errors;
    // stats lines: "n:1 mse_avg:... psnr_avg:28.84 psnr_r:28.67 psnr_g:... psnr_b:..."
    std::vector<std::array<double, 4>> reference;
    std::ifstream stats(P("stats.txt"));
    for (std::string line; std::getline(stats, line);) {
        std::array<double, 4> psnr{};
        const char* keys[] = {"psnr_r:", "psnr_g:", "psnr_b:", "psnr_avg:"};
        for (int i = 0; i < 4; ++i) {
            psnr[i] = std::stod(line.substr(line.find(keys[i]) + std::strlen(keys[i])));
        }
        reference.push_back(psnr);
    }
    ASSERT_EQ(reference.size(), 4u);
    // ffmpeg's stats file rounds to 0.01 dB; its summary line has the mean to six places.
    const std::string summary = ffmpeg.errors.substr(ffmpeg.errors.find("average:") + 8);
    const double mean = std::stod(summary);
    for (const std::string& first : {P("a.mkv"), P("a.qnm")}) {
        SCOPED_TRACE(first);
        const Result r = Convert({"--compare", first, P("b.mkv")});
        EXPECT_EQ(r.status, 1) << r.errors;
        std::istringstream lines(r.output);
        for (std::size_t k = 0; k < reference.size(); ++k) {
            std::string line;
            std::getline(lines, line);
            double psnr[4] = {};
            int frame = -1;
            ASSERT_EQ(std::sscanf(line.c_str(), "frame %d  PSNR R %lf  G %lf  B %lf  overall %lf",
                                  &frame, &psnr[0], &psnr[1], &psnr[2], &psnr[3]),
                      5)
                << line;
            EXPECT_EQ(frame, static_cast<int>(k));
            for (int i = 0; i < 4; ++i) {
                EXPECT_NEAR(psnr[i], reference[k][i], 0.0051) << line;
            }
        }
        std::string last;
        std::getline(lines, last);
        double ours = 0;
        ASSERT_EQ(std::sscanf(last.c_str(),
                              "summary  frames compared 4  identical 0  PSNR mean %lf", &ours),
                  1)
            << last;
        EXPECT_NEAR(ours, mean, 0.0051);
    }
}

} // namespace
