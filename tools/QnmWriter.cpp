// SPDX-License-Identifier: MIT
#include "tools/QnmWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>

namespace QnmWriter {
namespace {

void PutWord(std::vector<std::uint8_t>& out, std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(u >> shift));
    }
}

std::uint8_t Level(double v)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

} // namespace

std::vector<std::uint8_t> Header(std::int32_t maxX, std::int32_t maxY, std::int32_t frameCount,
                                 const char magic[4], std::int32_t secondWord)
{
    std::vector<std::uint8_t> out(magic, magic + 4);
    PutWord(out, secondWord);
    PutWord(out, maxX);
    PutWord(out, maxY);
    PutWord(out, frameCount);
    return out;
}

std::vector<std::uint8_t> Encode(int width, int height, int frames, const PixelFunction& pixel,
                                 std::int32_t secondWord)
{
    std::vector<std::uint8_t> out = Header(width - 1, height - 1, frames, "QNM1", secondWord);
    const std::size_t plane = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const std::size_t block = plane * static_cast<std::size_t>(frames);
    out.resize(out.size() + 3 * block);
    std::uint8_t* data = out.data() + 20;
    for (int k = 0; k < frames; ++k) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Rgb c = pixel(k, x, y);
                const std::size_t at =
                    static_cast<std::size_t>(k) * plane +
                    static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x);
                data[at] = c.r;
                data[block + at] = c.g;
                data[2 * block + at] = c.b;
            }
        }
    }
    return out;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

Rgb DemoPixel(int k, int x, int y, int width, int height, int frames)
{
    using std::numbers::pi;
    const double t = static_cast<double>(k) / frames;
    const double cx = x - width / 2.0, cy = y - height / 2.0;
    const double angle = std::atan2(cy, cx) + 2 * pi * t;
    const double radius = std::hypot(cx, cy) / (std::min(width, height) / 2.0);
    const double shade = std::clamp(1.1 - 0.5 * radius, 0.2, 1.0);
    Rgb c{Level(shade * (0.5 + 0.5 * std::cos(angle))),
          Level(shade * (0.5 + 0.5 * std::cos(angle - 2 * pi / 3))),
          Level(shade * (0.5 + 0.5 * std::cos(angle + 2 * pi / 3)))};
    // A ball that crosses the frame and back once per loop.
    const double bx = width * (0.15 + 0.7 * (0.5 - 0.5 * std::cos(2 * pi * t)));
    const double by = height * (0.5 + 0.3 * std::sin(4 * pi * t));
    if (std::hypot(x - bx, y - by) < std::min(width, height) / 10.0) {
        c = {255, 255, 255};
    }
    return c;
}

} // namespace QnmWriter
