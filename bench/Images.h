// SPDX-License-Identifier: MIT
// Test images and the quality yardstick for the benchmark: a zone plate, and an exact
// pixel-coverage average computed in double precision, independent of the scaler's tables.
#pragma once

#include <cstdint>
#include <vector>

namespace Bench {

struct Planes
{
    int width = 0, height = 0;
    std::vector<std::uint8_t> r, g, b;
};

// Circular zone plate in red (frequency rising to the Nyquist limit at the corners), horizontal
// and vertical chirps in green and blue: detail at every scale, in every direction.
Planes ZonePlate(int width, int height);

// The exact area average of one plane scaled to width x height, unrounded.
std::vector<double> AreaReference(const std::vector<std::uint8_t>& plane, int srcWidth,
                                  int srcHeight, int width, int height);

// PSNR in dB of 0x..RRGGBB pixels (rows `stride` apart, starting at `pixels`) against the three
// reference planes. Infinity when equal.
double Psnr(const std::uint32_t* pixels, int stride, int width, int height,
            const std::vector<double>& r, const std::vector<double>& g,
            const std::vector<double>& b);

} // namespace Bench
