// SPDX-License-Identifier: MIT
// Writes QNM animation files. The viewer itself never writes them; the demo generator and the
// tests do.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace QnmWriter {

struct Rgb
{
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// The colour of pixel (x, y) of frame k.
using PixelFunction = std::function<Rgb(int k, int x, int y)>;

// The bytes of a complete file of `frames` frames of width x height pixels.
std::vector<std::uint8_t> Encode(int width, int height, int frames, const PixelFunction& pixel,
                                 std::int32_t secondWord = 0);

// Just a header, with any field values (for damaged-file cases).
std::vector<std::uint8_t> Header(std::int32_t maxX, std::int32_t maxY, std::int32_t frameCount,
                                 const char magic[4] = "QNM1", std::int32_t secondWord = 0);

// Writes `bytes` to `path`; returns false on failure.
bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// A moving colour animation: a colour wheel that turns, with a white ball bouncing across it.
Rgb DemoPixel(int k, int x, int y, int width, int height, int frames);

} // namespace QnmWriter
