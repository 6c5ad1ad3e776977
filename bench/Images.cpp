// SPDX-License-Identifier: MIT
#include "bench/Images.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Bench {
namespace {

// Maps a value in [-1, 1] onto 0..255: -1 gives 0, 1 gives 255, and 0 gives 127.5, which lround
// takes away from zero to 128.
std::uint8_t Level(double unit)
{
    return static_cast<std::uint8_t>(std::lround(127.5 + 127.5 * unit));
}

// One axis of the area average: output o covers [o * s, (o + 1) * s) source pixels.
struct Tap
{
    // Source pixel on this axis.
    int index;
    // Share of the source pixel inside the output's span, divided by s so that one output's
    // weights add up to 1.
    double weight;
};
// Worked example, in = 4 and out = 3: s = 4/3, so output 0 spans [0, 1.33) and gets pixel 0 with
// weight 0.75 and pixel 1 with 0.25. When upscaling (s < 1), most outputs fall inside one pixel
// and get a single tap of weight 1.
std::vector<std::vector<Tap>> AxisTaps(int in, int out)
{
    const double s = double(in) / out;
    std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(out));
    for (int o = 0; o < out; ++o) {
        const double lo = o * s, hi = (o + 1) * s;
        // The i < in bound keeps a hi rounded just past in from reaching a pixel beyond the row.
        for (int i = int(std::floor(lo)); i < int(std::ceil(hi)) && i < in; ++i) {
            const double w = std::min<double>(i + 1, hi) - std::max<double>(i, lo);
            // Drops slivers of zero or negative width that rounding can leave at the span's ends.
            if (w > 0) {
                taps[static_cast<std::size_t>(o)].push_back({i, w / s});
            }
        }
    }
    return taps;
}

} // namespace

// Each plane is filled row by row, so pixel (x, y) sits at y * width + x.
Planes ZonePlate(int width, int height)
{
    Planes p{width, height, {}, {}, {}};
    const double cx = width / 2.0, cy = height / 2.0;
    const double radius = std::hypot(cx, cy);
    const double pi = std::acos(-1.0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double dx = x - cx, dy = y - cy;
            // The phase grows with the squared distance from the centre. Its rate, pi * r /
            // radius, reaches pi (half a cycle per pixel) only at the corners, where r equals
            // radius.
            p.r.push_back(Level(std::cos(pi * (dx * dx + dy * dy) / (2 * radius))));
            p.g.push_back(Level(std::cos(pi * double(x) * x / (2.0 * width))));
            p.b.push_back(Level(std::sin(pi * double(y) * y / (2.0 * height) + dx / 7)));
        }
    }
    return p;
}

// Separable: the first pass averages each source row into `width` columns (srcHeight x width), and
// the second averages those rows down into `height` rows.
std::vector<double> AreaReference(const std::vector<std::uint8_t>& plane, int srcWidth,
                                  int srcHeight, int width, int height)
{
    const auto xs = AxisTaps(srcWidth, width), ys = AxisTaps(srcHeight, height);
    const auto w = static_cast<std::size_t>(width);
    std::vector<double> rows(static_cast<std::size_t>(srcHeight) * w);
    for (std::size_t y = 0; y < static_cast<std::size_t>(srcHeight); ++y) {
        for (std::size_t o = 0; o < w; ++o) {
            double sum = 0;
            for (const Tap& t : xs[o]) {
                sum += t.weight * plane[y * static_cast<std::size_t>(srcWidth) +
                                        static_cast<std::size_t>(t.index)];
            }
            rows[y * w + o] = sum;
        }
    }
    // The vector starts at zero, so the += sums of the vertical pass need no clearing.
    std::vector<double> out(static_cast<std::size_t>(height) * w);
    for (std::size_t o = 0; o < static_cast<std::size_t>(height); ++o) {
        for (const Tap& t : ys[o]) {
            for (std::size_t x = 0; x < w; ++x) {
                out[o * w + x] += t.weight * rows[static_cast<std::size_t>(t.index) * w + x];
            }
        }
    }
    return out;
}

// Reads red, green and blue from bits 16-23, 8-15 and 0-7 and ignores the top byte. Pixels step by
// stride and the references by width, so a frame inside a larger target can be measured in place.
double Psnr(const std::uint32_t* pixels, int stride, int width, int height,
            const std::vector<double>& r, const std::vector<double>& g,
            const std::vector<double>& b)
{
    double sq = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t px = pixels[std::size_t(y) * std::size_t(stride) + std::size_t(x)];
            const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
            const double dr = (px >> 16 & 0xFF) - r[i], dg = (px >> 8 & 0xFF) - g[i],
                         db = (px & 0xFF) - b[i];
            sq += dr * dr + dg * dg + db * db;
        }
    }
    // Averaged over all three channels of every pixel.
    const double mse = sq / (3.0 * width * height);
    return mse == 0 ? std::numeric_limits<double>::infinity()
                    : 10 * std::log10(255.0 * 255.0 / mse);
}

} // namespace Bench
