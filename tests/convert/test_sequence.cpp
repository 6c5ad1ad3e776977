// SPDX-License-Identifier: MIT
// Inputs of many files: folders, globs and numbered patterns, with gaps.
#include "tests/convert/ConvertFixture.h"

#include <algorithm>
#include <cstdio>

namespace ConvertTest {
namespace {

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

// Images of another size than the first are scaled to the frames' size, with a note saying how
// many and which was the first; the exit status stays 0, as every image was written.
TEST_F(QnmConvert, ImagesOfAnotherSizeInASequenceAreNoted)
{
    fs::create_directories(P("mixed"));
    for (const std::string name : {"1", "2", "3", "4"}) {
        const std::string size = name == "2" || name == "4" ? "20x16" : "40x30";
        Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=" + size, "-frames:v", "1",
                P("mixed/" + name + ".png")});
    }
    const Result r = Convert({P("mixed"), P("mixed.qnm")});
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors, "qnm-convert: " + P("mixed") +
                            ": note: 2 images were of another size than the first and scaled to "
                            "40 x 30 (the first: " +
                            P("mixed/2.png") + ")\n");
    const Qnm q = ReadQnm(P("mixed.qnm"));
    EXPECT_EQ(q.frames, 4);
    EXPECT_EQ(q.width, 40);
    EXPECT_EQ(q.height, 30);
}

} // namespace
} // namespace ConvertTest
