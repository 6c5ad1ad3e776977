// SPDX-License-Identifier: MIT
// The memory budget of frames, under a real address-space limit.
#include "tests/convert/ConvertFixture.h"

namespace ConvertTest {
namespace {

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

// FFmpeg's own threads and buffers come on top of what the budget counts: when an allocation
// inside FFmpeg fails, that is the same refusal, with the budget's figures, never "frames could
// not be decoded" (exit 3). Where it fails depends on the machine's cores, so several address
// space limits are tried; each either converts or refuses.
TEST_F(QnmConvert, MemoryFfmpegCannotGetIsARefusalNotDamage)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer cannot start under the cap";
#endif
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=3840x2160:rate=25", "-frames:v", "6", "-c:v",
            "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", P("uhd.mp4")});
    const auto before = Fixtures::FolderNames(P(""));
    int refused = 0;
    for (const char* kib : {"400000", "512000", "600000"}) {
        SCOPED_TRACE(kib);
        fs::remove(P("uhd.qnm"));
        const Result r =
            ChildProcess::Run("sh", {"-c", std::string("ulimit -v ") + kib + "; exec \"$0\" \"$@\"",
                                     QNM_CONVERT, P("uhd.mp4"), P("uhd.qnm")});
        if (r.status == 0) {
            EXPECT_EQ(ReadQnm(P("uhd.qnm")).frames, 6);
            continue;
        }
        ++refused;
        EXPECT_EQ(r.status, 1) << r.errors;
        EXPECT_EQ(r.errors.rfind("qnm-convert: " + P("uhd.mp4") +
                                     ": frames of 3840 x 2160 pixels are too large for this "
                                     "computer's memory (",
                                 0),
                  0u)
            << r.errors;
        EXPECT_NE(r.errors.find(" MiB at most)"), std::string::npos) << r.errors;
        EXPECT_EQ(Fixtures::FolderNames(P("")), before);
    }
    EXPECT_GT(refused, 0);
}

} // namespace
} // namespace ConvertTest
