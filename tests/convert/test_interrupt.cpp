// SPDX-License-Identifier: MIT
// Ctrl+C and other signals at every step: nothing is left under any name.
#include "tests/convert/ConvertFixture.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace ConvertTest {
namespace {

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

// A conversion with signals raised at a step of the work: QNM_CONVERT_TEST_SIGNALS's plan.
struct SignalCase
{
    std::string input, output, plan;
    int status; // -1: ended by the second signal
};

Result RunWithSignals(const std::string& plan, const std::vector<std::string>& arguments)
{
    ChildProcess::Options options;
    options.environment = {"QNM_CONVERT_TEST_SIGNALS=" + plan};
    return ChildProcess::Run(QNM_CONVERT, arguments, options);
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
    const SignalCase cases[] = {
        {"a.qnm", "o.mkv", "draining:INT", 130},     {"a.qnm", "o.mkv", "finishing:TERM", 130},
        {"a.qnm", "o.mkv", "committing:INT", 130},   {"a.qnm", "o.mp4", "draining:TERM", 130},
        {"a.qnm", "o.mp4", "committing:HUP", 130},   {"a.qnm", "o.gif", "finishing:INT", 130},
        {"a.qnm", "o%02d.png", "draining:INT", 130}, {"a.qnm", "o%02d.png", "committing:TERM", 130},
        {"clip.mkv", "o.qnm", "finishing:INT", 130}, {"clip.mkv", "o.qnm", "committing:TERM", 130},
        {"a.qnm", "o.mp4", "draining:INT,INT", -1},  {"clip.mkv", "o.qnm", "finishing:INT,INT", -1},
    };
    const auto before = Fixtures::FolderNames(P(""));
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(c.output + " " + c.plan);
        const Result r = RunWithSignals(c.plan, {P(c.input), P(c.output)});
        EXPECT_EQ(r.status, c.status) << r.errors;
        if (c.status == 130) {
            EXPECT_EQ(r.errors, "qnm-convert: " + P(c.input) + ": interrupted; nothing written\n");
        }
        EXPECT_EQ(Fixtures::FolderNames(P("")), before);
    }
    // Without a signal the same steps commit: the plan names steps the conversions pass.
    EXPECT_EQ(RunWithSignals("elsewhere:INT", {original, P("o.mkv")}).status, 0);
}

// --force replaces a file by renaming the complete one over it from a hidden name. A second
// signal between the naming and the rename ends the process with the old file in place and no
// hidden one; a single signal there lets the rename finish, and exit 0 then means the new file.
TEST_F(QnmConvert, ReplacingLeavesNoHiddenFileWhateverSignalComes)
{
    Animation("a.qnm", 16, 12, 4);
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=16x12:rate=10", "-frames:v", "4", "-c:v", "ffv1",
            P("clip.mkv")});
    const SignalCase cases[] = {
        {"a.qnm", "o.mkv", "renaming:INT,INT", -1},
        {"a.qnm", "o.mkv", "renaming:TERM", 0},
        {"clip.mkv", "o.qnm", "renaming:TERM,HUP", -1},
        {"clip.mkv", "o.qnm", "renaming:INT", 0},
    };
    const std::string old = "the file replaced";
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(c.output + " " + c.plan);
        dir_.Write(c.output, Bytes(old.begin(), old.end()));
        const auto before = Fixtures::FolderNames(P(""));
        const Result r = RunWithSignals(c.plan, {"--force", P(c.input), P(c.output)});
        EXPECT_EQ(r.status, c.status) << r.errors;
        EXPECT_EQ(Fixtures::FolderNames(P("")), before);
        const Bytes now = ReadAll(P(c.output));
        EXPECT_EQ(std::string(now.begin(), now.end()) == old, c.status != 0);
    }
}

// A signal ignored when the converter started stays ignored: a shell's background job (SIGINT),
// nohup (SIGHUP). The conversion then finishes as if the signal had not come.
TEST_F(QnmConvert, SignalsIgnoredAtStartStayIgnored)
{
    const std::string original = Animation("a.qnm", 16, 16, 3);
    for (const char* signal : {"INT", "HUP"}) {
        SCOPED_TRACE(signal);
        fs::remove(P("o.mkv"));
        ChildProcess::Options options;
        options.environment = {std::string("QNM_CONVERT_TEST_SIGNALS=committing:") + signal};
        const Result r =
            ChildProcess::Run("sh",
                              {"-c", std::string("trap '' ") + signal + "; exec \"$0\" \"$@\"",
                               QNM_CONVERT, original, P("o.mkv")},
                              options);
        EXPECT_EQ(r.status, 0) << r.errors;
        EXPECT_TRUE(fs::exists(P("o.mkv")));
    }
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

} // namespace
} // namespace ConvertTest
