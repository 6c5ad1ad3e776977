// SPDX-License-Identifier: MIT
#include "core/QnmFormat.h"

#include <algorithm>
#include <iterator>

namespace QnmFormat {
namespace {

// Reads four bytes from `at`, least significant first, so bytes 7F 02 00 00 give 0x27F, which is
// 639.
std::uint32_t Word(const std::array<std::uint8_t, kHeaderSize>& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

} // namespace

// The fields sit at offsets 0, 4, 8, 12 and 16; the signed ones keep the word's bits as they are,
// so FF FF FF FF reads as -1. Nothing is checked here: CheckHeader judges the values.
Header ParseHeader(const std::array<std::uint8_t, kHeaderSize>& bytes)
{
    Header h;
    h.magic = Word(bytes, 0);
    h.reserved = static_cast<std::int32_t>(Word(bytes, 4));
    h.MaxX = static_cast<std::int32_t>(Word(bytes, 8));
    h.MaxY = static_cast<std::int32_t>(Word(bytes, 12));
    h.FrameCount = static_cast<std::int32_t>(Word(bytes, 16));
    return h;
}

std::array<std::uint8_t, kHeaderSize> EncodeHeader(const Header& header)
{
    std::array<std::uint8_t, kHeaderSize> bytes{};
    const std::uint32_t words[] = {header.magic, static_cast<std::uint32_t>(header.reserved),
                                   static_cast<std::uint32_t>(header.MaxX),
                                   static_cast<std::uint32_t>(header.MaxY),
                                   static_cast<std::uint32_t>(header.FrameCount)};
    for (std::size_t w = 0; w < std::size(words); ++w) {
        for (std::size_t i = 0; i < 4; ++i) {
            // Word w goes into bytes 4w to 4w + 3, lowest byte first, the inverse of Word.
            bytes[4 * w + i] = static_cast<std::uint8_t>(words[w] >> (8 * i));
        }
    }
    return bytes;
}

Header HeaderFor(std::int32_t width, std::int32_t height, std::int32_t frames)
{
    // The header stores the largest index, not the count: a width of 640 gives MaxX 639, and a
    // width of 0 gives -1, which PlaneSize rejects.
    return {kMagic, 0, width - 1, height - 1, frames};
}

bool HasMagic(std::span<const std::uint8_t> firstBytes)
{
    if (firstBytes.size() < 4) {
        return false;
    }
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        word |= static_cast<std::uint32_t>(firstBytes[i]) << (8 * i);
    }
    return word == kMagic;
}

std::optional<std::int64_t> PlaneSize(std::int32_t maxX, std::int32_t maxY)
{
    std::int32_t width = 0, height = 0;
    std::int64_t size = 0;
    // Negative maxima give no size, and so does INT32_MAX, whose width would not fit; the product
    // is taken in 64 bits.
    if (maxX < 0 || maxY < 0 || __builtin_add_overflow(maxX, 1, &width) ||
        __builtin_add_overflow(maxY, 1, &height) ||
        __builtin_mul_overflow(std::int64_t{width}, std::int64_t{height}, &size)) {
        return std::nullopt;
    }
    return size;
}

std::optional<std::int64_t> PlaneOffset(std::int32_t maxX, std::int32_t maxY,
                                        std::int32_t frameCount, Channel channel, std::int32_t k)
{
    const auto plane = PlaneSize(maxX, maxY);
    if (!plane) {
        return std::nullopt;
    }
    return PlaneOffset(*plane, frameCount, channel, k);
}

std::optional<std::int64_t> PlaneOffset(std::int64_t planeSize, std::int32_t frameCount,
                                        Channel channel, std::int32_t k)
{
    std::int64_t block = 0, channelStart = 0, frameStart = 0, offset = 0;
    // The red planes of all frames come first, then the green, then the blue, so the offset is
    // kHeaderSize + channel × planeSize × frameCount + k × planeSize. With 100-byte planes and 10
    // frames, frame 3's blue plane is at kHeaderSize + 2300. Any step that would overflow gives no
    // offset.
    if (planeSize < 0 || __builtin_mul_overflow(planeSize, std::int64_t{frameCount}, &block) ||
        __builtin_mul_overflow(block, static_cast<std::int64_t>(channel), &channelStart) ||
        __builtin_mul_overflow(planeSize, std::int64_t{k}, &frameStart) ||
        __builtin_add_overflow(kHeaderSize, channelStart, &offset) ||
        __builtin_add_overflow(offset, frameStart, &offset)) {
        return std::nullopt;
    }
    return offset;
}

std::optional<std::int64_t> FileLength(const Header& h)
{
    // The end of the last blue plane is where a blue plane of frame FrameCount would start.
    if (h.FrameCount < 0) {
        return std::nullopt;
    }
    // With 100-byte planes and 10 frames this is kHeaderSize + 2000 + 1000, three planes per
    // frame.
    return PlaneOffset(h.MaxX, h.MaxY, h.FrameCount, Channel::Blue, h.FrameCount);
}

std::int32_t CompleteFrames(const Header& h, std::int64_t fileSize)
{
    // The blue planes come last, so frame k is whole when its blue plane ends inside the file.
    const auto plane = PlaneSize(h.MaxX, h.MaxY);
    const auto blue = PlaneOffset(h.MaxX, h.MaxY, h.FrameCount, Channel::Blue, 0);
    // A zero plane would divide by zero below, and a file that ends before the first blue plane
    // holds no whole frame.
    if (!plane || *plane == 0 || !blue || h.FrameCount <= 0 || fileSize < *blue) {
        return 0;
    }
    // With 100-byte planes, 10 frames and a file kHeaderSize + 2350 long, 350 bytes of blue give 3
    // whole frames; min caps a longer file at FrameCount.
    return static_cast<std::int32_t>(
        std::min<std::int64_t>((fileSize - *blue) / *plane, h.FrameCount));
}

std::int32_t FramesWithinOffsetLimit(std::int64_t planeSize)
{
    if (planeSize <= 0) {
        return 0;
    }
    // Frame N - 1's blue plane, the last, starts at 20 + (3N - 1) x P.
    const std::int64_t planes = (kMaxPlaneOffset - kHeaderSize) / planeSize + 1;
    // planes counts the plane starts at or below the limit, and N frames need 3N of them. So 1000
    // bytes after the header with 100-byte planes gives 11 starts, which allow 3 frames.
    return static_cast<std::int32_t>(planes / 3);
}

std::optional<std::int32_t> FirstFramePastOffsetLimit(const Header& h)
{
    // Within a frame the blue plane starts last, so the first blue plane past the limit decides.
    const auto plane = PlaneSize(h.MaxX, h.MaxY);
    const auto blue = PlaneOffset(h.MaxX, h.MaxY, h.FrameCount, Channel::Blue, 0);
    if (!plane || *plane == 0 || !blue || h.FrameCount <= 0 ||
        FramesWithinOffsetLimit(*plane) >= h.FrameCount) {
        return std::nullopt;
    }
    if (*blue > kMaxPlaneOffset) {
        return 0;
    }
    // Frame k's blue plane starts at blue + k × plane, so the first one past the limit is the
    // quotient plus one: 250 bytes of room with 100-byte planes gives frame 3.
    return static_cast<std::int32_t>((kMaxPlaneOffset - *blue) / *plane + 1);
}

std::optional<std::string> CheckHeader(const Header& header, std::int64_t fileSize)
{
    const auto plane = PlaneSize(header.MaxX, header.MaxY);
    if (!plane) {
        return "damaged Quenmoor animation: invalid frame size (MaxX " +
               std::to_string(header.MaxX) + ", MaxY " + std::to_string(header.MaxY) + ")";
    }
    if (header.FrameCount < 0 || header.FrameCount > kMaxFrameCount) {
        return "damaged Quenmoor animation: invalid frame count " +
               std::to_string(header.FrameCount) + " (0 to " + std::to_string(kMaxFrameCount) +
               " allowed)";
    }
    // With no frames nothing is ever read or drawn, so the file's length does not matter.
    const std::int64_t pixelData = fileSize - kHeaderSize;
    // Only one plane must fit in the pixel data; a shorter run of frames still passes, and
    // CompleteFrames tells how many are whole.
    if (header.FrameCount > 0 && *plane > pixelData) {
        return "damaged Quenmoor animation: one frame plane needs " + std::to_string(*plane) +
               " bytes but the file holds only " + std::to_string(pixelData) +
               " bytes of pixel data";
    }
    return std::nullopt;
}

} // namespace QnmFormat
