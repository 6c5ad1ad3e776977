// SPDX-License-Identifier: MIT
// The source -> target sizes every contender is measured on.
#pragma once

#include <string>

namespace Bench {

// One case: the source planes are srcWidth x srcHeight, and the target is width x height as a
// whole, into which the frame is fitted with its aspect kept; name labels both the benchmarks and
// the quality rows.
struct SizeCase
{
    const char* name;
    int srcWidth, srcHeight, width, height;
};

// Covers downscales, an identity size, upscales, odd target sizes and a letterbox, where the
// fitted frame leaves a border in the target.
inline constexpr SizeCase kCases[] = {
    {"1920x1080->1280x720", 1920, 1080, 1280, 720},
    {"1920x1080->1920x1080", 1920, 1080, 1920, 1080},
    {"320x240->1280x960", 320, 240, 1280, 960},
    {"3840x2160->1916x1048", 3840, 2160, 1916, 1048},
    {"3840x2160->1920x1080", 3840, 2160, 1920, 1080},
    {"64x48->317x226", 64, 48, 317, 226},
    {"1920x804->1280x1024 (letterbox)", 1920, 804, 1280, 1024},
};

void RegisterScalerBenchmarks();
void RegisterFrameBenchmarks();
void RegisterZoomBenchmarks();
void PrintQuality();

} // namespace Bench
