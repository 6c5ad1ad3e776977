// SPDX-License-Identifier: MIT
// The scopes drawn over the picture, as numbers: a histogram per channel (with each channel's
// minimum, mean and maximum) and a waveform (for every column band of the area, how many pixels
// have each value). Both describe one rectangle of a frame, the part of it on screen. A large
// area is counted on a regular grid of its pixels (every step-th column and row), so that a scope
// at 1080p or 4K costs a playback tick little; the minimum, mean and maximum always cover every
// pixel, as one clipped pixel matters to whoever reads them.
#pragma once

#include "render/View.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Scopes {

inline constexpr int kLevels = 256;
// A grid of at most this many pixels is counted into the histogram and the waveform.
inline constexpr std::int64_t kMaxSamples = std::int64_t{1} << 17;

// The grid's step for an area of width x height pixels: 1 (every pixel) up to kMaxSamples
// pixels, then the smallest step whose grid holds no more.
int SampleStep(std::int32_t width, std::int32_t height);

struct ChannelStats
{
    int min = 0, max = 0;
    double mean = 0;
    bool operator==(const ChannelStats&) const = default;
};

struct Histogram
{
    // counts[channel][value], channels red, green, blue, over the grid's pixels.
    std::array<std::array<std::uint32_t, kLevels>, 3> counts{};
    // Over every pixel of the area.
    std::array<ChannelStats, 3> stats{};
    int step = 1;
    std::uint64_t samples = 0; // the grid's pixels
};

// The histogram of the part `area` of `frame` (clipped to the frame; a frame without planes is
// black). An empty area counts nothing.
Histogram MakeHistogram(const Scaler::Frame& frame, const Scaler::Rect& area);

struct Waveform
{
    int columns = 0; // bands the area's width is cut into, left to right
    int step = 1;
    // counts[(channel * kLevels + value) * columns + band]: grid pixels of that band with that
    // value, so a channel's values form an image with value 0 in its first row.
    std::vector<std::uint32_t> counts;
    std::uint32_t At(int channel, int value, int band) const
    {
        return counts[(static_cast<std::size_t>(channel) * kLevels +
                       static_cast<std::size_t>(value)) *
                          static_cast<std::size_t>(columns) +
                      static_cast<std::size_t>(band)];
    }
};

// The waveform of the part `area` of `frame` in `columns` bands: with the area clipped to the
// frame, its column x falls in band (x - area.x) * columns / area.width. No bands for an empty
// area or columns < 1.
Waveform MakeWaveform(const Scaler::Frame& frame, const Scaler::Rect& area, int columns);

} // namespace Scopes
