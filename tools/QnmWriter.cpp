// SPDX-License-Identifier: MIT
#include "tools/QnmWriter.h"

#include "core/FullIo.h"
#include "core/QnmFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <numbers>
#include <unistd.h>

namespace QnmWriter {
namespace {

// Maps a fraction to a byte. The value is clamped to 0..1, scaled by 255 and rounded to nearest,
// so 0.5 gives 128 and anything from 1.0 up gives 255.
std::uint8_t Level(double v)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

} // namespace

// The four magic bytes are packed into one word least significant first: byte i goes to bits 8i
// up. EncodeHeader then writes every field exactly as passed, so damaged headers come out as
// given.
std::vector<std::uint8_t> Header(std::int32_t maxX, std::int32_t maxY, std::int32_t frameCount,
                                 const char magic[4], std::int32_t secondWord)
{
    std::array<std::uint8_t, 4> magicBytes{};
    std::memcpy(magicBytes.data(), magic, 4);
    QnmFormat::Header header{0, secondWord, maxX, maxY, frameCount};
    for (std::size_t i = 0; i < 4; ++i) {
        header.magic |= std::uint32_t{magicBytes[i]} << (8 * i);
    }
    const auto bytes = QnmFormat::EncodeHeader(header);
    return {bytes.begin(), bytes.end()};
}

std::vector<std::uint8_t> Encode(int width, int height, int frames, const PixelFunction& pixel,
                                 std::int32_t secondWord)
{
    // The header stores the largest coordinates, not the sizes, so a 320 x 240 animation is
    // written as 319 and 239.
    std::vector<std::uint8_t> out = Header(width - 1, height - 1, frames, "QNM1", secondWord);
    const std::int64_t plane = std::int64_t{width} * height;
    // The buffer grows to the whole file length QnmFormat computes for these sizes. Pixel bytes
    // stay zero until the loops below fill them.
    out.resize(static_cast<std::size_t>(
        *QnmFormat::FileLength(QnmFormat::HeaderFor(width, height, frames))));
    for (int k = 0; k < frames; ++k) {
        // PlaneOffset places each frame's channel plane from the plane size, the frame count, the
        // channel and the frame index, so the layout is QnmFormat's alone.
        const auto at = [&](QnmFormat::Channel c) {
            return out.data() + *QnmFormat::PlaneOffset(plane, frames, c, k);
        };
        std::uint8_t* red = at(QnmFormat::Channel::Red);
        std::uint8_t* green = at(QnmFormat::Channel::Green);
        std::uint8_t* blue = at(QnmFormat::Channel::Blue);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Rgb c = pixel(k, x, y);
                // Each plane is row-major at y * width + x, computed in size_t so that large
                // frames do not overflow int.
                const std::size_t i =
                    static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x);
                red[i] = c.r;
                green[i] = c.g;
                blue[i] = c.b;
            }
        }
    }
    return out;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const bool written = FullIo::WriteAt(fd, 0, bytes) == 0;
    // The descriptor is closed even after a failed write. The result is true only when both the
    // write and the close succeed.
    return ::close(fd) == 0 && written;
}

Rgb DemoPixel(int k, int x, int y, int width, int height, int frames)
{
    using std::numbers::pi;
    // t runs from 0 to just under 1 over the loop, so the last frame leads smoothly back into the
    // first.
    const double t = static_cast<double>(k) / frames;
    const double cx = x - width / 2.0, cy = y - height / 2.0;
    const double angle = std::atan2(cy, cx) + 2 * pi * t;
    const double radius = std::hypot(cx, cy) / (std::min(width, height) / 2.0);
    // Brightness falls with distance from the centre, in units of half the shorter side: radius
    // 0.2 gives 1.0, radius 1 gives 0.6, and 1.8 or more gives the floor of 0.2.
    const double shade = std::clamp(1.1 - 0.5 * radius, 0.2, 1.0);
    Rgb c{Level(shade * (0.5 + 0.5 * std::cos(angle))),
          Level(shade * (0.5 + 0.5 * std::cos(angle - 2 * pi / 3))),
          Level(shade * (0.5 + 0.5 * std::cos(angle + 2 * pi / 3)))};
    // A ball that crosses the frame and back once per loop.
    const double bx = width * (0.15 + 0.7 * (0.5 - 0.5 * std::cos(2 * pi * t)));
    // The ball's height swings twice per loop, between 0.2 and 0.8 of the frame height. Its x goes
    // from 0.15 to 0.85 of the width and back once.
    const double by = height * (0.5 + 0.3 * std::sin(4 * pi * t));
    // The ball's radius is a tenth of the shorter side, so 24 pixels at 320 x 240.
    if (std::hypot(x - bx, y - by) < std::min(width, height) / 10.0) {
        c = {255, 255, 255};
    }
    return c;
}

} // namespace QnmWriter
