// SPDX-License-Identifier: MIT
// The QNM animation file: a 20-byte little-endian header ("QNM1", a word the viewer ignores,
// MaxX, MaxY, FrameCount) followed by the red planes of all frames, then all green planes, then
// all blue planes. A plane is (MaxX + 1) x (MaxY + 1) bytes, column index fastest.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace QnmFormat {

constexpr std::int64_t kHeaderSize = 20;
// "QNM1" in file order, read as one little-endian word.
constexpr std::uint32_t kMagic = 0x314D4E51u;
// The frame scroll bar holds frame indices as signed 16-bit positions.
constexpr std::int32_t kMaxFrameCount = 32768;

struct Header
{
    std::uint32_t magic = 0;
    std::int32_t reserved = 0;
    std::int32_t MaxX = 0;
    std::int32_t MaxY = 0;
    std::int32_t FrameCount = 0;
};

enum class Channel { Red = 0, Green = 1, Blue = 2 };

// Decodes the header fields from the first 20 bytes of a file.
Header ParseHeader(const std::array<std::uint8_t, kHeaderSize>& bytes);
// The 20 bytes of `header`, fields written as they are (a damaged header too).
std::array<std::uint8_t, kHeaderSize> EncodeHeader(const Header& header);
// The header of a file of `frames` frames of width x height pixels.
Header HeaderFor(std::int32_t width, std::int32_t height, std::int32_t frames);

// Whether the first bytes of a file are the magic.
bool HasMagic(std::span<const std::uint8_t> firstBytes);

// Why a header with the right magic cannot be played, as a message for the user, or nothing when
// it is fine. `fileSize` is the whole file's length: a file whose pixel data cannot hold even one
// plane is refused, which also keeps a tiny hostile file from demanding a huge allocation.
std::optional<std::string> CheckHeader(const Header& header, std::int64_t fileSize);

// Bytes in one plane, (MaxX + 1) x (MaxY + 1); nothing when the header's sizes are unusable.
std::optional<std::int64_t> PlaneSize(std::int32_t maxX, std::int32_t maxY);

// Byte offset of one plane of frame k, 20 + channel x FrameCount x P + k x P, computed in 64 bits;
// nothing when it overflows or the sizes are unusable.
std::optional<std::int64_t> PlaneOffset(std::int32_t maxX, std::int32_t maxY,
                                        std::int32_t frameCount, Channel channel, std::int32_t k);
// The same for planes of `planeSize` bytes.
std::optional<std::int64_t> PlaneOffset(std::int64_t planeSize, std::int32_t frameCount,
                                        Channel channel, std::int32_t k);

// The length of a complete file with this header; nothing when it passes 2^63 or the sizes are
// unusable.
std::optional<std::int64_t> FileLength(const Header& header);

// How many frames from frame 0 on have all three planes within the first `fileSize` bytes:
// FrameCount for a complete file, 0 when the sizes are unusable.
std::int32_t CompleteFrames(const Header& header, std::int64_t fileSize);

// The format's own limit: every plane offset fits a signed 32-bit value (readers may seek with
// one). Files past it are written only when asked for; this program reads them.
constexpr std::int64_t kMaxPlaneOffset = 2147483647;

// How many frames of `planeSize` bytes a file holds with every plane offset within
// kMaxPlaneOffset: the largest N with 20 + (3N - 1) x planeSize <= 2^31 - 1 (0 when even one frame
// does not fit).
std::int32_t FramesWithinOffsetLimit(std::int64_t planeSize);

// The first frame with a plane past kMaxPlaneOffset in a file with this header; nothing when every
// plane is within it or the sizes are unusable.
std::optional<std::int32_t> FirstFramePastOffsetLimit(const Header& header);

} // namespace QnmFormat
