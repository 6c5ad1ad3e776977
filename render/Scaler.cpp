// SPDX-License-Identifier: MIT
// The fast area scaler. Per frame size it builds, once, a table per axis of which source pixels
// each output pixel covers and by how much (whole numbers, reduced by the sizes' common factor),
// and a divider for the total weight. A frame is then scaled one output row at a time: the
// vertical pass sums the covered source rows into one interleaved row of 16- or 32-bit sums, the
// horizontal pass sums that row's covered columns, and an exact division rounds half up. The
// result is the plain per-pixel computation's, bit for bit; frames so large that the sums could
// overflow 32 bits go to that plain computation instead.
#include "render/Scaler.h"

#include "render/ScalerJob.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

namespace Scaler {

FitRect FitInside(std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t targetWidth,
                  std::int32_t targetHeight)
{
    const std::int64_t sw = srcWidth, sh = srcHeight, tw = targetWidth, th = targetHeight;
    std::int64_t w = tw, h = th;
    if (tw * sh <= th * sw) {
        h = std::clamp<std::int64_t>((2 * sh * tw + sw) / (2 * sw), 1, th);
    } else {
        w = std::clamp<std::int64_t>((2 * sw * th + sh) / (2 * sh), 1, tw);
    }
    return {static_cast<std::int32_t>((tw - w) / 2), static_cast<std::int32_t>((th - h) / 2),
            static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
}

std::optional<int> ResultWithoutDrawing(const std::uint8_t* red, const std::uint8_t* green,
                                        const std::uint8_t* blue, const std::uint32_t* target,
                                        std::int32_t srcWidth, std::int32_t srcHeight,
                                        std::int32_t targetWidth, std::int32_t targetHeight,
                                        std::int32_t targetStride)
{
    if (!red || !green || !blue || srcWidth <= 0 || srcHeight <= 0 || targetWidth < 0 ||
        targetHeight < 0 || targetStride < targetWidth) {
        return -1;
    }
    if (targetWidth == 0 || targetHeight == 0) {
        return 0;
    }
    if (!target) {
        return -1;
    }
    return std::nullopt;
}

namespace {

struct Axis
{
    std::vector<std::int32_t> first, count;
    std::vector<std::uint32_t> weights;
    std::int32_t taps = 0;
    std::int32_t enlarge = 0;
    std::uint32_t total = 0;

    Fast::AxisView View() const
    {
        return {first.data(), count.data(), weights.data(), taps, enlarge};
    }
};

// Source pixel i spans [i * outUnit, (i + 1) * outUnit) and output pixel o spans
// [o * inUnit, (o + 1) * inUnit), with in / out = inUnit / outUnit in lowest terms.
Axis BuildAxis(std::int32_t in, std::int32_t out)
{
    const std::int64_t common = std::gcd(in, out);
    const std::int64_t inUnit = in / common, outUnit = out / common;
    Axis a;
    a.total = static_cast<std::uint32_t>(inUnit);
    a.enlarge = out % in == 0 ? out / in : 0;
    const auto n = static_cast<std::size_t>(out);
    a.first.resize(n);
    a.count.resize(n);
    for (std::size_t o = 0; o < n; ++o) {
        const std::int64_t lo = static_cast<std::int64_t>(o) * inUnit, hi = lo + inUnit;
        a.first[o] = static_cast<std::int32_t>(lo / outUnit);
        a.count[o] = static_cast<std::int32_t>((hi - 1) / outUnit - lo / outUnit + 1);
        a.taps = std::max(a.taps, a.count[o]);
    }
    a.weights.assign(n * static_cast<std::size_t>(a.taps), 0);
    for (std::size_t o = 0; o < n; ++o) {
        const std::int64_t lo = static_cast<std::int64_t>(o) * inUnit, hi = lo + inUnit;
        for (std::int32_t t = 0; t < a.count[o]; ++t) {
            const std::int64_t i = a.first[o] + t;
            const std::int64_t overlap =
                std::min((i + 1) * outUnit, hi) - std::max(i * outUnit, lo);
            a.weights[o * static_cast<std::size_t>(a.taps) + static_cast<std::size_t>(t)] =
                static_cast<std::uint32_t>(overlap);
        }
    }
    return a;
}

// Whether output rows o - 1 and o cover the same source rows with the same weights.
bool SameAsAbove(const Axis& a, std::size_t o)
{
    if (o == 0 || a.first[o] != a.first[o - 1] || a.count[o] != a.count[o - 1]) {
        return false;
    }
    const auto taps = static_cast<std::size_t>(a.taps);
    return std::equal(a.weights.begin() + static_cast<std::ptrdiff_t>(o * taps),
                      a.weights.begin() + static_cast<std::ptrdiff_t>((o + 1) * taps),
                      a.weights.begin() + static_cast<std::ptrdiff_t>((o - 1) * taps));
}

// Finds an exact round-half-up division by `denom` for every sum up to 255 x denom, or nothing
// when such sums do not fit in 32 bits. n below is a sum plus half of denom.
std::optional<Fast::Divider> MakeDivider(std::uint64_t denom)
{
    using Method = Fast::Divider::Method;
    constexpr std::uint64_t kLimit = std::uint64_t{1} << 32;
    const std::uint64_t maxN = 255 * denom + denom / 2;
    if (maxN >= kLimit) {
        return std::nullopt;
    }
    Fast::Divider d;
    d.denom = static_cast<std::uint32_t>(denom);
    d.half = static_cast<std::uint32_t>(denom / 2);
    // With the power of two shifted out first, m = denom / 2^pre is left for n / 2^pre.
    const auto pre = static_cast<std::uint32_t>(std::countr_zero(denom));
    const std::uint64_t m = denom >> pre, maxM = maxN >> pre;
    // floor(x * mul / 2^shift) = floor(x / m) when mul = ceil(2^shift / m) and
    // x * (mul * m - 2^shift) < 2^shift for every x.
    for (std::uint32_t shift = 0; shift < 32; ++shift) {
        const std::uint64_t pow = std::uint64_t{1} << shift;
        const std::uint64_t mul = (pow + m - 1) / m;
        if (maxM * mul < kLimit && maxM * (mul * m - pow) < pow) {
            d.method = Method::Narrow;
            d.preShift = pre;
            d.mul = static_cast<std::uint32_t>(mul);
            d.shift = shift;
            return d;
        }
    }
    // In floating point, with r a hair above 1 / m: x * r is never below an exact quotient and
    // overshoots by at most 256 x (the hair + three roundings), which must stay below 1 / m, the
    // least distance from a fraction to the next integer. IEEE multiplication makes this the same
    // on every CPU. Floats: a 2^-21 hair, x exact below 2^24, overshoot under 2^-12.4 for m < 4096.
    // Doubles: a 2^-40 hair, n exact below 2^31, overshoot under 2^-31 for any m here (< 2^24).
    if (m < 4096 && maxM < (std::uint64_t{1} << 24)) {
        d.method = Method::Float;
        d.preShift = pre;
        d.reciprocalFloat = 1.0f / static_cast<float>(m) * (1.0f + 0x1p-21f);
        return d;
    }
    if (maxN < (std::uint64_t{1} << 31)) {
        d.method = Method::Double;
        d.reciprocal = 1.0 / static_cast<double>(denom) * (1.0 + 0x1p-40);
        return d;
    }
    // floor(2^32 / denom) gives a quotient at most one too small; the kernel corrects it.
    d.method = Method::MulHigh;
    d.mul = static_cast<std::uint32_t>(kLimit / denom);
    return d;
}

// An exact round-half-up division for 16-bit lanes: floor(floor(n * mul / 2^16) / 2^shift) =
// floor(n / denom) under the same condition as above, with 2^(16 + shift) in place of 2^shift.
std::optional<Fast::Divider> MakeDivider16(std::uint64_t denom)
{
    const std::uint64_t maxN = 255 * denom + denom / 2;
    if (maxN > 0xFFFF) {
        return std::nullopt;
    }
    for (std::uint32_t shift = 0; shift < 16; ++shift) {
        const std::uint64_t pow = std::uint64_t{1} << (16 + shift);
        const std::uint64_t mul = (pow + denom - 1) / denom;
        if (mul <= 0xFFFF && maxN * (mul * denom - pow) < pow) {
            Fast::Divider d;
            d.denom = static_cast<std::uint32_t>(denom);
            d.half = static_cast<std::uint32_t>(denom / 2);
            d.mul = static_cast<std::uint32_t>(mul);
            d.shift = shift;
            return d;
        }
    }
    return std::nullopt;
}

// The horizontal weights laid out for the grouped pass (see Fast::Job): per group of outputs and
// tap, each output's weight four times (0 past the last output).
// Where output o % group sits in its group's lanes: 16-bit groups keep outputs 0 and 2 in the
// low 128 bits and 1 and 3 in the high, which the kernels can fill with in-lane shuffles.
template <typename L> std::size_t Slot(std::size_t i)
{
    return sizeof(L) == 2 ? (i % 2) * 2 + i / 2 : i;
}

template <typename L> std::vector<std::uint32_t> GroupWeights(const Axis& xs, std::size_t group)
{
    const auto n = xs.first.size(), taps = static_cast<std::size_t>(xs.taps);
    const std::size_t groups = (n + group - 1) / group;
    std::vector<std::uint32_t> storage((groups * taps * group * 4 * sizeof(L) + 3) / 4, 0);
    auto* lanes = reinterpret_cast<L*>(storage.data());
    for (std::size_t o = 0; o < n; ++o) {
        for (std::size_t t = 0; t < taps; ++t) {
            const std::size_t at = ((o / group * taps + t) * group + Slot<L>(o % group)) * 4;
            std::fill_n(lanes + at, 4, static_cast<L>(xs.weights[o * taps + t]));
        }
    }
    return storage;
}

std::vector<std::int32_t> GroupFirst(const Axis& xs, std::size_t group)
{
    const auto n = xs.first.size();
    std::vector<std::int32_t> at((n + group - 1) / group * group);
    for (std::size_t o = 0; o < at.size(); ++o) {
        at[o] = 4 * xs.first[std::min(o, n - 1)];
    }
    return at;
}

struct Plan
{
    std::int32_t srcWidth = 0, srcHeight = 0, width = 0, height = 0;
    Axis xs, ys;
    std::vector<std::uint8_t> sameRowAsAbove;
    std::optional<Fast::Divider> divider;
    bool sixteenBit = false;
    std::vector<std::int32_t> groupFirst;
    std::vector<std::uint32_t> groupWeights, sourceRow, outputRow;

    Plan(std::int32_t sw, std::int32_t sh, std::int32_t w, std::int32_t h)
        : srcWidth(sw), srcHeight(sh), width(w), height(h), xs(BuildAxis(sw, w)),
          ys(BuildAxis(sh, h))
    {
        const std::uint64_t denom = std::uint64_t{xs.total} * ys.total;
        divider = MakeDivider(denom);
        if (const auto narrow = MakeDivider16(denom)) {
            divider = narrow;
            sixteenBit = true;
        }
        sameRowAsAbove.resize(static_cast<std::size_t>(h));
        for (std::size_t o = 0; o < sameRowAsAbove.size(); ++o) {
            sameRowAsAbove[o] = SameAsAbove(ys, o) ? 1 : 0;
        }
        const std::size_t group = sixteenBit ? 4 : 2;
        groupFirst = GroupFirst(xs, group);
        groupWeights = sixteenBit ? GroupWeights<std::uint16_t>(xs, group)
                                  : GroupWeights<std::uint32_t>(xs, group);
        // 32-bit lanes are the larger case. The padding past the last source pixel stays zero:
        // the horizontal pass reads `taps` pixels from every output's first one.
        sourceRow.assign((static_cast<std::size_t>(sw) + static_cast<std::size_t>(xs.taps)) * 4, 0);
        outputRow.assign(groupFirst.size() * 4, 0);
    }

    bool Matches(std::int32_t sw, std::int32_t sh, std::int32_t w, std::int32_t h) const
    {
        return sw == srcWidth && sh == srcHeight && w == width && h == height;
    }
};

// One plan per thread, kept until the sizes change: a player asks for the same sizes every frame.
Plan& CachedPlan(std::int32_t sw, std::int32_t sh, std::int32_t w, std::int32_t h)
{
    thread_local std::unique_ptr<Plan> cached;
    if (!cached || !cached->Matches(sw, sh, w, h)) {
        cached.reset();
        cached = std::make_unique<Plan>(sw, sh, w, h);
    }
    return *cached;
}

void FillRect(std::uint32_t* target, std::ptrdiff_t stride, std::int32_t x, std::int32_t y,
              std::int32_t width, std::int32_t height)
{
    for (std::int32_t row = y; row < y + height; ++row) {
        std::fill_n(target + row * stride + x, width, kOpaqueBlack);
    }
}

void FillBorder(std::uint32_t* target, std::ptrdiff_t stride, std::int32_t width,
                std::int32_t height, const FitRect& fit)
{
    const std::int32_t right = fit.x + fit.width, bottom = fit.y + fit.height;
    FillRect(target, stride, 0, 0, width, fit.y);
    FillRect(target, stride, 0, bottom, width, height - bottom);
    FillRect(target, stride, 0, fit.y, fit.x, fit.height);
    FillRect(target, stride, right, fit.y, width - right, fit.height);
}

using Kernel = void (*)(const Fast::Job&);

Kernel KernelFor(Isa isa)
{
    return isa == Isa::Avx2 ? Fast::ScaleAvx2 : Fast::ScalePortable;
}

Isa BestIsa()
{
    static const Isa best = IsaAvailable(Isa::Avx2) ? Isa::Avx2 : Isa::Portable;
    return best;
}

} // namespace

bool IsaAvailable(Isa isa)
{
    if (isa == Isa::Portable) {
        return true;
    }
#if defined(QNM_AVX2_KERNEL)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

int ScaleWith(Isa isa, const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
              std::uint32_t* target, std::int32_t srcWidth, std::int32_t srcHeight,
              std::int32_t targetWidth, std::int32_t targetHeight, std::int32_t targetStride)
{
    if (const auto early = ResultWithoutDrawing(red, green, blue, target, srcWidth, srcHeight,
                                                targetWidth, targetHeight, targetStride)) {
        return *early;
    }
    const FitRect fit = FitInside(srcWidth, srcHeight, targetWidth, targetHeight);
    Plan& plan = CachedPlan(srcWidth, srcHeight, fit.width, fit.height);
    if (!plan.divider) {
        return ScaleReference(red, green, blue, target, srcWidth, srcHeight, targetWidth,
                              targetHeight, targetStride);
    }
    const std::ptrdiff_t stride = targetStride;
    FillBorder(target, stride, targetWidth, targetHeight, fit);
    const Fast::Job job{red,
                        green,
                        blue,
                        srcWidth,
                        srcHeight,
                        target + fit.y * stride + fit.x,
                        stride,
                        fit.width,
                        fit.height,
                        plan.xs.View(),
                        plan.ys.View(),
                        plan.sameRowAsAbove.data(),
                        plan.sixteenBit,
                        *plan.divider,
                        255 * plan.ys.total,
                        plan.groupFirst.data(),
                        plan.groupWeights.data(),
                        plan.sourceRow.data(),
                        plan.outputRow.data()};
    KernelFor(isa)(job);
    return 0;
}

} // namespace Scaler

extern "C" int t_scale_to_dib(const std::uint8_t* red, const std::uint8_t* green,
                              const std::uint8_t* blue, std::uint32_t* target,
                              std::int32_t srcWidth, std::int32_t srcHeight,
                              std::int32_t targetWidth, std::int32_t targetHeight,
                              std::int32_t targetStride)
{
    return Scaler::ScaleWith(Scaler::BestIsa(), red, green, blue, target, srcWidth, srcHeight,
                             targetWidth, targetHeight, targetStride);
}
