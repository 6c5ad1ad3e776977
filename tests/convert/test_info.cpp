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

// The CRC a PNG chunk ends with, over its type and data.
std::uint32_t ChunkCrc(const Bytes& typeAndData)
{
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const std::uint8_t byte : typeAndData) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
        }
    }
    return ~crc;
}

void AppendBigEndian(Bytes& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// A PNG of a header alone that claims an RGB image of width x height.
Bytes PngClaiming(std::uint32_t width, std::uint32_t height)
{
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto chunk = [&png](const char* type, const Bytes& data) {
        AppendBigEndian(png, static_cast<std::uint32_t>(data.size()));
        Bytes typeAndData(type, type + 4);
        typeAndData.insert(typeAndData.end(), data.begin(), data.end());
        png.insert(png.end(), typeAndData.begin(), typeAndData.end());
        AppendBigEndian(png, ChunkCrc(typeAndData));
    };
    Bytes header;
    AppendBigEndian(header, width);
    AppendBigEndian(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB
    chunk("IHDR", header);
    chunk("IEND", {});
    return png;
}

// An image whose frame FFmpeg will not decode under the memory budget is still described: its
// size comes from the frame's header, without decoding it. A header FFmpeg refuses altogether
// leaves the size unknown, and says so instead of "0 x 0".
TEST_F(QnmConvert, InfoOfAnImageTooLargeToDecodeTellsItsSize)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer cannot start under an address-space limit";
#endif
    Ffmpeg({"-f", "lavfi", "-i", "color=c=red@0.5:size=6500x6500,format=rgba", "-frames:v", "1",
            P("big.png")});
    const std::string huge = dir_.Write("huge.png", PngClaiming(46341, 46341));
    struct Case
    {
        std::string input;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {P("big.png"), {"frame size: 6500 x 6500 pixels (rgba)\n", "transparency: yes;"}},
        {huge,
         {"frame size: not known: FFmpeg could not decode a frame\n", "transparency: not known\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // A budget of 143 MiB: finding the stream's parameters decodes no frame of 37.5 million
        // pixels or more.
        const Result r =
            ChildProcess::Run("prlimit", {"--as=300000000", QNM_CONVERT, "--info", c.input});
        ASSERT_EQ(r.status, 0) << r.errors;
        for (const std::string& line : c.lines) {
            EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
        }
    }
}

} // namespace
} // namespace ConvertTest
