// SPDX-License-Identifier: MIT
#include "render/ChromaTaps.h"

#include <algorithm>
#include <cmath>

namespace RawVideo {
namespace {

// FFmpeg's bicubic filter (B = 0, C = 0.6) at distance d.
double Bicubic(double d)
{
    constexpr double B = 0.0, C = 0.6;
    d = std::fabs(d);
    if (d < 1) {
        return ((12 - 9 * B - 6 * C) * d * d * d + (-18 + 12 * B + 6 * C) * d * d + (6 - 2 * B)) /
               6;
    }
    if (d < 2) {
        return ((-B - 6 * C) * d * d * d + (6 * B + 30 * C) * d * d + (-12 * B - 48 * C) * d +
                (8 * B + 24 * C)) /
               6;
    }
    return 0;
}

// Taps and weights that bring a chroma line of `from` samples to `to` as libswscale does: output i
// sits at ((i + 0.5) x step - 0.5) in the chroma line (centred siting), the step being from / to
// in 16.16 fixed point (not quite 1/2 for an odd size); its filter has five taps, the first at
// that position less 1.5 rounded towards zero (so just right of the start one tap of the kernel
// is left out), weights normalised to 1 << 14; taps past an end repeat the edge sample. Fewer
// taps on lines under seven samples, as there.
Taps TapsAt(std::int64_t i, std::int64_t from, std::int64_t to)
{
    Taps taps{};
    const std::int64_t fixedStep = ((from << 16) + to / 2) / to; // 16.16, rounded as there
    const double step = static_cast<double>(fixedStep) / 65536.0;
    const double position = (static_cast<double>(i) + 0.5) * step - 0.5;
    taps.count = static_cast<int>(std::clamp<std::int64_t>(from - 2, 1, kMaxTaps));
    const auto first = static_cast<std::int64_t>(std::trunc(position - (taps.count - 2) / 2.0));
    std::array<double, kMaxTaps> weights{};
    double sum = 0;
    for (int t = 0; t < taps.count; ++t) {
        taps.at[t] = std::clamp<std::int64_t>(first + t, 0, from - 1);
        weights[t] = Bicubic(position - static_cast<double>(first + t));
        sum += weights[t];
    }
    // Rounded to 14 bits; what rounding loses or adds goes to the largest tap.
    std::int32_t total = 0;
    int largest = 0;
    for (int t = 0; t < taps.count; ++t) {
        taps.weight[t] = static_cast<std::int32_t>(std::lround(weights[t] / sum * kTapOne));
        total += taps.weight[t];
        largest = taps.weight[t] > taps.weight[largest] ? t : largest;
    }
    taps.weight[largest] += kTapOne - total;
    return taps;
}

// Whether outputs p x j + r, r < p, take the taps `pattern` gives them.
bool Repeats(const std::vector<Taps>& taps, const RepeatingTaps& pattern, std::int64_t j)
{
    for (int r = 0; r < pattern.period; ++r) {
        const std::int64_t x = pattern.period * j + r;
        if (j < 0 || x >= static_cast<std::int64_t>(taps.size())) {
            return false;
        }
        const Taps& t = taps[static_cast<std::size_t>(x)];
        if (t.count != pattern.count[r]) {
            return false;
        }
        for (int k = 0; k < t.count; ++k) {
            if (t.at[k] != j + pattern.offset[r] + k || t.weight[k] != pattern.weight[r][k]) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

std::vector<Taps> TapsFor(int shift, std::int64_t from, std::int64_t to)
{
    std::vector<Taps> taps(static_cast<std::size_t>(to));
    for (std::int64_t i = 0; i < to; ++i) {
        if (shift == 0) {
            taps[static_cast<std::size_t>(i)] = {1, {i}, {kTapOne}};
        } else {
            taps[static_cast<std::size_t>(i)] = TapsAt(i, from, to);
        }
    }
    return taps;
}

RepeatingTaps FindRepeatingTaps(const std::vector<Taps>& taps, int shift)
{
    RepeatingTaps pattern;
    pattern.period = 1 << shift;
    const auto outputs = static_cast<std::int64_t>(taps.size());
    if (shift < 1 || shift > 2 || outputs < 2 * pattern.period) {
        return pattern;
    }
    // Learnt from the middle of the line, the farthest from the repeated edge samples.
    const std::int64_t middle = outputs / pattern.period / 2;
    for (int r = 0; r < pattern.period; ++r) {
        const Taps& t = taps[static_cast<std::size_t>(pattern.period * middle + r)];
        pattern.offset[r] = t.at[0] - middle;
        pattern.count[r] = t.count;
        pattern.weight[r] = t.weight;
    }
    if (!Repeats(taps, pattern, middle)) {
        return pattern;
    }
    pattern.begin = middle;
    pattern.end = middle + 1;
    while (Repeats(taps, pattern, pattern.begin - 1)) {
        --pattern.begin;
    }
    while (Repeats(taps, pattern, pattern.end)) {
        ++pattern.end;
    }
    if (2 * pattern.period * (pattern.end - pattern.begin) < outputs) {
        pattern.begin = pattern.end = 0; // a chance match, not a line that repeats
    }
    return pattern;
}

GatheredTaps GatherTaps(const std::vector<Taps>& taps)
{
    GatheredTaps gathered;
    const auto outputs = static_cast<std::int64_t>(taps.size());
    if (outputs == 0) {
        return gathered;
    }
    gathered.count = taps[static_cast<std::size_t>(outputs / 2)].count;
    // Consecutive taps, none cut at an end: every output but a few at each end.
    auto consecutive = [&](std::int64_t x) {
        const Taps& t = taps[static_cast<std::size_t>(x)];
        if (t.count != gathered.count) {
            return false;
        }
        for (int k = 1; k < t.count; ++k) {
            if (t.at[k] != t.at[0] + k) {
                return false;
            }
        }
        return true;
    };
    std::int64_t begin = outputs / 2, end = begin;
    if (!consecutive(begin)) {
        return gathered;
    }
    while (begin > 0 && consecutive(begin - 1)) {
        --begin;
    }
    while (end < outputs && consecutive(end)) {
        ++end;
    }
    gathered.begin = begin;
    gathered.end = end;
    gathered.first.resize(static_cast<std::size_t>(outputs));
    for (auto& weights : gathered.weight) {
        weights.resize(static_cast<std::size_t>(outputs));
    }
    for (std::int64_t x = begin; x < end; ++x) {
        const Taps& t = taps[static_cast<std::size_t>(x)];
        gathered.first[static_cast<std::size_t>(x)] = static_cast<std::int32_t>(t.at[0]);
        for (int k = 0; k < t.count; ++k) {
            gathered.weight[k][static_cast<std::size_t>(x)] = t.weight[k];
        }
    }
    return gathered;
}

} // namespace RawVideo
