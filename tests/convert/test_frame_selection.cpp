// SPDX-License-Identifier: MIT
// The frames --start, --duration, --frames and --every keep, as FFmpeg's -ss and -t keep them.
#include "tests/convert/ConvertFixture.h"

namespace ConvertTest {
namespace {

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

// A --start a tenth of a second before the end keeps the last two frames the whole file decodes
// to: the last frame of an MPEG program stream has no timestamp, and is dated from the frame
// before it, not counted from the seek.
TEST_F(QnmConvert, AStartNearTheEndKeepsTheLastFrames)
{
    struct Container
    {
        std::string name;
        std::vector<std::string> encode;
    };
    const Container containers[] = {
        {"end.mpg", {"-c:v", "mpeg2video", "-g", "30", "-bf", "2", "-c:a", "mp2"}},
        {"end.mp4", {"-c:v", "libx264", "-g", "30", "-bf", "2"}},
        {"end.mkv", {"-c:v", "libx264", "-g", "30", "-c:a", "libopus"}},
    };
    const std::size_t frameBytes = 3 * 64 * 48;
    for (const Container& c : containers) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25",
                                           "-f", "lavfi", "-i", "sine",
                                           "-t", "4"};
        arguments.insert(arguments.end(), c.encode.begin(), c.encode.end());
        arguments.push_back(P(c.name));
        Ffmpeg(arguments);
        const Bytes all = Reference(P(c.name), {"-fps_mode", "passthrough"});
        ASSERT_EQ(all.size(), 100 * frameBytes);
        const Result r = Convert({"--force", "--start", "3.9", P(c.name), P("end.qnm")});
        ASSERT_EQ(r.status, 0) << r.errors;
        const Qnm q = ReadQnm(P("end.qnm"));
        EXPECT_EQ(q.frames, 2);
        EXPECT_TRUE(q.gbrp == Bytes(all.end() - 2 * frameBytes, all.end()));
    }
}

} // namespace
} // namespace ConvertTest
