// SPDX-License-Identifier: MIT
// The chroma filter's taps: which chroma samples, and with what weights, make each sample of a
// line brought to full size. Shared by the plain reference and the SIMD conversion, so that both
// filter with the same integers.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace RawVideo {

// Weights are on this scale (they sum to 1 << kTapShift); filtered samples are on a 14-bit one,
// and a filter across a line leaves them at most kTapCeiling.
constexpr int kTapShift = 14;
constexpr std::int32_t kTapOne = 1 << kTapShift;
constexpr std::int32_t kTapCeiling = 16383;
constexpr int kMaxTaps = 5;

struct Taps
{
    int count = 0;
    std::array<std::int64_t, kMaxTaps> at{};
    std::array<std::int32_t, kMaxTaps> weight{};
};

// Taps for each of the `to` samples of a line of `from` samples subsampled by 1 << shift (shift
// 0: each sample is its own, with weight 1 << kTapShift).
std::vector<Taps> TapsFor(int shift, std::int64_t from, std::int64_t to);

// A stretch of a line where the taps repeat: output p x j + r (p the period, r < p) takes chroma
// samples j + offset[r] + t, t < count[r], with weight[r][t], for every j in [begin, end). That
// is every sample of an even-sized 4:2:0 or 4:2:2 line but a few at each end; odd sizes, whose
// step is not exactly a half, have no such stretch (begin == end), nor has a line whose
// repeating taps would cover less than half of it.
struct RepeatingTaps
{
    int period = 1;
    std::int64_t begin = 0, end = 0;
    std::array<std::int64_t, 4> offset{};
    std::array<int, 4> count{};
    std::array<std::array<std::int32_t, kMaxTaps>, 4> weight{};
};
RepeatingTaps FindRepeatingTaps(const std::vector<Taps>& taps, int shift);

// The outputs [begin, end) of a line whose taps are `count` consecutive samples from first[x]
// (none past an end), their weights tap by tap: weight[t][x]. Lines whose taps do not repeat
// (odd sizes) are filtered through these, each lane gathering its own samples.
struct GatheredTaps
{
    std::int64_t begin = 0, end = 0;
    int count = 0;
    std::vector<std::int32_t> first;
    std::array<std::vector<std::int32_t>, kMaxTaps> weight;
};
GatheredTaps GatherTaps(const std::vector<Taps>& taps);

} // namespace RawVideo
