// SPDX-License-Identifier: MIT
#include "core/QnmFormat.h"

namespace QnmFormat {
namespace {

std::uint32_t Word(const std::array<std::uint8_t, kHeaderSize>& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

} // namespace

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

std::optional<std::int64_t> PlaneSize(std::int32_t maxX, std::int32_t maxY)
{
    std::int32_t width = 0, height = 0;
    std::int64_t size = 0;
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
    std::int64_t block = 0, channelStart = 0, frameStart = 0, offset = 0;
    if (!plane || __builtin_mul_overflow(*plane, std::int64_t{frameCount}, &block) ||
        __builtin_mul_overflow(block, static_cast<std::int64_t>(channel), &channelStart) ||
        __builtin_mul_overflow(*plane, std::int64_t{k}, &frameStart) ||
        __builtin_add_overflow(kHeaderSize, channelStart, &offset) ||
        __builtin_add_overflow(offset, frameStart, &offset)) {
        return std::nullopt;
    }
    return offset;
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
    if (header.FrameCount > 0 && *plane > pixelData) {
        return "damaged Quenmoor animation: one frame plane needs " + std::to_string(*plane) +
               " bytes but the file holds only " + std::to_string(pixelData) +
               " bytes of pixel data";
    }
    return std::nullopt;
}

} // namespace QnmFormat
