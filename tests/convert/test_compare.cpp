// SPDX-License-Identifier: MIT
// --compare: its lines, JSON and exit statuses, and its figures against FFmpeg's psnr filter.
#include "tests/convert/ConvertFixture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace ConvertTest {
namespace {

// --compare: the pairs a user meets, with the lines, the exit status and the trouble messages.
// A is 4 x 2 pixels, 2 frames; 8 pixels per plane make the expected PSNR easy to work out
// (one channel off by 10 at one pixel: MSE 100 / 8 = 12.5, 37.16 dB).
TEST_F(QnmConvert, CompareTellsHowFramesDiffer)
{
    // Red follows x and the frame, green y and the frame, blue x and y: frame 1 at (1, 0) is (67,
    // 3, 244).
    const auto base = [](int k, int x, int y) {
        return QnmWriter::Rgb{static_cast<std::uint8_t>(17 * x + 50 * k),
                              static_cast<std::uint8_t>(29 * y + 3 * k),
                              static_cast<std::uint8_t>(255 - 11 * x - 7 * y)};
    };
    // Every file in this test is 2 pixels high.
    const auto write = [&](const std::string& name, int width, int frames,
                           const QnmWriter::PixelFunction& pixel) {
        return dir_.Write(name, QnmWriter::Encode(width, 2, frames, pixel));
    };
    const std::string a = write("a.qnm", 4, 2, base);
    const std::string same = write("same.qnm", 4, 2, base);
    // All three channels move by 10 at one pixel without wrapping (67 to 77, 3 to 13, 244 to 234).
    // Each channel's MSE is 100 / 8 = 12.5, and 10 log10(255² / 12.5) = 37.16.
    const std::string pixelOff = write("pixel.qnm", 4, 2, [&](int k, int x, int y) {
        QnmWriter::Rgb c = base(k, x, y);
        if (k == 1 && x == 1 && y == 0) {
            c = {static_cast<std::uint8_t>(c.r + 10), static_cast<std::uint8_t>(c.g + 10),
                 static_cast<std::uint8_t>(c.b - 10)};
        }
        return c;
    });
    // Green rises by 3 at all 8 pixels of frame 0; its largest value there is 29, so nothing
    // wraps. Green's MSE is 9, giving 38.59 dB. Averaged over three channels the MSE is 3, giving
    // 43.36 dB overall.
    const std::string channelOff = write("channel.qnm", 4, 2, [&](int k, int x, int y) {
        QnmWriter::Rgb c = base(k, x, y);
        c.g = static_cast<std::uint8_t>(c.g + (k == 0 ? 3 : 0));
        return c;
    });
    const std::string shorter = write("shorter.qnm", 4, 1, base);
    const std::string smaller = write("smaller.qnm", 2, 2, base);
    // A header alone, with no frame data after it.
    const std::string damaged = dir_.Write("damaged.qnm", QnmWriter::Header(3, 1, 2));
    Bytes cut = ReadAll(same);
    cut.pop_back(); // the last byte of frame 1's blue plane
    const std::string truncated = dir_.Write("truncated.qnm", cut);

    // SSIM shows n/a for these 4 x 2 frames, while the 8 x 8 frames of the next test get figures.
    const std::string identicalLine = "PSNR R inf  G inf  B inf  overall inf dB  SSIM R n/a  G n/a "
                                      " B n/a  overall n/a  max |A-B| 0  differing pixels 0\n";
    struct Case
    {
        std::string what;
        std::vector<std::string> arguments;
        std::string output; // stdout, whole
        std::string message;
        int status;
    };
    // Status 0 means all compared frames are identical, 1 that some differ, and 2 that the
    // comparison could not be made. The summary mean comes from the mean MSE: (0 + 12.5) / 2 =
    // 6.25 gives 40.17 dB, and (3 + 0) / 2 = 1.5 gives 46.37 dB.
    const Case cases[] = {
        {"identical",
         {a, same},
         "frame 0  " + identicalLine + "frame 1  " + identicalLine +
             "summary  frames compared 2  identical 2  PSNR mean inf dB  min inf dB  SSIM mean n/a "
             " min n/a\n",
         "",
         0},
        {"one pixel off",
         {a, pixelOff},
         "frame 0  " + identicalLine +
             "frame 1  PSNR R 37.16  G 37.16  B 37.16  overall 37.16 dB  SSIM R n/a  G n/a  B n/a  "
             "overall n/a  max |A-B| 10  "
             "differing pixels 1\n"
             "summary  frames compared 2  identical 1  PSNR mean 40.17 dB  min 37.16 dB (frame "
             "1)  SSIM mean n/a  min n/a\n",
         "",
         1},
        {"one channel off",
         {a, channelOff},
         "frame 0  PSNR R inf  G 38.59  B inf  overall 43.36 dB  SSIM R n/a  G n/a  B n/a  overall "
         "n/a  max |A-B| 3  differing pixels 8\n"
         "frame 1  " +
             identicalLine +
             "summary  frames compared 2  identical 1  PSNR mean 46.37 dB  min 43.36 dB (frame "
             "0)  SSIM mean n/a  min n/a\n",
         "",
         1},
        {"shorter B", {a, shorter}, "", "shorter.qnm: has 1 frame, the other has 2 frames", 2},
        {"shorter B, --shortest",
         {"--shortest", a, shorter},
         "frame 0  " + identicalLine +
             "summary  frames compared 1  identical 1  PSNR mean inf dB  min inf dB  SSIM mean n/a "
             " min n/a\n",
         "the lengths differ: A (" + a + ") has 2 frames, B (" + shorter + ") has 1 frame",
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
             "summary  frames compared 1  identical 1  PSNR mean inf dB  min inf dB  SSIM mean n/a "
             " min n/a\n",
         "",
         0},
        {"unreadable A", {P("missing.qnm"), a}, "", "missing.qnm: ", 2},
    };
    // "--compare" is put in front, so each case lists only its files and options.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.begin(), "--compare");
        const Result r = Convert(arguments);
        EXPECT_EQ(r.status, c.status) << r.errors;
        EXPECT_EQ(r.output, c.output);
        // With no message expected stderr must be empty; otherwise it must be exactly one line
        // holding the message.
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
              "{\"a\":\"" + a + "\",\"b\":\"" + pixelOff +
                  "\",\"width\":4,\"height\":2,\"offset\":0,\n" +
                  "\"frames\":[\n"
                  "{\"frame\":0,\"b_frame\":0,\"psnr_r\":null,\"psnr_g\":null,\"psnr_b\":null,"
                  "\"psnr\":null,\"ssim_r\":null,\"ssim_g\":null,\"ssim_b\":null,\"ssim\":null,"
                  "\"max_difference\":0,\"differing_pixels\":0},\n"
                  "{\"frame\":1,\"b_frame\":1,\"psnr_r\":37.1617,\"psnr_g\":37.1617,"
                  "\"psnr_b\":37.1617,\"psnr\":37.1617,\"ssim_r\":null,\"ssim_g\":null,"
                  "\"ssim_b\":null,\"ssim\":null,\"max_difference\":10,\"differing_pixels\":1}],\n"
                  "\"summary\":{\"compared\":2,\"identical\":1,\"missing\":0,"
                  "\"psnr_mean\":40.1720,\"psnr_mean_r\":40.1720,\"psnr_mean_g\":40.1720,"
                  "\"psnr_mean_b\":40.1720,\"psnr_min\":37.1617,\"worst_frame\":1,"
                  "\"ssim_mean\":null,\"ssim_mean_r\":null,\"ssim_mean_g\":null,"
                  "\"ssim_mean_b\":null,\"ssim_min\":null,\"a_frames\":2,\"b_frames\":2,"
                  "\"lengths_differ\":false}}\n");
    // Frame 0 is written before the truncation is met; the error then becomes a last key of the
    // same object.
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

// --offset lines up takes a few frames apart: B's frame k + N against A's frame k, frames of A
// with no partner in B listed as missing, and inputs of different lengths named on stderr
// instead of being paired silently. A decoded B (its length unknown until read) too.
TEST_F(QnmConvert, CompareLinesUpFramesByOffset)
{
    const auto base = [](int k, int x, int y) {
        return QnmWriter::Rgb{static_cast<std::uint8_t>(17 * x + 50 * k),
                              static_cast<std::uint8_t>(29 * y + 3 * k),
                              static_cast<std::uint8_t>(255 - 11 * x - 7 * y)};
    };
    // A file whose frame k is A's frame order[k].
    const auto frames = [&](const std::string& name, const std::vector<int>& order) {
        // 8 x 8 frames, large enough for SSIM to be reported.
        return dir_.Write(
            name, QnmWriter::Encode(8, 8, static_cast<int>(order.size()),
                                    [&](int k, int x, int y) { return base(order[k], x, y); }));
    };
    const std::string a = frames("a.qnm", {0, 1, 2, 3});
    // A spare frame 9 in front, so B's frame k + 1 is A's frame k; `earlier` lacks A's frame 0.
    const std::string later = frames("later.qnm", {9, 0, 1, 2, 3});
    const std::string earlier = frames("earlier.qnm", {1, 2, 3});
    const std::string same = frames("same.qnm", {0, 1, 2, 3});
    // The same frames through qnm-convert give a decoded B, whose length is known only once it has
    // been read.
    ASSERT_EQ(Convert({later, P("later.mkv")}).status, 0);

    const std::string identical = "PSNR R inf  G inf  B inf  overall inf dB  SSIM R 1.0000  G "
                                  "1.0000  B 1.0000  overall 1.0000  max |A-B| 0";
    struct Case
    {
        std::string what;
        std::vector<std::string> arguments;
        std::vector<std::string> lines; // the start of each line of stdout but the summary
        std::string message;            // on stderr; empty: nothing
        int status;
    };
    // With offset 2 against `same`, A's frames 0 and 1 meet different B frames, so only the start
    // of those lines is fixed. A's frames 2 and 3 would need B frames 4 and 5, which do not exist.
    const Case cases[] = {
        {"B a frame later",
         {"--offset", "1", a, later},
         {"frame 0 (B 1)  " + identical, "frame 1 (B 2)  " + identical,
          "frame 2 (B 3)  " + identical, "frame 3 (B 4)  " + identical},
         "the lengths differ: A (" + a + ") has 4 frames, B (" + later + ") has 5 frames",
         0},
        {"decoded B a frame later",
         {"--offset", "+1", a, P("later.mkv")},
         {"frame 0 (B 1)  " + identical, "frame 1 (B 2)  " + identical,
          "frame 2 (B 3)  " + identical, "frame 3 (B 4)  " + identical},
         "the lengths differ: A (" + a + ") has 4 frames, B (" + P("later.mkv") + ") has 5 frames",
         0},
        {"B a frame earlier",
         {"--offset", "-1", a, earlier},
         {"frame 0  no frame -1 in B", "frame 1 (B 0)  " + identical, "frame 2 (B 1)  " + identical,
          "frame 3 (B 2)  " + identical},
         "A (" + a + ") has 4 frames, B (" + earlier + ") has 3 frames",
         1},
        {"past B's end",
         {"--offset", "2", a, same},
         {"frame 0 (B 2)  PSNR R ", "frame 1 (B 3)  PSNR R ", "frame 2  no frame 4 in B",
          "frame 3  no frame 5 in B"},
         "",
         1},
        {"--frames chooses, lengths not asked",
         {"--offset", "1", "--frames", "2", a, later},
         {"frame 0 (B 1)  " + identical, "frame 1 (B 2)  " + identical},
         "",
         0},
        {"--shortest stops at B's end",
         {"--offset", "2", "--shortest", a, same},
         {"frame 0 (B 2)  PSNR R ", "frame 1 (B 3)  PSNR R "},
         "",
         1},
        {"no offset: a different length is still refused",
         {a, later},
         {},
         "has 4 frames, the other has 5 frames",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.begin(), "--compare");
        const Result r = Convert(arguments);
        EXPECT_EQ(r.status, c.status) << r.errors;
        std::istringstream lines(r.output);
        // Only the start of each listed line is checked, and in order.
        for (const std::string& start : c.lines) {
            std::string line;
            std::getline(lines, line);
            EXPECT_EQ(line.substr(0, start.size()), start);
        }
        std::string rest;
        std::getline(lines, rest);
        // Unless the run fails with status 2, the line after the listed ones must be the summary.
        if (c.status != 2) {
            EXPECT_EQ(rest.substr(0, 9), "summary  ") << rest;
        }
        if (c.message.empty()) {
            EXPECT_EQ(r.errors, "");
        } else {
            EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
            EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
        }
    }

    // JSON: B's frame numbers, the missing frame, the worst frame (the first of equal ones),
    // the means per channel (green alone differs) and the lengths.
    const std::string greenOff =
        dir_.Write("green.qnm", QnmWriter::Encode(8, 8, 4, [&](int k, int x, int y) {
                       QnmWriter::Rgb c = base(k == 0 ? 9 : k - 1, x, y);
                       // Green rises by 16 at one pixel of B's frames 2 and 3, that is A's frames
                       // 1 and 2. The MSE is 256 / 64 = 4, giving 42.11 dB, and the mean MSE over
                       // the 3 compared frames, 8 / 3, gives 43.87 dB.
                       if (k >= 2 && x == 3 && y == 3) {
                           c.g = static_cast<std::uint8_t>(c.g + 16);
                       }
                       return c;
                   }));
    const Result json = Convert({"--compare", "--json", "--offset", "1", a, greenOff});
    EXPECT_EQ(json.status, 1) << json.errors;
    for (const std::string& part :
         {std::string("\"offset\":1,"), std::string("{\"frame\":0,\"b_frame\":1,\"psnr_r\":null"),
          std::string("{\"frame\":1,\"b_frame\":2,\"psnr_r\":null,\"psnr_g\":42.1102,"),
          std::string("{\"frame\":2,\"b_frame\":3,\"psnr_r\":null,\"psnr_g\":42.1102,"),
          std::string("{\"frame\":3,\"b_frame\":4,\"missing\":true}"),
          std::string("\"compared\":3,\"identical\":1,\"missing\":1,"),
          std::string("\"psnr_mean_r\":null,\"psnr_mean_g\":43.8711,\"psnr_mean_b\":null,"),
          std::string("\"worst_frame\":1,"), std::string("\"ssim_mean_r\":1.000000,"),
          std::string("\"ssim_mean_b\":1.000000,"),
          std::string("\"a_frames\":4,\"b_frames\":4,\"lengths_differ\":false}}")}) {
        // Each piece is searched for on its own, so other keys and their order are left free.
        EXPECT_NE(json.output.find(part), std::string::npos) << part << "\n" << json.output;
    }
    EXPECT_EQ(json.errors, "");
}

// Decoded inputs stream through the same arithmetic, and FFmpeg's psnr filter, an independent
// computation, agrees with every figure to 0.01 dB.
TEST_F(QnmConvert, CompareAgreesWithFfmpegsPsnrFilter)
{
    // ffv1 in gbrp keeps the pixels exactly. B adds per-frame noise and a gamma change on red, so
    // every frame differs.
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10", "-frames:v", "4", "-c:v", "ffv1",
            "-pix_fmt", "gbrp", P("a.mkv")});
    Ffmpeg({"-i", P("a.mkv"), "-vf", "noise=alls=12:allf=t,eq=gamma_r=1.1", "-c:v", "ffv1",
            "-pix_fmt", "gbrp", P("b.mkv")});
    // a.qnm holds the same frames as a.mkv, so both must give the same figures.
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
        // The keys are taken in the order of the output lines: R, G, B, then overall.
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
            // Without --offset a frame line has no "(B k)", so all five fields match directly.
            ASSERT_EQ(std::sscanf(line.c_str(), "frame %d  PSNR R %lf  G %lf  B %lf  overall %lf",
                                  &frame, &psnr[0], &psnr[1], &psnr[2], &psnr[3]),
                      5)
                << line;
            EXPECT_EQ(frame, static_cast<int>(k));
            for (int i = 0; i < 4; ++i) {
                // The tolerance is a little over half of the 0.01 dB both sides print to.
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
        // The summary mean is checked against FFmpeg's six-place average rather than the rounded
        // per-frame figures.
        EXPECT_NEAR(ours, mean, 0.0051);
    }
}

} // namespace
} // namespace ConvertTest
