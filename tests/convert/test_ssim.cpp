// SPDX-License-Identifier: MIT
// SSIM as the converter and the viewer measure it, against FFmpeg's ssim filter run on the same
// pairs: textured, dark and flat (where the constants decide), of sizes with partial blocks.
#include "core/FrameSsim.h"
#include "tests/convert/ConvertFixture.h"

#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace ConvertTest {

// Per frame R, G, B and All from the stats file of `ffmpeg -lavfi ssim=stats_file=...`:
// "n:1 R:0.907642 G:0.807152 B:0.827484 All:0.847426 (8.165196)".
namespace {

std::vector<std::array<double, 4>> FfmpegSsim(const std::string& a, const std::string& b,
                                              const std::string& stats)
{
    const Result ffmpeg =
        ChildProcess::Run("ffmpeg", {"-hide_banner", "-i", a, "-i", b, "-lavfi",
                                     "[0][1]ssim=stats_file=" + stats, "-f", "null", "-"});
    EXPECT_EQ(ffmpeg.status, 0) << ffmpeg.errors;
    std::vector<std::array<double, 4>> frames;
    std::ifstream lines(stats);
    for (std::string line; std::getline(lines, line);) {
        std::array<double, 4> ssim{};
        const char* keys[] = {" R:", " G:", " B:", " All:"};
        for (int i = 0; i < 4; ++i) {
            ssim[i] = std::stod(line.substr(line.find(keys[i]) + std::strlen(keys[i])));
        }
        frames.push_back(ssim);
    }
    return frames;
}

TEST_F(QnmConvert, SsimAgreesWithFfmpegsSsimFilter)
{
    struct Case
    {
        std::string what, source, filter;
        int width, height;
    };
    const Case cases[] = {
        {"textured, noisy", "testsrc2=rate=10", "noise=alls=12:allf=t,eq=gamma_r=1.1", 64, 48},
        {"dark and flat", "color=c=0x040302:rate=10", "noise=alls=3:allf=t", 70, 46},
        // testsrc2 rounds sizes to even ones; testsrc keeps them.
        {"partial blocks, blurred", "testsrc=rate=10", "boxblur=2", 67, 45},
        {"identical", "testsrc2=rate=10", "null", 40, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        Ffmpeg({"-f", "lavfi", "-i", c.source + ":size=" + size, "-frames:v", "3", "-c:v", "ffv1",
                "-pix_fmt", "gbrp", P("a.mkv")});
        Ffmpeg({"-i", P("a.mkv"), "-vf", c.filter, "-c:v", "ffv1", "-pix_fmt", "gbrp", P("b.mkv")});
        const auto reference = FfmpegSsim(P("a.mkv"), P("b.mkv"), P("stats.txt"));
        ASSERT_EQ(reference.size(), 3u);
        const Bytes a = Reference(P("a.mkv")), b = Reference(P("b.mkv"));
        const std::size_t plane = static_cast<std::size_t>(c.width) * c.height;
        for (std::size_t k = 0; k < reference.size(); ++k) {
            // gbrp: green, blue, red
            const std::uint8_t* pa = a.data() + 3 * plane * k;
            const std::uint8_t* pb = b.data() + 3 * plane * k;
            const FrameSsim::Ssim ours =
                FrameSsim::Measure({pa + 2 * plane, pa, pa + plane},
                                   {pb + 2 * plane, pb, pb + plane}, c.width, c.height);
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(ours.channel[i], reference[k][i], 0.001) << "frame " << k;
            }
            EXPECT_NEAR(ours.overall, reference[k][3], 0.001) << "frame " << k;
        }
        // The converter prints the same figures, per frame and as the clip's mean.
        const Result r = Convert({"--compare", "--json", P("a.mkv"), P("b.mkv")});
        double mean = 0;
        std::size_t at = 0;
        for (const auto& frame : reference) {
            at = r.output.find("\"ssim\":", at);
            ASSERT_NE(at, std::string::npos) << r.output;
            at += 7;
            EXPECT_NEAR(std::stod(r.output.substr(at)), frame[3], 0.001) << r.output;
            mean += frame[3] / static_cast<double>(reference.size());
        }
        const std::size_t summary = r.output.find("\"ssim_mean\":");
        ASSERT_NE(summary, std::string::npos) << r.output;
        EXPECT_NEAR(std::stod(r.output.substr(summary + 12)), mean, 0.001) << r.output;
    }
}

} // namespace
} // namespace ConvertTest
