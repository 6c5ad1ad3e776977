// SPDX-License-Identifier: MIT
// --info of QNM files and of other inputs.
#include "tests/convert/ConvertFixture.h"

namespace ConvertTest {
namespace {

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
        // Too short for one plane: cut short, as the viewer and the thumbnailer show it.
        {"the header alone", Bytes(good.begin(), good.begin() + 20),
         "truncated: 72 bytes missing; pixels are missing from frame 0 on (no frame is "
         "complete)"},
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
    // A 20-byte file that claims one frame of 46339 x 46339 pixels costs its 20 bytes.
    const std::string huge = dir_.Write("huge.qnm", QnmWriter::Header(46338, 46338, 1));
    const Result r = Convert({"--info", huge});
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_NE(r.output.find("frame size: 46339 x 46339 pixels"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("truncated: 6441908763 bytes missing; pixels are missing from frame 0 "
                            "on (no frame is complete)"),
              std::string::npos)
        << r.output;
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

} // namespace
} // namespace ConvertTest
