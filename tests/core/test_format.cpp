// SPDX-License-Identifier: MIT
// The file layout: where each plane lives, how the header reads, which headers are refused.
#include "core/QnmFormat.h"
#include "tools/QnmWriter.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <span>
#include <tuple>

using QnmFormat::Channel;

namespace {

struct OffsetCase
{
    std::int32_t maxX, maxY, frames;
    Channel channel;
    std::int32_t k;
    std::int64_t offset;
};

// Offset is 20 + channel x frames x P + k x P, with P = (MaxX + 1)(MaxY + 1). Red, green and blue
// each fill one block of all frames. For 4 x 2 and 10 frames, blue of frame 9 is 20 + 160 + 72 =
// 252.
TEST(Format, PlaneOffsetsFollowTheChannelGroupedLayout)
{
    const OffsetCase cases[] = {
        {0, 0, 3, Channel::Red, 2, 22}, // 1 x 1, 3 frames: a 29-byte file
        {0, 0, 3, Channel::Green, 2, 25},
        {0, 0, 3, Channel::Blue, 2, 28},
        {3, 1, 10, Channel::Green, 0, 100}, // 4 x 2, 10 frames, P = 8
        {3, 1, 10, Channel::Blue, 9, 252},
        {3, 1, 10, Channel::Red, 0, 20},
        // Past 2^31: a 1920 x 1080 animation of 500 frames.
        {1919, 1079, 500, Channel::Blue, 499, 20 + 2LL * 500 * 2073600 + 499LL * 2073600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.maxX << "x" << c.maxY << " frames " << c.frames << " k " << c.k);
        EXPECT_EQ(QnmFormat::PlaneOffset(c.maxX, c.maxY, c.frames, c.channel, c.k), c.offset);
    }
}

TEST(Format, OffsetsThatOverflowSixtyFourBitsAreRefused)
{
    const auto max = std::numeric_limits<std::int32_t>::max();
    // P is near 2^62 here, so scaling it by frames overflows 64 bits.
    EXPECT_EQ(QnmFormat::PlaneOffset(max - 1, max - 1, max, Channel::Blue, max - 1), std::nullopt);
    // MaxX + 1 overflows 32 bits, and a negative MaxX is refused the same way.
    EXPECT_EQ(QnmFormat::PlaneOffset(max, 0, 1, Channel::Red, 0), std::nullopt);
    EXPECT_EQ(QnmFormat::PlaneOffset(-1, 0, 1, Channel::Red, 0), std::nullopt);
}

// Keeps the first 20 bytes of the writer's output, the header.
std::array<std::uint8_t, 20> HeaderBytes(std::int32_t maxX, std::int32_t maxY, std::int32_t frames,
                                         std::int32_t secondWord, const char* magic = "QNM1")
{
    const auto bytes = QnmWriter::Header(maxX, maxY, frames, magic, secondWord);
    std::array<std::uint8_t, 20> out{};
    std::copy_n(bytes.begin(), 20, out.begin());
    return out;
}

TEST(Format, HeaderFieldsAreLittleEndianAndTheSecondWordIsIgnored)
{
    for (std::int32_t second : {0, -1, 123456789, std::numeric_limits<std::int32_t>::min()}) {
        const auto h = QnmFormat::ParseHeader(HeaderBytes(319, 239, 48, second));
        EXPECT_EQ(h.magic, QnmFormat::kMagic);
        EXPECT_EQ(h.MaxX, 319);
        EXPECT_EQ(h.MaxY, 239);
        EXPECT_EQ(h.FrameCount, 48);
        EXPECT_EQ(QnmFormat::CheckHeader(h, 20 + 3 * 48 * 320 * 240), std::nullopt);
    }
}

TEST(Format, OnlyTheExactMagicMatches)
{
    // Each magic differs from the real one by case, byte order, a space or a leading zero byte.
    for (const char* magic : {"QNM0", "qnm1", "1MNQ", "QNM ", "\0NM1"}) {
        EXPECT_NE(QnmFormat::ParseHeader(HeaderBytes(0, 0, 1, 0, magic)).magic, QnmFormat::kMagic)
            << magic;
    }
}

TEST(Format, EncodedHeadersReadBackAndCarryTheMagic)
{
    // The fields follow the tie below: magic, reserved, MaxX, MaxY, FrameCount. The reserved -7
    // checks that negative values survive the round trip.
    const QnmFormat::Header h{QnmFormat::kMagic, -7, 319, 0, 32768};
    const auto bytes = QnmFormat::EncodeHeader(h);
    const auto back = QnmFormat::ParseHeader(bytes);
    EXPECT_EQ(std::tie(back.magic, back.reserved, back.MaxX, back.MaxY, back.FrameCount),
              std::tie(h.magic, h.reserved, h.MaxX, h.MaxY, h.FrameCount));
    EXPECT_TRUE(QnmFormat::HasMagic(bytes));
    // Three bytes are too few to hold the magic.
    EXPECT_FALSE(QnmFormat::HasMagic(std::span(bytes).first(3)));
    EXPECT_FALSE(QnmFormat::HasMagic(HeaderBytes(0, 0, 1, 0, "QNM2")));
}

struct LengthCase
{
    const char* name;
    std::int32_t maxX, maxY, frames;
    std::int64_t fileSize;
    std::int32_t complete;
};

// A frame counts only when its blue plane, the last one written, ends within the file. With blue
// starting at 180, 259 bytes gives (259 - 180) / 8 = 9 whole planes and 188 gives 1.
TEST(Format, CompleteFramesCountWholeBluePlanes)
{
    // 4 x 2 pixels, 10 frames: P = 8, blue block at 20 + 160, whole file 260 bytes.
    const LengthCase cases[] = {
        {"complete", 3, 1, 10, 260, 10},
        {"trailing bytes", 3, 1, 10, 1000, 10},
        {"one byte short", 3, 1, 10, 259, 9},
        {"blue block starts", 3, 1, 10, 180, 0},
        {"cut in the green block", 3, 1, 10, 100, 0},
        {"first blue plane whole", 3, 1, 10, 188, 1},
        {"no frames", 3, 1, 0, 20, 0},
        {"unusable size", -1, 1, 10, 1000, 0},
        {"length unknown", 3, 1, 10, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QnmFormat::Header h{QnmFormat::kMagic, 0, c.maxX, c.maxY, c.frames};
        EXPECT_EQ(QnmFormat::CompleteFrames(h, c.fileSize), c.complete);
    }
    // 20 + 3 x 10 x 8 = 260.
    EXPECT_EQ(QnmFormat::FileLength({QnmFormat::kMagic, 0, 3, 1, 10}), 260);
    EXPECT_EQ(QnmFormat::FileLength({QnmFormat::kMagic, 0, 1919, 1079, 32768}),
              20 + 3LL * 32768 * 1920 * 1080);
    const auto max = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(QnmFormat::FileLength({QnmFormat::kMagic, 0, max - 1, max - 1, max}), std::nullopt);
}

// Every plane offset must fit a signed 32-bit value. 1000 x 1000 pixels, 720 frames is a file of
// 2 160 000 020 bytes whose frames 708 to 719 have blue planes past 2^31 - 1; 716 frames fit.
TEST(Format, ThirtyTwoBitOffsetLimit)
{
    struct Case
    {
        std::int64_t plane;
        std::int32_t fit;
    };
    // The last blue plane of f frames starts at 20 + (3f - 1) x P. For P = 1e6, f = 716 gives 2
    // 147 000 020, within 2^31 - 1, while 717 goes past it.
    const Case fits[] = {
        {1000000, 716},  {1, 715827876}, // frame 715827875's blue plane starts at 2^31 - 1 exactly
        {715827882, 1},                  // one frame: blue at 20 + 2P = 1 431 655 784
        {1073741824, 0},                 // 2^30: even frame 0's blue plane is past the limit
        {0, 0},
    };
    for (const Case& c : fits) {
        SCOPED_TRACE(c.plane);
        EXPECT_EQ(QnmFormat::FramesWithinOffsetLimit(c.plane), c.fit);
        if (c.fit > 0) {
            // This overload takes the plane size and frame count directly instead of a header.
            const auto last =
                QnmFormat::PlaneOffset(c.plane, c.fit, QnmFormat::Channel::Blue, c.fit - 1);
            const auto past =
                QnmFormat::PlaneOffset(c.plane, c.fit + 1, QnmFormat::Channel::Blue, c.fit);
            EXPECT_LE(*last, QnmFormat::kMaxPlaneOffset);
            EXPECT_GT(*past, QnmFormat::kMaxPlaneOffset);
        }
    }
    const auto first = [](std::int32_t maxX, std::int32_t maxY, std::int32_t frames) {
        return QnmFormat::FirstFramePastOffsetLimit({QnmFormat::kMagic, 0, maxX, maxY, frames});
    };
    // With 720 frames, blue starts at 20 + 1440e6, so frame k starts at 20 + (1440 + k) x 1e6.
    // Frame 707 fits and 708 is the first past the limit.
    EXPECT_EQ(first(999, 999, 720), 708);
    EXPECT_EQ(first(999, 999, 716), std::nullopt);
    EXPECT_EQ(first(999, 999, 717), 714); // one frame more moves the blue block out
    // P = 2^30 puts frame 0's blue plane at 20 + 2^31.
    EXPECT_EQ(first(32767, 32767, 1), 0);
    EXPECT_EQ(first(3, 1, 10), std::nullopt);
    EXPECT_EQ(first(-5, 1, 10), std::nullopt);
}

struct HeaderCase
{
    const char* name;
    std::int32_t maxX, maxY, frames;
    std::int64_t fileSize;
    const char* problem; // a word the message must contain, or nullptr when accepted
};

TEST(Format, HeadersOutsideTheLimitsAreRefusedWithAReason)
{
    const auto max = std::numeric_limits<std::int32_t>::max();
    // Accepted headers may be truncated, as long as one plane fits. 32768 frames is the largest
    // count accepted and 32769 is refused. The plane case is one byte short of a whole 1e8-byte
    // plane.
    const HeaderCase cases[] = {
        {"complete", 3, 1, 10, 20 + 240, nullptr},
        {"truncated but one plane fits", 3, 1, 10, 20 + 8, nullptr},
        {"no frames, header only", 3, 1, 0, 20, nullptr},
        {"most frames the scroll bar holds", 0, 0, 32768, 20 + 1, nullptr},
        {"negative MaxX", -1, 1, 1, 1000, "frame size"},
        {"negative MaxY", 1, -5, 1, 1000, "frame size"},
        {"MaxX + 1 overflows", max, 0, 1, 1000, "frame size"},
        {"negative frame count", 0, 0, -1, 1000, "frame count"},
        {"one frame too many", 0, 0, 32769, 1000, "frame count"},
        {"huge frame count", 0, 0, max, 1000, "frame count"},
        {"plane larger than the file", 9999, 9999, 1, 20 + 99999999, "plane"},
        {"plane of 2^62 bytes", max - 1, max - 1, 1, 1000, "plane"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only magic and the size fields are set; reserved keeps its default.
        QnmFormat::Header h;
        h.magic = QnmFormat::kMagic;
        h.MaxX = c.maxX;
        h.MaxY = c.maxY;
        h.FrameCount = c.frames;
        const auto problem = QnmFormat::CheckHeader(h, c.fileSize);
        if (!c.problem) {
            EXPECT_EQ(problem, std::nullopt);
        } else {
            ASSERT_NE(problem, std::nullopt);
            EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
        }
    }
}

} // namespace
