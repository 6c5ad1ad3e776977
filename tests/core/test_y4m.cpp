// SPDX-License-Identifier: MIT
// Y4M files: what the header line says, and where each frame's samples are found.
#include "core/Y4mFrames.h"
#include "core/Y4mHeader.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

// The bytes live in a local vector for the whole ParseHeader call. The result is either a Header
// or a one-line reason.
std::variant<Y4m::Header, std::string> Parse(const std::string& text)
{
    const auto bytes = Bytes(text);
    return Y4m::ParseHeader(bytes);
}

struct HeaderCase
{
    std::string line;
    std::string format;
    // The expected bytes of one frame's samples, not counting its FRAME line.
    std::int64_t frameBytes;
    std::string sampling;
};

TEST(Y4mHeader, ColourSpacesGiveFormatsAndFrameSizes)
{
    // With no C tag the format is yuv420p: 4x2 gives 8 luma bytes plus two 2x1 chroma planes, 12.
    // At 5x3 the chroma planes are 3x2, which is 15 + 12. 4:1:1 at 8x2 gives 16 + two 2x2 planes.
    // Samples over 8 bits take two bytes, so 4:2:0 10-bit at 4x2 is 24.
    const HeaderCase cases[] = {
        {"YUV4MPEG2 W4 H2 F25:1\n", "yuv420p", 12, "4:2:0"},                 // no C tag: 420jpeg
        {"YUV4MPEG2 W5 H3 C420mpeg2\n", "yuv420p", 15 + 2 * 3 * 2, "4:2:0"}, // odd sizes round up
        {"YUV4MPEG2 W4 H2 C420paldv\n", "yuv420p", 12, "4:2:0"},
        {"YUV4MPEG2 W4 H2 C420\n", "yuv420p", 12, "4:2:0"},
        {"YUV4MPEG2 W8 H2 C411\n", "yuv411p", 16 + 2 * 2 * 2, "4:1:1"},
        {"YUV4MPEG2 W4 H2 C422\n", "yuv422p", 16, "4:2:2"},
        {"YUV4MPEG2 W4 H2 C444\n", "yuv444p", 24, "4:4:4"},
        {"YUV4MPEG2 W4 H2 Cmono\n", "gray", 8, "gray"},
        {"YUV4MPEG2 W4 H2 Cmono16\n", "gray16le", 16, "gray 16-bit"},
        {"YUV4MPEG2 W4 H2 C420p10 XYSCSS=420P10\n", "yuv420p10le", 24, "4:2:0 10-bit"},
        {"YUV4MPEG2 W4 H2 C422p12\n", "yuv422p12le", 32, "4:2:2 12-bit"},
        {"YUV4MPEG2 W4 H2 C444p16\n", "yuv444p16le", 48, "4:4:4 16-bit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto parsed = Parse(c.line);
        ASSERT_TRUE(std::holds_alternative<Y4m::Header>(parsed)) << std::get<std::string>(parsed);
        const auto& header = std::get<Y4m::Header>(parsed);
        EXPECT_EQ(header.format->name, c.format);
        EXPECT_EQ(header.frameBytes, c.frameBytes);
        EXPECT_EQ(RawVideo::SamplingName(*header.format), c.sampling);
        // The length includes the newline, so the first FRAME line begins at lineLength.
        EXPECT_EQ(header.lineLength, static_cast<std::int64_t>(c.line.size()));
    }
}

TEST(Y4mHeader, EveryTagIsRead)
{
    // The final tag has a letter no test expects, and it does not stop the header from parsing.
    const auto parsed =
        Parse("YUV4MPEG2 W1920 H1080 F30000:1001 It A128:117 C420mpeg2 XCOLORRANGE=FULL Zfuture\n");
    ASSERT_TRUE(std::holds_alternative<Y4m::Header>(parsed));
    const auto& h = std::get<Y4m::Header>(parsed);
    EXPECT_EQ(h.width, 1920);
    EXPECT_EQ(h.height, 1080);
    EXPECT_EQ(h.rate.num, 30000);
    EXPECT_EQ(h.rate.den, 1001);
    EXPECT_EQ(h.aspect.num, 128);
    EXPECT_EQ(h.aspect.den, 117);
    // "It" gives 't'.
    EXPECT_EQ(h.interlace, 't');
    // C420mpeg2 gives left siting.
    EXPECT_EQ(h.siting, Y4m::Siting::Left);
    EXPECT_EQ(h.range, RawVideo::Range::Full);
    // Without XCOLORRANGE the range stays empty rather than defaulting.
    EXPECT_FALSE(std::get<Y4m::Header>(Parse("YUV4MPEG2 W2 H2\n")).range.has_value());
}

TEST(Y4mHeader, BadHeadersGiveOneLineAndNoHeader)
{
    // A height too large for any integer is reported as out of range, like H-2, rather than
    // wrapping. A line with no newline is refused with the same message as one over the limit.
    const std::pair<std::string, std::string> cases[] = {
        {"YUV4MPEG W4 H2\n", "not a Y4M file"},
        {"", "not a Y4M file"},
        {"YUV4MPEG2 W4 H2 C420p11\n", "unknown colour space C420p11"},
        {"YUV4MPEG2 W4 H2 C444alpha\n", "unknown colour space C444alpha"},
        {"YUV4MPEG2 H2\n", "the header gives no frame width (W)"},
        {"YUV4MPEG2 W4\n", "the header gives no frame height (H)"},
        {"YUV4MPEG2 W0 H2\n", "the frame width W0 is not a number from 1 to 1048576"},
        {"YUV4MPEG2 W4 H-2\n", "the frame height H-2 is not a number from 1 to 1048576"},
        {"YUV4MPEG2 W4 H99999999999999999999\n",
         "the frame height H99999999999999999999 is not a number from 1 to 1048576"},
        {"YUV4MPEG2 W4x H2\n", "the frame width W4x is not a number from 1 to 1048576"},
        {"YUV4MPEG2 W4 H2 F25\n", "the tag F25 is not a ratio such as 25:1"},
        {"YUV4MPEG2 W4 H2 Iq\n", "unknown interlacing Iq"},
        {"YUV4MPEG2 W4 H2", "the header line has no end in its first 1024 bytes"},
        {"YUV4MPEG2 W4 H2 " + std::string(2000, 'X') + "\n",
         "the header line has no end in its first 1024 bytes"},
    };
    for (const auto& [line, message] : cases) {
        SCOPED_TRACE(line.substr(0, 60));
        const auto parsed = Parse(line);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        EXPECT_EQ(std::get<std::string>(parsed), message);
    }
}

// A Y4M file of 4x2 mono frames whose samples are all k, each frame's line given.
std::vector<std::uint8_t> MonoFile(const std::vector<std::string>& frameLines, std::size_t cut = 0)
{
    // 22 bytes long, so frame 0's line starts at byte 22.
    auto bytes = Bytes("YUV4MPEG2 W4 H2 Cmono\n");
    for (std::size_t k = 0; k < frameLines.size(); ++k) {
        const auto line = Bytes(frameLines[k]);
        bytes.insert(bytes.end(), line.begin(), line.end());
        bytes.insert(bytes.end(), 8, static_cast<std::uint8_t>(k));
    }
    bytes.resize(bytes.size() - cut);
    return bytes;
}

struct Opened
{
    Module1::AnimationFile file;
    Y4m::Header header;
    std::variant<Y4m::FrameTable, std::string> table;
};

Opened Open(const std::string& path)
{
    // The table starts as an empty string and is replaced once the header is known.
    Opened opened{Module1::AnimationFile::Open(path), {}, std::string()};
    // Reads at most one header line's worth. ReadAt's count, clamped at zero, trims the buffer for
    // shorter files.
    std::vector<std::uint8_t> start(Y4m::kMaxHeaderLine);
    start.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, opened.file.ReadAt(0, start))));
    // Assumes the header parses; std::get throws otherwise and fails the test.
    opened.header = std::get<Y4m::Header>(Y4m::ParseHeader(start));
    opened.table = Y4m::FrameTable::Open(opened.file, opened.header);
    return opened;
}

// The sample at the offset the table gives for frame k: k itself in these files.
int SampleOf(const Opened& opened, std::int32_t k)
{
    const auto offset = std::get<Y4m::FrameTable>(opened.table).SampleOffset(opened.file, k);
    if (!offset) {
        return -1;
    }
    // One whole mono frame.
    std::uint8_t sample[8];
    opened.file.ReadAt(*offset, sample);
    for (const std::uint8_t s : sample) {
        // All eight bytes equal only when the offset lands on a frame's first sample. An offset
        // inside a FRAME line would read letters.
        EXPECT_EQ(s, sample[0]) << "frame " << k << " read across a frame boundary";
    }
    return sample[0];
}

struct LayoutCase
{
    const char* what;
    std::vector<std::string> lines;
    std::size_t cut;
    std::int32_t frames;
    // Whether the table had to scan the lines rather than compute offsets.
    bool indexed;
};

TEST(Y4mFrames, FramesAreFoundWhateverTheirLinesHold)
{
    const std::string plain = "FRAME\n";
    const std::string tagged = "FRAME Ixyz\n";
    // Equal plain lines make each frame 14 bytes, with frame k's samples at 28 + 14k. Cutting 3
    // bytes leaves frame 2 five samples; cutting 8 leaves its line alone. Both count two frames.
    // Any line of a different length makes the table indexed.
    const LayoutCase cases[] = {
        {"equal lines", {plain, plain, plain, plain}, 0, 4, false},
        {"equal lines with tags", {tagged, tagged, tagged}, 0, 3, false},
        {"a short last frame", {plain, plain, plain}, 3, 2, false},
        {"a last frame of its line alone", {plain, plain, plain}, 8, 2, false},
        {"one longer line in the middle", {plain, plain, tagged, plain, plain}, 0, 5, true},
        {"a longer last line", {plain, plain, plain, tagged}, 0, 4, true},
        {"lines growing, short last frame", {plain, tagged, "FRAME Ixyzw\n", plain}, 2, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Fixtures::ScratchDir dir;
        const Opened opened = Open(dir.Write("a.y4m", MonoFile(c.lines, c.cut)));
        const auto& table = std::get<Y4m::FrameTable>(opened.table);
        EXPECT_EQ(table.FrameCount(), c.frames);
        EXPECT_EQ(table.Indexed(), c.indexed);
        for (std::int32_t k = 0; k < c.frames; ++k) {
            EXPECT_EQ(SampleOf(opened, k), k);
        }
        EXPECT_EQ(SampleOf(opened, c.frames), -1);
        // A negative frame has no offset, just as one past the end.
        EXPECT_EQ(SampleOf(opened, -1), -1);
    }
}

TEST(Y4mFrames, AFileChangedAfterOpeningIsScannedAtItsFirstMisplacedLine)
{
    const Fixtures::ScratchDir dir;
    const std::string path = dir.Write("a.y4m", MonoFile({"FRAME\n", "FRAME\n", "FRAME\n"}));
    const Opened opened = Open(path);
    ASSERT_FALSE(std::get<Y4m::FrameTable>(opened.table).Indexed());
    // Rewritten in place with a longer second line: frame 2 is no longer where arithmetic says.
    dir.Write("a.y4m", MonoFile({"FRAME\n", "FRAME Xa\n", "FRAME\n"}));
    EXPECT_EQ(SampleOf(opened, 0), 0);
    EXPECT_EQ(SampleOf(opened, 2), 2);
    EXPECT_TRUE(std::get<Y4m::FrameTable>(opened.table).Indexed());
    EXPECT_EQ(SampleOf(opened, 1), 1);
}

TEST(Y4mFrames, AHeaderThatLiesAboutTheFramesIsRefusedWithWhy)
{
    const Fixtures::ScratchDir dir;
    auto bytes = MonoFile({"FRAME\n", "FRAME\n"});
    const std::string wrongSize = "YUV4MPEG2 W4 H2 Cmono\n";
    // The header claims 4:2:0 where the frames are mono: frame 1 is not where it says.
    auto lying = Bytes("YUV4MPEG2 W4 H2 C420jpeg\n");
    // The 22-byte mono header is skipped, so the lying header is followed by the same frames.
    lying.insert(lying.end(), bytes.begin() + static_cast<std::ptrdiff_t>(wrongSize.size()),
                 bytes.end());
    const Opened opened = Open(dir.Write("lies.y4m", lying));
    const auto& table = std::get<Y4m::FrameTable>(opened.table);
    EXPECT_TRUE(table.Indexed());
    EXPECT_EQ(table.FrameCount(), 1) << "the frames after the first misplaced line are not shown";

    // No FRAME line where the header ends.
    auto noLine = Bytes("YUV4MPEG2 W4 H2 Cmono\nFRAMX\n12345678");
    // The reason names byte 22, the first byte after the header line.
    const Opened refused = Open(dir.Write("noline.y4m", noLine));
    ASSERT_TRUE(std::holds_alternative<std::string>(refused.table));
    EXPECT_EQ(std::get<std::string>(refused.table),
              "no FRAME line at byte 22: the header's size or colour space does not match the "
              "frames");
}

} // namespace
