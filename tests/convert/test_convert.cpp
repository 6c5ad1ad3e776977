// SPDX-License-Identifier: MIT
// A run of qnm-convert as a whole: bad inputs, outputs replaced or refused, runs killed or over
// a file size limit.
#include "tests/convert/ConvertFixture.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ConvertTest {
namespace {

TEST_F(QnmConvert, BadInputsGiveOneLineAndWriteNothing)
{
    Ffmpeg({"-f", "lavfi", "-i", "sine", "-t", "0.2", P("sound.wav")});
    dir_.Write("wrong-magic.qnm", QnmWriter::Header(3, 3, 1, "QNM2"));
    dir_.Write("short.qnm", QnmWriter::Header(99, 99, 2)); // not even one plane
    // Frames of 2^20 x 2^20 in a sparse file: three planes would be 3 TiB of zeros.
    const std::string huge =
        dir_.Write("huge.qnm", QnmWriter::Header((1 << 20) - 1, (1 << 20) - 1, 1));
    // Extends the file to 20 + 2^40 bytes. The extension is a hole, so little disk is used, and
    // the case list expects a refusal about memory rather than an attempt to read it.
    fs::resize_file(huge, 20 + (std::uintmax_t{1} << 40));
    // A valid 4 x 4 animation of 2 frames; the cases that test options and output names use it as
    // their input.
    const std::string good = Animation("good.qnm", 4, 4, 2);
    // Wider than H.264 allows: x264 refuses, and says why in its own words.
    const std::string wide =
        dir_.Write("wide.qnm", QnmWriter::Encode(17000, 2, 1, [](int, int, int) {
                       return QnmWriter::Rgb{1, 2, 3};
                   }));
    // More frames than a QNM file holds: tiny raw frames at 1000 fps, in a container that gives
    // the count ahead (refused at once) and in one that does not (refused at frame 32769).
    for (const char* name : {"long.mov", "long.nut"}) {
        // 33 seconds at 1000 fps comes to about 33000 frames, above the 32768 that the expected
        // messages quote.
        Ffmpeg({"-f", "lavfi", "-i", "color=size=2x2:rate=1000", "-t", "33", "-c:v", "rawvideo",
                "-pix_fmt", "rgb24", P(name)});
    }
    // In the table below, status 2 goes with option and output-format mistakes, and status 1 with
    // inputs or outputs that fail.
    struct Case
    {
        std::vector<std::string> arguments;
        std::string message;
        int status;
    };
    // Each message is matched as a substring, so the huge.qnm case can stop before the memory
    // figures that follow the open parenthesis.
    const Case cases[] = {
        {{P("missing.mp4"), P("o.qnm")}, "missing.mp4: No such file or directory", 1},
        {{P("sound.wav"), P("o.qnm")}, "sound.wav: no video stream", 1},
        {{P("wrong-magic.qnm"), P("o.mkv")}, "wrong-magic.qnm: not a Quenmoor animation", 1},
        {{P("short.qnm"), P("o.mkv")}, "short.qnm: damaged Quenmoor animation: one frame plane", 1},
        {{good, P("o.avi")}, "o.avi: unknown output format", 2},
        {{huge, P("o.mkv")},
         "huge.qnm: frames of 1048576 x 1048576 pixels are too large for this computer's memory (",
         1},
        {{"--size", "0x10", Clip(), P("o.qnm")}, "--size wants a whole number from 1", 2},
        {{"--size", "-5", Clip(), P("o.qnm")}, "--size wants a whole number from 1", 2},
        {{"--size", "x", Clip(), P("o.qnm")}, "--size wants WIDTHxHEIGHT", 2},
        {{"--start-number", "-1", good, P("o%d.png")},
         "--start-number wants a whole number from 0",
         2},
        {{"--background", "nocolour", Clip(), P("o.qnm")}, "--background wants a colour", 2},
        {{"--stored-pixels", good, P("o.mkv")}, "are for making QNM files", 2},
        {{P("none%03d.png"), P("o.qnm")}, "none%03d.png: no file matches this pattern", 1},
        {{good, P("o.png")}, "needs a frame number pattern", 1},
        {{good, P("f%020d.png")}, "f%020d.png: gives every frame the same file name", 1},
        {{"--start", "5", good, P("o.mkv")}, "good.qnm: no frames in the range asked for", 1},
        {{P("long.mov"), P("o.qnm")}, "long.mov: has about 33000 frames, more than the 32768", 1},
        {{P("long.nut"), P("o.qnm")}, "long.nut: has more than 32768 frames", 1},
        {{wide, P("o.mp4")},
         "o.mp4: the libx264 encoder cannot start for frames of 17000 x 2: invalid width x height",
         1},
    };
    // Taken after every fixture exists; each case must leave the folder's names unchanged, so a
    // failed run may leave no partial output and no temporary file.
    const auto before = Fixtures::FolderNames(P(""));
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Result r = Convert(c.arguments);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
        // Failures with status 1 must come as exactly one line that names the test folder's path
        // once.
        if (c.status == 1) {
            EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
            EXPECT_EQ(Occurrences(r.errors, P("")), 1) << "one file named once: " << r.errors;
        }
        EXPECT_EQ(Fixtures::FolderNames(P("")), before);
    }
    // A QNM animation through a pipe cannot be read, its planes being read out of order: said
    // so, rather than only that FFmpeg cannot read it.
    const std::string pipe = P("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The shell starts cat in the background to fill the FIFO, then execs the converter with $0
    // set to QNM_CONVERT. The converter reads the FIFO as $2 and writes piped.qnm as $3, while cat
    // blocks until the converter opens the FIFO for reading.
    const Result piped =
        ChildProcess::Run("sh", {"-c", "cat \"$1\" > \"$2\" & exec \"$0\" \"$2\" \"$3\"",
                                 QNM_CONVERT, good, pipe, P("piped.qnm")});
    EXPECT_EQ(piped.status, 1);
    EXPECT_TRUE(piped.errors.starts_with("qnm-convert: " + pipe + ": ")) << piped.errors;
    EXPECT_TRUE(piped.errors.ends_with("; a QNM animation cannot come through a pipe, as its "
                                       "planes are read out of order\n"))
        << piped.errors;
    fs::remove(pipe);
    // Cut down, the long input is fine.
    EXPECT_EQ(Convert({"--frames", "100", P("long.mov"), P("o.qnm")}).status, 0);
    EXPECT_EQ(ReadQnm(P("o.qnm")).frames, 100);
}

TEST_F(QnmConvert, OutputsAreReplacedOnlyWhenAskedAndOnlyWhenRegular)
{
    const std::string good = Animation("good.qnm", 4, 4, 2);
    // A one-byte file stands in the way, so the run without --force must refuse it and leave its
    // content as it was.
    dir_.Write("taken.mkv", {'x'});
    Result r = Convert({good, P("taken.mkv")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.errors.find("taken.mkv: exists already (--force replaces it)"), std::string::npos);
    EXPECT_EQ(ReadAll(P("taken.mkv")), Bytes{'x'});
    for (const char* force : {"--force", "-y"}) {
        dir_.Write("taken.mkv", {'x'});
        EXPECT_EQ(Convert({force, good, P("taken.mkv")}).status, 0);
        // More than the single 'x' byte shows the output really replaced the old file.
        EXPECT_GT(fs::file_size(P("taken.mkv")), 1u);
    }

    const std::string fifo = P("fifo.qnm");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/null", P("null.mkv")); // a device; a regression replaces only the link
    for (const std::string& special : {fifo, P("null.mkv")}) {
        SCOPED_TRACE(special);
        // The output extension picks the direction: the FIFO is named .qnm, so it gets a clip to
        // import, and null.mkv gets the animation to export.
        const std::string input = special == fifo ? Clip(2) : good;
        r = Convert({"--force", input, special});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.errors.find("not a regular file: left alone"), std::string::npos) << r.errors;
    }
    // After both refusals the FIFO is still a FIFO, and the link still points at /dev/null rather
    // than being replaced by a regular file.
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(fs::read_symlink(P("null.mkv")), "/dev/null");

    // Links that lead nowhere are left as they are, each called what it is.
    fs::create_symlink(P("nothing.mkv"), P("dangling.mkv"));
    // loop-a and loop-b point at each other, so following either one never reaches a file.
    fs::create_symlink(P("loop-b.mkv"), P("loop-a.mkv"));
    fs::create_symlink(P("loop-a.mkv"), P("loop-b.mkv"));
    struct Link
    {
        std::string name, message;
    };
    for (const Link& link : {Link{"dangling.mkv", "a symbolic link to a missing file"},
                             Link{"loop-a.mkv", "a loop of symbolic links"}}) {
        r = Convert({"--force", good, P(link.name)});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.errors.find(link.name + ": " + link.message), std::string::npos) << r.errors;
        // The link itself must survive; a run that replaced it would also pass the error check
        // above.
        EXPECT_TRUE(fs::is_symlink(P(link.name)));
    }

    // Byte 0xff can never appear in UTF-8, so the converter must pass the path on as raw bytes
    // without recoding it.
    const std::string odd = P("") + "/o\xff.mkv"; // not UTF-8: the very bytes name the file
    ASSERT_EQ(Convert({good, odd}).status, 0);
    EXPECT_TRUE(fs::is_regular_file(odd));
    ASSERT_EQ(Convert({odd, P("") + "/o\xfe.qnm"}).status, 0);
    // Byte equality with the original shows that the export to .mkv and the import back lost
    // nothing, name bytes included.
    EXPECT_TRUE(ReadAll(P("") + "/o\xfe.qnm") == ReadAll(good));
}

TEST_F(QnmConvert, KilledOrOverSizedConversionsLeaveNoFileUnderAnyName)
{
    // A clip held open through a FIFO, so the import is still waiting when it is killed.
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24", "-frames:v", "3", "-f", "yuv4mpegpipe",
            P("clip.y4m")});
    // The stream's bytes are kept, to be written into the FIFO only once the converter is running.
    const Bytes stream = ReadAll(P("clip.y4m"));
    ASSERT_EQ(::mkfifo(P("input.y4m").c_str(), 0600), 0);
    // Noise encodes slowly as PNG: the export is still encoding when it is killed.
    dir_.Write("noise.qnm", QnmWriter::Encode(320, 240, 150, [](int k, int x, int y) {
                   const auto u = [](int v) { return static_cast<std::uint32_t>(v); };
                   const std::uint32_t n = (u(k) * 7919u + u(x)) * 104729u + u(y) * 31337u;
                   // Frame number and coordinates are mixed into n, then multiplied; the top three
                   // bytes of the product give red, green and blue, so neighbouring pixels share
                   // little and PNG compresses them slowly.
                   const std::uint32_t h = n * 2654435761u;
                   return QnmWriter::Rgb{static_cast<std::uint8_t>(h >> 24),
                                         static_cast<std::uint8_t>(h >> 16),
                                         static_cast<std::uint8_t>(h >> 8)};
               }));
    // meanwhile runs while the child is alive; an empty message means the child is expected to be
    // killed.
    struct Case
    {
        std::string what;
        std::vector<std::string> command;
        std::function<void(pid_t)> meanwhile;
        std::string message; // empty: killed
    };
    // Opening the FIFO for writing blocks until the converter opens it for reading. The whole clip
    // is written, and the child is killed once WaitForUnnamedFile returns; only then is the write
    // end closed.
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
    // prlimit sets the child's file size limit (RLIMIT_FSIZE) to 50000 bytes, well below what
    // these outputs need, so each write fails partway through.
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
            // A child killed by a signal is expected to report status -1.
            EXPECT_EQ(r.status, -1) << r.errors;
        } else {
            EXPECT_EQ(r.status, 1) << r.errors;
            EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
            EXPECT_EQ(Occurrences(r.errors, P("")), 1) << "one file named once: " << r.errors;
        }
        auto after = Fixtures::FolderNames(P(""));
        // clip.y4m is dropped from both lists, so the comparison ignores it either way.
        after.erase(std::remove(after.begin(), after.end(), "clip.y4m"), after.end());
        auto wanted = before;
        wanted.erase(std::remove(wanted.begin(), wanted.end(), "clip.y4m"), wanted.end());
        // After a kill or a size-limit failure, no output file, partial file or temporary name may
        // remain in the folder.
        EXPECT_EQ(after, wanted);
    }
}

} // namespace
} // namespace ConvertTest
