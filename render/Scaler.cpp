// SPDX-License-Identifier: MIT
// The fast area scaler. Per frame size it builds, once, a table per axis of which source pixels
// each output pixel covers (the first, how many, and the two edge weights: everything in between
// weighs the same), and an exact divider for the total weight. The kernels (ScalerKernels.cpp)
// then scale one band of output rows at a time; big frames are cut into bands for a few threads.
// The result is the plain per-pixel computation's, bit for bit. Tables and scratch memory grow
// with the output's size only, never with the source's.
#include "render/Scaler.h"

#include "render/ScalerJob.h"
#include "render/ScalerKernels.h"
#include "render/ScalerThreads.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <functional>
#include <hwy/targets.h>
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
    std::vector<std::uint32_t> firstWeight, lastWeight;
    std::uint32_t inUnit = 0, outUnit = 0;
    std::int32_t taps = 0;
    std::int32_t enlarge = 0;
    std::int32_t source = 0;       // the first source pixel the outputs cover
    std::int32_t sourceLength = 0; // how many source pixels they cover

    Fast::AxisView View() const
    {
        return {first.data(), count.data(), firstWeight.data(), lastWeight.data(), inUnit, outUnit,
                taps,         enlarge};
    }
};

// Source pixel i spans [i * outUnit, (i + 1) * outUnit) and output pixel o spans
// [o * inUnit, (o + 1) * inUnit), with in / out = inUnit / outUnit in lowest terms. The table
// holds outputs [begin, begin + n) of the `out` a whole axis has, as outputs 0 to n - 1, with
// source indices counted from `source`, the first source pixel they cover.
Axis BuildAxis(std::int32_t in, std::int32_t out, std::int32_t begin, std::int32_t n)
{
    const std::int64_t common = std::gcd(in, out);
    const std::int64_t inUnit = in / common, outUnit = out / common;
    Axis a;
    a.inUnit = static_cast<std::uint32_t>(inUnit);
    a.outUnit = static_cast<std::uint32_t>(outUnit);
    a.source = static_cast<std::int32_t>(std::int64_t{begin} * inUnit / outUnit);
    // Whole multiples are copies when the window starts and ends on whole source pixels.
    const std::int32_t k = out % in == 0 ? out / in : 0;
    a.enlarge = k > 0 && begin % k == 0 && n % k == 0 ? k : 0;
    const auto size = static_cast<std::size_t>(n);
    a.first.resize(size);
    a.count.resize(size);
    a.firstWeight.resize(size);
    a.lastWeight.resize(size);
    for (std::size_t i = 0; i < size; ++i) {
        const std::int64_t o = begin + static_cast<std::int64_t>(i);
        const std::int64_t lo = o * inUnit, hi = lo + inUnit;
        const std::int64_t first = lo / outUnit, last = (hi - 1) / outUnit;
        a.first[i] = static_cast<std::int32_t>(first - a.source);
        a.count[i] = static_cast<std::int32_t>(last - first + 1);
        a.firstWeight[i] = static_cast<std::uint32_t>(std::min((first + 1) * outUnit, hi) - lo);
        a.lastWeight[i] = static_cast<std::uint32_t>(hi - std::max(last * outUnit, lo));
        a.taps = std::max(a.taps, a.count[i]);
    }
    a.sourceLength = a.first.back() + a.count.back();
    // A group of outputs past the last one, as the last one: the narrow pass reads whole groups.
    for (std::int32_t i = 0; i < Fast::kGroupMax; ++i) {
        a.first.push_back(a.first.back());
        a.count.push_back(a.count.back());
        a.firstWeight.push_back(a.firstWeight.back());
        a.lastWeight.push_back(a.lastWeight.back());
    }
    return a;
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

// Per tap and output pixel, its horizontal weight four times (one per lane), 0 past its count
// and for a group of outputs past the last one.
template <typename L> std::vector<std::uint32_t> TapWeights(const Axis& xs, std::size_t stride)
{
    const auto n = xs.first.size() - Fast::kGroupMax, taps = static_cast<std::size_t>(xs.taps);
    std::vector<std::uint32_t> storage((taps * stride * sizeof(L) + 3) / 4, 0);
    auto* lanes = reinterpret_cast<L*>(storage.data());
    for (std::size_t o = 0; o < n; ++o) {
        const auto count = static_cast<std::size_t>(xs.count[o]);
        for (std::size_t t = 0; t < count; ++t) {
            const std::uint32_t w = count == 1       ? xs.inUnit
                                    : t == 0         ? xs.firstWeight[o]
                                    : t + 1 == count ? xs.lastWeight[o]
                                                     : xs.outUnit;
            std::fill_n(lanes + t * stride + 4 * o, 4, static_cast<L>(w));
        }
    }
    return storage;
}

// Per output pixel and the group past the last one, the lane where its first source pixel lies
// in the interleaved row of its chunk of kChunkOutputs outputs.
std::vector<std::int32_t> RowOffsets(const Axis& xs)
{
    const std::size_t outputs = xs.first.size() - Fast::kGroupMax;
    std::vector<std::int32_t> offsets(xs.first.size());
    for (std::size_t o = 0; o < offsets.size(); ++o) {
        const std::size_t chunk = std::min(o, outputs - 1) / Fast::kChunkOutputs;
        offsets[o] = 4 * (xs.first[o] - xs.first[chunk * Fast::kChunkOutputs]);
    }
    return offsets;
}

// Planes bigger than this together are taken not to stay in the CPU's caches between frames,
// so the narrow path fetches source rows ahead of use. Measured: 3840x2160 frames (25 MB) gain
// 7-18 %, 1920x1080 ones (6 MB, cached) lose 3-8 % from the extra instructions.
constexpr std::uint64_t kFetchAheadBytes = 16u << 20;

// The part of an axis a draw covers: outputs [begin, begin + n) of the `out` the whole axis
// scales to.
struct Window
{
    std::int32_t in = 0, out = 0, begin = 0, n = 0;
    bool operator==(const Window&) const = default;
};

// Everything about one combination of sizes and windows that does not depend on the pixels.
struct Plan
{
    Window x, y;
    std::int32_t width = 0, height = 0;
    Axis xs, ys;
    bool reference = false; // the vertical sums would not fit 32 bits
    Fast::Path path = Fast::Path::Wide;
    bool verticalSixteen = false;
    bool fetchAhead = false;
    Fast::Divider divider;
    std::vector<std::uint32_t> tapWeights;
    std::vector<std::int32_t> rowOffsets;

    Plan(const Window& wx, const Window& wy)
        : x(wx), y(wy), width(wx.n), height(wy.n), xs(BuildAxis(wx.in, wx.out, wx.begin, wx.n)),
          ys(BuildAxis(wy.in, wy.out, wy.begin, wy.n))
    {
        const std::uint64_t verticalMax = 255 * std::uint64_t{ys.inUnit};
        reference = verticalMax > 0xFFFFFFFFu;
        verticalSixteen = verticalMax <= 0xFFFF;
        fetchAhead =
            3 * std::uint64_t(xs.sourceLength) * std::uint64_t(ys.sourceLength) > kFetchAheadBytes;
        const std::uint64_t denom = std::uint64_t{xs.inUnit} * ys.inUnit;
        if (xs.enlarge > 0 && ys.enlarge > 0) {
            path = Fast::Path::Enlarge;
        } else if (xs.taps > Fast::kNarrowTaps) {
            path = Fast::Path::Wide;
        } else if (const auto narrow = MakeDivider16(denom)) {
            path = Fast::Path::Narrow16;
            divider = *narrow;
            tapWeights = TapWeights<std::uint16_t>(xs, TapStride());
        } else if (const auto wide = MakeDivider(denom)) {
            path = Fast::Path::Narrow32;
            divider = *wide;
            tapWeights = TapWeights<std::uint32_t>(xs, TapStride());
        }
        if (path == Fast::Path::Narrow16 || path == Fast::Path::Narrow32) {
            rowOffsets = RowOffsets(xs);
        }
    }

    std::size_t TapStride() const { return 4 * xs.first.size(); }

    bool Matches(const Window& wx, const Window& wy) const { return wx == x && wy == y; }
};

// One plan per calling thread, kept until the sizes change: a player asks for the same sizes
// every frame. The helper threads only read the caller's plan while it waits for them.
const Plan& CachedPlan(const Window& x, const Window& y)
{
    thread_local std::unique_ptr<Plan> cached;
    if (!cached || !cached->Matches(x, y)) {
        cached.reset();
        cached = std::make_unique<Plan>(x, y);
    }
    return *cached;
}

// Scratch memory for every slice of a frame, in one block per calling thread, kept between
// frames. The caller takes it before anything is written, so a frame is either drawn whole or,
// when memory runs out, not at all; the helper threads allocate nothing.
std::uint64_t* SliceScratch(int slices, std::int32_t width)
{
    thread_local std::vector<std::uint64_t> words;
    const std::size_t need = static_cast<std::size_t>(slices) * Fast::ScratchWords(width);
    if (words.size() < need || words.size() > 2 * need) {
        words.clear();
        words.shrink_to_fit();
        words.resize(need);
    }
    return words.data();
}

void FillRect(std::uint32_t* target, std::ptrdiff_t stride, std::int32_t x, std::int32_t y,
              std::int32_t width, std::int32_t height)
{
    for (std::int32_t row = y; row < y + height; ++row) {
        std::fill_n(target + row * stride + x, width, kOpaqueBlack);
    }
}

void FillBorder(std::uint32_t* target, std::ptrdiff_t stride, std::int32_t width,
                std::int32_t height, const Rect& fit)
{
    const std::int32_t right = fit.x + fit.width, bottom = fit.y + fit.height;
    FillRect(target, stride, 0, 0, width, fit.y);
    FillRect(target, stride, 0, bottom, width, height - bottom);
    FillRect(target, stride, 0, fit.y, fit.x, fit.height);
    FillRect(target, stride, right, fit.y, width - right, fit.height);
}

// Below this much work (source plus output pixels) a frame stays on the calling thread: waking
// the helpers costs tens of microseconds. Measured with the benchmark's 2-thread figures.
constexpr std::int64_t kPixelsPerExtraSlice = 1 << 20;
// Whole-number enlargements (identity included) only copy pixels, at the memory's speed: slicing
// them costs CPU and gains little time (figures in docs/performance.md).
constexpr std::int64_t kCopiesPerExtraSlice = 4 * kPixelsPerExtraSlice;

int Slices(std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width, std::int32_t height,
           int wanted)
{
    const bool copies =
        srcWidth > 0 && srcHeight > 0 && width % srcWidth == 0 && height % srcHeight == 0;
    const std::int64_t work = std::int64_t{srcWidth} * srcHeight + std::int64_t{width} * height;
    const std::int64_t perSlice = copies ? kCopiesPerExtraSlice : kPixelsPerExtraSlice;
    const int most = wanted > 0 ? wanted : SlicePool::Instance().Width();
    const auto byWork = static_cast<int>(std::min<std::int64_t>(work / perSlice + 1, most));
    return std::clamp(wanted > 0 ? most : byWork, 1, std::max(height, 1));
}

void RunBands(const Fast::Job& job, Fast::BandKernel kernel, int slices, std::uint64_t* scratch)
{
    if (slices <= 1) {
        kernel(job, 0, job.height, scratch);
        return;
    }
    // Bands of whole rows, as even as can be; every band is exact on its own.
    const std::size_t words = Fast::ScratchWords(job.width);
    const std::function<void(int)> band = [&](int i) {
        const auto begin = static_cast<std::int32_t>(std::int64_t{job.height} * i / slices);
        const auto end = static_cast<std::int32_t>(std::int64_t{job.height} * (i + 1) / slices);
        kernel(job, begin, end, scratch + static_cast<std::size_t>(i) * words);
    };
    SlicePool::Instance().Run(slices, band);
}

// Whole-number magnification: every frame pixel is a block of its own colour, and the window
// may begin or end part way into a block. Each frame row is built once, into the first target
// row of its block; the block's other rows copy it.
void DrawBlocks(const Frame& frame, const Target& target, const View& view, const Rect& shown)
{
    const std::int32_t kx = view.width / frame.width, ky = view.height / frame.height;
    const std::int64_t left = std::int64_t{shown.x} + view.x;
    std::int64_t previous = -1;
    for (std::int32_t ty = shown.y; ty < shown.y + shown.height; ++ty) {
        std::uint32_t* dst = target.pixels + ty * target.stride + shown.x;
        const std::int64_t sy = (std::int64_t{ty} + view.y) / ky;
        if (sy == previous) {
            std::memcpy(dst, dst - target.stride, static_cast<std::size_t>(shown.width) * 4);
            continue;
        }
        previous = sy;
        const std::size_t row =
            static_cast<std::size_t>(sy) * static_cast<std::size_t>(frame.stride);
        const std::uint8_t *r = frame.red + row, *g = frame.green + row, *b = frame.blue + row;
        auto sx = static_cast<std::size_t>(left / kx);
        std::int32_t run = kx - static_cast<std::int32_t>(left % kx);
        for (std::int32_t x = 0; x < shown.width; ++sx, run = kx) {
            const std::int32_t n = std::min(run, shown.width - x);
            const std::uint32_t pixel =
                kOpaqueBlack | std::uint32_t{r[sx]} << 16 | std::uint32_t{g[sx]} << 8 | b[sx];
            std::fill_n(dst + x, n, pixel);
            x += n;
        }
    }
}

} // namespace

std::vector<std::int64_t> Targets()
{
    return Fast::CompiledTargets();
}

const char* TargetName(std::int64_t target)
{
    return hwy::TargetName(target);
}

int SlicesFor(std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width,
              std::int32_t height)
{
    return Slices(srcWidth, srcHeight, width, height, 0);
}

std::optional<int> ViewWithoutDrawing(const Frame& frame, const Target& target, const View& view)
{
    if (!frame.red || !frame.green || !frame.blue || frame.width <= 0 || frame.height <= 0 ||
        frame.stride < frame.width || view.width <= 0 || view.height <= 0 || target.width < 0 ||
        target.height < 0 || target.stride < target.width) {
        return -1;
    }
    if (target.width == 0 || target.height == 0) {
        return 0;
    }
    if (!target.pixels) {
        return -1;
    }
    return std::nullopt;
}

int Draw(const Options& options, const Frame& frame, const Target& target, const View& view)
{
    if (const auto early = ViewWithoutDrawing(frame, target, view)) {
        return *early;
    }
    const Rect shown = Visible(view, target.width, target.height);
    const Window wx{frame.width, view.width, shown.x + view.x, shown.width};
    const Window wy{frame.height, view.height, shown.y + view.y, shown.height};
    const bool blocks = view.width % frame.width == 0 && view.height % frame.height == 0;
    if (shown.Empty() || (blocks && (view.width > frame.width || view.height > frame.height) &&
                          (shown.width != view.width || shown.height != view.height))) {
        // Nothing to scale, or a window of blocks that may begin and end in part: no tables.
        FillBorder(target.pixels, target.stride, target.width, target.height, shown);
        DrawBlocks(frame, target, view, shown);
        return 0;
    }
    const Plan& plan = CachedPlan(wx, wy);
    if (plan.reference) {
        return DrawReference(frame, target, view);
    }
    const std::int32_t sourceWidth = plan.xs.sourceLength, sourceHeight = plan.ys.sourceLength;
    const int slices =
        Slices(sourceWidth, sourceHeight, shown.width, shown.height, options.threads);
    std::uint64_t* scratch = SliceScratch(slices, shown.width);
    FillBorder(target.pixels, target.stride, target.width, target.height, shown);
    const std::size_t at =
        static_cast<std::size_t>(plan.ys.source) * static_cast<std::size_t>(frame.stride) +
        static_cast<std::size_t>(plan.xs.source);
    const Fast::Job job{frame.red + at,
                        frame.green + at,
                        frame.blue + at,
                        sourceWidth,
                        sourceHeight,
                        static_cast<std::size_t>(frame.stride),
                        target.pixels + shown.y * target.stride + shown.x,
                        target.stride,
                        shown.width,
                        shown.height,
                        plan.xs.View(),
                        plan.ys.View(),
                        plan.path,
                        plan.verticalSixteen,
                        plan.fetchAhead,
                        plan.divider,
                        plan.tapWeights.data(),
                        plan.TapStride(),
                        plan.rowOffsets.data()};
    const Fast::BandKernel kernel =
        options.target != 0 ? Fast::KernelFor(options.target) : Fast::BestKernel();
    RunBands(job, kernel, slices, scratch);
    return 0;
}

int ScaleWith(const Options& options, const std::uint8_t* red, const std::uint8_t* green,
              const std::uint8_t* blue, std::uint32_t* target, std::int32_t srcWidth,
              std::int32_t srcHeight, std::int32_t targetWidth, std::int32_t targetHeight,
              std::int32_t targetStride)
{
    if (const auto early = ResultWithoutDrawing(red, green, blue, target, srcWidth, srcHeight,
                                                targetWidth, targetHeight, targetStride)) {
        return *early;
    }
    return Draw(options, {red, green, blue, srcWidth, srcHeight, srcWidth},
                {target, targetWidth, targetHeight, targetStride},
                FitView(srcWidth, srcHeight, targetWidth, targetHeight));
}

} // namespace Scaler

extern "C" int t_scale_to_dib(const std::uint8_t* red, const std::uint8_t* green,
                              const std::uint8_t* blue, std::uint32_t* target,
                              std::int32_t srcWidth, std::int32_t srcHeight,
                              std::int32_t targetWidth, std::int32_t targetHeight,
                              std::int32_t targetStride)
{
    return Scaler::ScaleWith({}, red, green, blue, target, srcWidth, srcHeight, targetWidth,
                             targetHeight, targetStride);
}
