// SPDX-License-Identifier: MIT
// The YUV4MPEG2 stream header: one text line of tags before the first FRAME line. Parsed from the
// file's first bytes alone; every field is checked before anything is sized from it.
#pragma once

#include "render/SampleFormat.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace Y4m {

// A longer header line is refused: real ones are under 100 bytes, and the limit keeps what a
// damaged file makes us read small.
constexpr std::size_t kMaxHeaderLine = 1024;

// Where the 4:2:0 chroma samples sit against the luma ones (the C tag); the conversion to RGB
// treats every siting as centred, as FFmpeg's command line does.
enum class Siting : std::uint8_t { Centre, Left, TopLeft };

struct Ratio
{
    std::int64_t num = 0;
    std::int64_t den = 0; // 0: not given
};

struct Header
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    Ratio rate;                          // F: frames per second
    Ratio aspect;                        // A: pixel aspect
    char interlace = '?';                // I: p, t, b, m or ?
    std::string colourSpace = "420jpeg"; // C, as written
    const RawVideo::SampleFormat* format = nullptr;
    Siting siting = Siting::Centre;
    std::optional<RawVideo::Range> range; // from XCOLORRANGE=FULL or LIMITED
    std::int64_t lineLength = 0;          // the header line with its newline
    std::int64_t frameBytes = 0;          // samples of one frame, FRAME line not counted
};

// Whether the bytes start as a Y4M file does.
bool HasMagic(std::span<const std::uint8_t> start);

// The header, or one line saying what is wrong with it ("unknown colour space C420p11").
// `start` is the file's first bytes, at least kMaxHeaderLine of them when the file is as long.
std::variant<Header, std::string> ParseHeader(std::span<const std::uint8_t> start);

} // namespace Y4m
