// SPDX-License-Identifier: MIT
// Exporting QNM files: every row of the export table, H.264's sizes, GIF's delays, frame ranges.
#include "convert/Av.h"
#include "tests/convert/ConvertFixture.h"

#include <algorithm>
#include <functional>
#include <sstream>
#include <utility>
#include <vector>

namespace ConvertTest {
namespace {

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

// Matroska times frames in whole milliseconds: up to 1000 fps every frame has a time of its own
// and comes back from FFmpeg; faster is refused before anything is written. MP4 keeps the rate's
// own time base, so it takes any rate.
TEST_F(QnmConvert, MkvTakesRatesUpTo1000Fps)
{
    const std::string original = Animation("f.qnm", 8, 6, 20);
    struct Case
    {
        std::string fps, output;
        bool refused;
    };
    const Case cases[] = {
        {"1000", "f.mkv", false},        {"999999/1000", "f.mkv", false}, {"1001", "f.mkv", true},
        {"1000001/1000", "f.mkv", true}, {"2000", "f.mkv", true},         {"2000", "f.mp4", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps + " " + c.output);
        fs::remove(P(c.output));
        const Result r = Convert({"--fps", c.fps, original, P(c.output)});
        if (c.refused) {
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.errors, "qnm-convert: " + P(c.output) +
                                    ": .mkv files time frames in whole 1/1000 seconds, so at "
                                    "--fps " +
                                    c.fps + " frames would share a time: at most 1000 fps\n");
            EXPECT_FALSE(fs::exists(P(c.output)));
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.errors;
        const Result probe =
            ChildProcess::Run("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries",
                                          "frame=pts", "-of", "default=nw=1:nk=1", P(c.output)});
        std::vector<long long> times;
        std::istringstream lines(probe.output);
        for (long long t = 0; lines >> t;) {
            times.push_back(t);
        }
        ASSERT_EQ(times.size(), 20U) << probe.output;
        EXPECT_TRUE(std::adjacent_find(times.begin(), times.end(), std::greater_equal<>()) ==
                    times.end())
            << probe.output;
    }
    // Every frame decodes back, in order.
    ASSERT_EQ(Convert({"--fps", "1000", "-y", original, P("f.mkv")}).status, 0);
    ASSERT_EQ(Convert({P("f.mkv"), P("back.qnm")}).status, 0);
    EXPECT_TRUE(ReadAll(P("back.qnm")) == ReadAll(original));
}

TEST_F(QnmConvert, GifFramesStartOnWholeCentiseconds)
{
    const std::string original = Animation("g.qnm", 4, 3, 5);
    struct Case
    {
        std::string fps;
        std::string starts;    // ffprobe's packet times, in centiseconds
        bool note;             // faster than a GIF plays
        bool slowNote = false; // slower than a GIF stores
    };
    const Case cases[] = {
        {"30", "0\n3\n7\n10\n13\n", false},
        {"12.5", "0\n8\n16\n24\n32\n", false},
        {"60", "0\n2\n4\n6\n8\n", true},
        {"150", "0\n2\n4\n6\n8\n", true},
        {"1999", "0\n2\n4\n6\n8\n", true},
        {"1/600", "0\n60000\n120000\n180000\n240000\n", false, false},
        {"1/1001", "0\n65535\n131070\n196605\n262140\n", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        fs::remove(P("g.gif"));
        const Result r = Convert({"--fps", c.fps, original, P("g.gif")});
        ASSERT_EQ(r.status, 0) << r.errors;
        EXPECT_EQ(r.errors.find("browsers show delays under 2 as 10") != std::string::npos, c.note)
            << r.errors;
        EXPECT_EQ(r.errors.find("GIF delays are at most 655.35 seconds") != std::string::npos,
                  c.slowNote)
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

} // namespace
} // namespace ConvertTest
