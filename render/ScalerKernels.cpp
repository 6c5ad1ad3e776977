// SPDX-License-Identifier: MIT
// The fast scaler's kernels, written once on Highway and compiled for every instruction set it
// targets (SSSE3, SSE4, AVX2, AVX-512 and a portable one on x86-64; NEON and SVE on ARM). All
// arithmetic is on unsigned integers (the float divider is exact by construction), so every target
// gives the same pixels; ScaleBand below picks one at run time. One job, one band of output rows.
#include "render/ScalerKernels.h"

#include "render/ScalerJob.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "render/ScalerKernels.cpp"
#include <hwy/cache_control.h>
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace Scaler::Fast::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;
using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;

inline std::size_t Index(std::int32_t i)
{
    return static_cast<std::size_t>(i);
}

// Highway's SCALAR target (x86-64 CPUs without SSSE3, other CPUs without SIMD) has one lane per
// vector. There, plain loops over whole rows do the vertical sums, the interleave, the division
// and the copies: the compiler vectorises them for the CPU's baseline (SSE2 on x86-64), several
// times faster than one-lane vectors.
constexpr bool kPlainLoops = HWY_TARGET == HWY_SCALAR;

// Shifts every lane right by a count known only at run time (SVE has no same-count form here).
template <class D, class V> HWY_INLINE V ShiftRightBy(D d, V v, int bits)
{
#if HWY_HAVE_SCALABLE
    return hn::Shr(v, hn::Set(d, static_cast<hn::TFromD<D>>(bits)));
#else
    (void)d;
    return hn::ShiftRightSame(v, bits);
#endif
}

// Whether output row oy covers the same source rows with the same weights as the row above.
bool SameAsAbove(const AxisView& a, std::int32_t o)
{
    return a.first[o] == a.first[o - 1] && a.count[o] == a.count[o - 1] &&
           a.firstWeight[o] == a.firstWeight[o - 1] && a.lastWeight[o] == a.lastWeight[o - 1];
}

// ---- The vertical pass: sums[i] = the weighted sum of output row oy's source rows at column
// x0 + i, for one plane. The rows in between the first and the last share one weight, so they
// are added up first and multiplied once. S: 16-bit lanes when 255 x the vertical total fits.

// A row at a time: every loop runs over contiguous columns. Not inlined, so that weights of type
// W stay that narrow for the compiler: 16-bit weights into 32-bit sums make a 16 x 16 -> 32-bit
// multiply, which SSE2 has, where 32-bit weights would need emulated 32-bit multiplies.
template <typename S, typename W>
HWY_NOINLINE void SumRowsPlain(const u8* HWY_RESTRICT top, std::size_t stride, std::int32_t count,
                               W wFirst, W wMid, W wLast, std::int32_t n, S* HWY_RESTRICT sums)
{
    for (std::int32_t x = 0; x < n; ++x) {
        sums[x] = static_cast<S>(S{wFirst} * top[x]);
    }
    if (count == 1) {
        return;
    }
    const u8* row = top + stride;
    for (std::int32_t t = 1; t + 1 < count; ++t, row += stride) {
        for (std::int32_t x = 0; x < n; ++x) {
            sums[x] = static_cast<S>(sums[x] + S{wMid} * row[x]);
        }
    }
    for (std::int32_t x = 0; x < n; ++x) {
        sums[x] = static_cast<S>(sums[x] + S{wLast} * row[x]);
    }
}

template <typename S, std::int32_t C>
void SumRowsOf(const Job& job, const u8* top, std::int32_t count, std::int32_t oy, std::int32_t n,
               S* HWY_RESTRICT sums)
{
    const hn::ScalableTag<S> d;
    const hn::Rebind<u8, decltype(d)> d8;
    const auto N = static_cast<std::int32_t>(hn::Lanes(d));
    const auto stride = job.srcStride;
    const u8* bottom = top + Index(count - 1) * stride;
    // C: 1, 2 or 3 rows, spelt out; 0: any count, the rows in between added up first.
    const S wFirst = static_cast<S>(count == 1 ? job.ys.inUnit : job.ys.firstWeight[oy]);
    const S wLast = static_cast<S>(count == 1 ? 0 : job.ys.lastWeight[oy]);
    const S wMid = static_cast<S>(job.ys.outUnit);
    if constexpr (kPlainLoops) {
        if (sizeof(S) == 4 && std::max({wFirst, wMid, wLast}) <= 0xFFFF) {
            return SumRowsPlain<S, u16>(top, stride, count, static_cast<u16>(wFirst),
                                        static_cast<u16>(wMid), static_cast<u16>(wLast), n, sums);
        }
        return SumRowsPlain<S, S>(top, stride, count, wFirst, wMid, wLast, n, sums);
    }
    const auto vFirst = hn::Set(d, wFirst), vLast = hn::Set(d, wLast), vMid = hn::Set(d, wMid);
    const auto at = [&](const u8* p) { return hn::PromoteTo(d, hn::LoadU(d8, p)); };
    std::int32_t x = 0;
    for (; x + N <= n; x += N) {
        auto acc = hn::Mul(vFirst, at(top + x));
        if constexpr (C == 2) {
            acc = hn::Add(acc, hn::Mul(vLast, at(bottom + x)));
        } else if constexpr (C == 3) {
            acc = hn::Add(acc, hn::Mul(vMid, at(top + stride + x)));
            acc = hn::Add(acc, hn::Mul(vLast, at(bottom + x)));
        } else if constexpr (C == 0) {
            auto mid = hn::Zero(d);
            const u8* row = top + stride;
            for (std::int32_t t = 1; t + 1 < count; ++t, row += stride) {
                mid = hn::Add(mid, at(row + x));
            }
            acc = hn::Add(acc, hn::Mul(vMid, mid));
            acc = hn::Add(acc, hn::Mul(vLast, at(bottom + x)));
        }
        hn::StoreU(acc, d, sums + x);
    }
    for (; x < n; ++x) {
        S mid = 0;
        for (std::int32_t t = 1; t + 1 < count; ++t) {
            mid = static_cast<S>(mid + top[Index(t) * stride + Index(x)]);
        }
        const S last = count > 1 ? bottom[x] : 0;
        sums[x] = static_cast<S>(wFirst * top[x] + wMid * mid + wLast * last);
    }
}

template <typename S>
void SumRows(const Job& job, const u8* plane, std::int32_t oy, std::int32_t x0, std::int32_t n,
             S* HWY_RESTRICT sums)
{
    const std::int32_t count = job.ys.count[oy];
    const u8* top = plane + Index(job.ys.first[oy]) * job.srcStride + Index(x0);
    switch (count) {
    case 1:
        return SumRowsOf<S, 1>(job, top, count, oy, n, sums);
    case 2:
        return SumRowsOf<S, 2>(job, top, count, oy, n, sums);
    case 3:
        return SumRowsOf<S, 3>(job, top, count, oy, n, sums);
    default:
        return SumRowsOf<S, 0>(job, top, count, oy, n, sums);
    }
}

// The vertical sum of C rows (0: any count) at one vector of columns, in the lanes of DS.
template <std::int32_t C, class DS>
HWY_INLINE hn::VFromD<DS> ColumnSum(DS ds, const u8* top, std::size_t stride, std::int32_t count,
                                    hn::VFromD<DS> wFirst, hn::VFromD<DS> wMid,
                                    hn::VFromD<DS> wLast)
{
    const hn::Rebind<u8, DS> d8;
    const auto at = [&](const u8* p) { return hn::PromoteTo(ds, hn::LoadU(d8, p)); };
    auto acc = hn::Mul(wFirst, at(top));
    if constexpr (C == 2) {
        acc = hn::Add(acc, hn::Mul(wLast, at(top + stride)));
    } else if constexpr (C == 3) {
        acc = hn::Add(acc, hn::Mul(wMid, at(top + stride)));
        acc = hn::Add(acc, hn::Mul(wLast, at(top + 2 * stride)));
    } else if constexpr (C == 0) {
        auto mid = hn::Zero(ds);
        const u8* row = top + stride;
        for (std::int32_t t = 1; t + 1 < count; ++t, row += stride) {
            mid = hn::Add(mid, at(row));
        }
        acc = hn::Add(acc, hn::Mul(wMid, mid));
        acc = hn::Add(acc, hn::Mul(wLast, at(row)));
    }
    return acc;
}

template <class D, class V> HWY_INLINE hn::VFromD<D> Widen(D d, V v)
{
    if constexpr (sizeof(hn::TFromD<D>) == sizeof(hn::TFromV<V>)) {
        (void)d;
        return v;
    } else {
        return hn::PromoteTo(d, v);
    }
}

// The source rows the next output row adds to this one's (at most kAheadRows), from a chunk's
// first column on, in every plane: for planes too big to stay cached, fetched into the cache
// while this row is summed. A plane's row of a big frame is about a page long, and the CPU's own
// prefetcher stops at page boundaries, so every one of them would start with misses to memory.
constexpr std::int32_t kAheadRows = 2;
constexpr std::int32_t kCacheLine = 64;

struct RowsAhead
{
    const u8* rows[3 * kAheadRows];
    std::int32_t count = 0;
};

RowsAhead NextRows(const Job& job, std::int32_t oy, std::int32_t x0)
{
    RowsAhead ahead;
    if (!job.fetchAhead || oy + 1 >= job.height) {
        return ahead;
    }
    const std::int32_t from = std::max(job.ys.first[oy] + job.ys.count[oy], job.ys.first[oy + 1]);
    const std::int32_t to =
        std::min(job.ys.first[oy + 1] + job.ys.count[oy + 1], from + kAheadRows);
    for (std::int32_t y = from; y < to; ++y) {
        const std::size_t at = Index(y) * job.srcStride + Index(x0);
        for (const u8* plane : {job.blue, job.green, job.red}) {
            ahead.rows[ahead.count++] = plane + at;
        }
    }
    return ahead;
}

// The plain loops' form: the rows ahead fetched in one go, before the chunk is summed.
void FetchAhead(const RowsAhead& ahead, std::int32_t n)
{
    for (std::int32_t i = 0; i < ahead.count; ++i) {
        for (std::int32_t x = 0; x < n; x += kCacheLine) {
            hwy::Prefetch(ahead.rows[i] + x);
        }
    }
}

// The vertical pass and the interleave in one: B, G and R sums of output row oy's source rows
// (in lanes S), widened to L and stored with the alpha lane (255 x the vertical total, which
// divides to 255) as four lanes per source column, for columns [x0, x0 + n). Returns how many
// columns it did; whole vectors only.
template <typename L, typename S, std::int32_t C>
std::int32_t SumInterleavedOf(const Job& job, std::int32_t oy, std::int32_t x0, std::int32_t n,
                              const RowsAhead& ahead, L* HWY_RESTRICT out)
{
    const hn::ScalableTag<L> d;
    const hn::Rebind<S, decltype(d)> ds;
    const auto N = static_cast<std::int32_t>(hn::Lanes(d));
    const auto stride = job.srcStride;
    const std::int32_t count = job.ys.count[oy];
    const std::size_t at = Index(job.ys.first[oy]) * stride + Index(x0);
    const u8 *b = job.blue + at, *g = job.green + at, *r = job.red + at;
    const auto wFirst =
        hn::Set(ds, static_cast<S>(count == 1 ? job.ys.inUnit : job.ys.firstWeight[oy]));
    const auto wMid = hn::Set(ds, static_cast<S>(job.ys.outUnit));
    const auto wLast = hn::Set(ds, static_cast<S>(count == 1 ? 0 : job.ys.lastWeight[oy]));
    const auto alpha = hn::Set(d, static_cast<L>(255 * job.ys.inUnit));
    std::int32_t x = 0;
    for (; x + N <= n; x += N) {
        if (x % kCacheLine == 0) {
            for (std::int32_t i = 0; i < ahead.count; ++i) {
                hwy::Prefetch(ahead.rows[i] + x);
            }
        }
        const auto vb = Widen(d, ColumnSum<C>(ds, b + x, stride, count, wFirst, wMid, wLast));
        const auto vg = Widen(d, ColumnSum<C>(ds, g + x, stride, count, wFirst, wMid, wLast));
        const auto vr = Widen(d, ColumnSum<C>(ds, r + x, stride, count, wFirst, wMid, wLast));
        hn::StoreInterleaved4(vb, vg, vr, alpha, d, out + 4 * x);
    }
    return x;
}

template <typename L, typename S>
std::int32_t SumInterleaved(const Job& job, std::int32_t oy, std::int32_t x0, std::int32_t n,
                            L* HWY_RESTRICT out)
{
    if constexpr (kPlainLoops) {
        return 0; // summed a plane at a time, then interleaved, in loops the compiler vectorises
    }
    const RowsAhead ahead = NextRows(job, oy, x0);
    switch (job.ys.count[oy]) {
    case 1:
        return SumInterleavedOf<L, S, 1>(job, oy, x0, n, ahead, out);
    case 2:
        return SumInterleavedOf<L, S, 2>(job, oy, x0, n, ahead, out);
    case 3:
        return SumInterleavedOf<L, S, 3>(job, oy, x0, n, ahead, out);
    default:
        return SumInterleavedOf<L, S, 0>(job, oy, x0, n, ahead, out);
    }
}

// ---- The narrow path: vertical sums interleaved with an alpha lane, a short horizontal sum per
// output pixel, an exact division straight into the output row's bytes.

// Interleaves B, G, R and the alpha lane into four lanes of L per pixel in a plain loop. Not
// inlined, so the compiler keeps the promise that the arrays do not overlap and vectorises it
// for the one-lane build (inlined, it kept scalar code).
template <typename L, typename S>
HWY_NOINLINE void InterleavePlain(const S* HWY_RESTRICT b, const S* HWY_RESTRICT g,
                                  const S* HWY_RESTRICT r, L alpha, std::int32_t n,
                                  L* HWY_RESTRICT out)
{
    if constexpr (sizeof(L) == 2 && sizeof(S) == 2 && std::endian::native == std::endian::little) {
        // Two lanes to a 32-bit word: this the compiler turns into unpacks; four 16-bit stores
        // per pixel it does not.
        for (std::int32_t x = 0; x < n; ++x) {
            const u32 bg = u32{b[x]} | u32{g[x]} << 16, ra = u32{r[x]} | u32{alpha} << 16;
            std::memcpy(out + 4 * x, &bg, sizeof bg);
            std::memcpy(out + 4 * x + 2, &ra, sizeof ra);
        }
        return;
    }
    for (std::int32_t x = 0; x < n; ++x) {
        out[4 * x] = static_cast<L>(b[x]);
        out[4 * x + 1] = static_cast<L>(g[x]);
        out[4 * x + 2] = static_cast<L>(r[x]);
        out[4 * x + 3] = alpha;
    }
}

// Interleaves B, G, R and the alpha lane (255 x the vertical total, which divides to 255) into
// four lanes of L per pixel.
template <typename L, typename S>
void Interleave(const S* b, const S* g, const S* r, u32 alpha, std::int32_t n, L* HWY_RESTRICT out)
{
    const hn::ScalableTag<L> d;
    const auto N = static_cast<std::int32_t>(hn::Lanes(d));
    const auto va = hn::Set(d, static_cast<L>(alpha));
    // PromoteTo needs a wider type: sums already as wide as the lanes are loaded as they are.
    const auto load = [&](const S* p) {
        if constexpr (sizeof(S) == sizeof(L)) {
            return hn::LoadU(d, p);
        } else {
            return hn::PromoteTo(d, hn::LoadU(hn::Rebind<S, decltype(d)>(), p));
        }
    };
    std::int32_t x = 0;
    for (; !kPlainLoops && x + N <= n; x += N) {
        hn::StoreInterleaved4(load(b + x), load(g + x), load(r + x), va, d, out + 4 * x);
    }
    InterleavePlain(b + x, g + x, r + x, static_cast<L>(alpha), n - x, out + 4 * x);
}

// The horizontal pass over outputs [0, n) of the chunk from output oa, whose pixels lie in the
// chunk's interleaved row at job.rowOffsets: each output's four lanes are the sum over T taps of
// weight x pixel. Taps past an output's count weigh 0 and read the row's zero padding, so there
// is no branch per output. The weights are laid out per tap, four lanes per output, so a group
// of outputs takes one load.
#if HWY_TARGET == HWY_SCALAR
// One lane per vector (Highway's fallback for compilers whose EMU128 is broken): plain loops.
template <std::int32_t T, typename L>
bool SumColumns(const Job& job, std::int32_t oa, std::int32_t n, const L* row, L* HWY_RESTRICT out,
                u8* /*dst*/)
{
    const auto* weights = static_cast<const L*>(job.tapWeights);
    for (std::int32_t o = 0; o < n; ++o) {
        const L* p = row + job.rowOffsets[oa + o];
        for (std::int32_t c = 0; c < 4; ++c) {
            L s = 0;
            for (std::int32_t t = 0; t < T; ++t) {
                const L w = weights[Index(t) * job.tapStride + 4 * Index(oa + o) + Index(c)];
                s = static_cast<L>(s + w * p[4 * t + c]);
            }
            out[4 * o + c] = s;
        }
    }
    return false;
}
#else

// A group's lanes, kLanes of them from each load at offsets[0], offsets[kLanes / 4], ... of the
// row, joined in registers (building the group in memory would stall on store forwarding). With
// four lanes, one output each; with eight (16-bit lanes, two taps), both pixels of every other
// output, one 128-bit block each: block k holds output 2k's (`offsets` points at output 0's or
// 1's).
template <std::size_t kLanes, class D, typename L>
HWY_INLINE hn::VFromD<D> LoadPerOutput(D d, const L* row, const std::int32_t* offsets)
{
    if constexpr (hn::MaxLanes(d) <= kLanes) {
        return hn::LoadU(d, row + offsets[0]);
    } else {
        const hn::Half<D> dh;
        constexpr std::int32_t kHalf = static_cast<std::int32_t>(hn::MaxLanes(d) / 8);
        return hn::Combine(d, LoadPerOutput<kLanes>(dh, row, offsets + kHalf),
                           LoadPerOutput<kLanes>(dh, row, offsets));
    }
}

// Groups of outputs as wide as the vectors allow; SVE's length is not known when compiling, so
// it takes one output at a time.
#if HWY_HAVE_SCALABLE
template <typename L> using GroupTag = hn::FixedTag<L, 4>;
#else
template <typename L> using GroupTag = hn::CappedTag<L, 4 * kGroupMax>;
#endif

// Two taps of 16-bit lanes: an output's two pixels lie side by side, so one 128-bit load takes
// both. Even and odd outputs are loaded into two vectors; interleaving their 64-bit halves gives
// the groups of tap 0 and of tap 1 with the outputs in order, in half the loads and shuffles.
template <class D, typename L>
HWY_INLINE void LoadTwoTaps(D d, const L* row, const std::int32_t* offsets, hn::VFromD<D>& tap0,
                            hn::VFromD<D>& tap1)
{
    const hn::Repartition<u64, D> d64;
    const auto even = hn::BitCast(d64, LoadPerOutput<8>(d, row, offsets));
    const auto odd = hn::BitCast(d64, LoadPerOutput<8>(d, row, offsets + 1));
    tap0 = hn::BitCast(d, hn::InterleaveLower(d64, even, odd));
    tap1 = hn::BitCast(d, hn::InterleaveUpper(d64, even, odd));
}

// The sums of one group of outputs, from output o on.
template <std::int32_t T, class D, typename L>
HWY_INLINE hn::VFromD<D> GroupSum(D d, const L* weights, std::size_t tapStride,
                                  const std::int32_t* offsets, std::int32_t o, const L* row)
{
    if constexpr (T == 2 && sizeof(L) == 2 && !HWY_HAVE_SCALABLE) {
        hn::VFromD<D> tap0, tap1;
        LoadTwoTaps(d, row, offsets + o, tap0, tap1);
        const auto w0 = hn::LoadU(d, weights + 4 * Index(o));
        const auto w1 = hn::LoadU(d, weights + tapStride + 4 * Index(o));
        return hn::Add(hn::Mul(w0, tap0), hn::Mul(w1, tap1));
    } else {
        auto s = hn::Zero(d);
        for (std::int32_t t = 0; t < T; ++t) {
            const auto w = hn::LoadU(d, weights + Index(t) * tapStride + 4 * Index(o));
            s = hn::Add(s, hn::Mul(w, LoadPerOutput<4>(d, row + 4 * t, offsets + o)));
        }
        return s;
    }
}

// The division of a group's 16-bit sums (see Divide), in registers: the quotients, each at most
// 255, still in 16-bit lanes.
template <class D> HWY_INLINE hn::VFromD<D> Quotients16(D d, hn::VFromD<D> sums, const Divider& div)
{
    const auto n = hn::Add(sums, hn::Set(d, static_cast<u16>(div.half)));
    const auto high = hn::MulHigh(n, hn::Set(d, static_cast<u16>(div.mul)));
    return ShiftRightBy(d, high, static_cast<int>(div.shift));
}

// The division of a group's sums (see Divide), in registers, as the output's bytes.
template <class D>
HWY_INLINE hn::VFromD<hn::Rebind<u8, D>> DivideGroup(D d, hn::VFromD<D> sums, const Divider& div)
{
    using L = hn::TFromD<D>;
    const hn::RebindToSigned<D> di;
    const hn::Rebind<u8, D> d8;
    if constexpr (sizeof(L) == 2) {
        return hn::DemoteTo(d8, hn::BitCast(di, Quotients16(d, sums, div)));
    } else {
        const auto n = hn::Add(sums, hn::Set(d, div.half));
        const int shift = static_cast<int>(div.shift);
        const auto shifted = ShiftRightBy(d, n, static_cast<int>(div.preShift));
        if (div.method == Divider::Method::Narrow) {
            const auto q = ShiftRightBy(d, hn::Mul(shifted, hn::Set(d, div.mul)), shift);
            return hn::DemoteTo(d8, hn::BitCast(di, q));
        }
        const hn::Rebind<float, D> df;
        const auto product =
            hn::Mul(hn::ConvertTo(df, hn::BitCast(di, shifted)), hn::Set(df, div.reciprocalFloat));
        return hn::DemoteTo(d8, hn::ConvertTo(di, product));
    }
}

// Sums the outputs' taps and divides each group in registers into the output's bytes at dst
// (returns true); for the two rare 32-bit division methods the sums go to out instead, for
// Divide (returns false).
template <std::int32_t T, typename L>
bool SumColumns(const Job& job, std::int32_t oa, std::int32_t n, const L* row, L* HWY_RESTRICT out,
                u8* HWY_RESTRICT dst)
{
    const GroupTag<L> d;
    const hn::Rebind<u8, decltype(d)> d8;
    const auto group = static_cast<std::int32_t>(hn::Lanes(d) / 4);
    const auto* weights = static_cast<const L*>(job.tapWeights) + 4 * Index(oa);
    const std::int32_t* offsets = job.rowOffsets + oa;
    // Copies: the byte stores below could alias anything the job points at, so the compiler
    // would load these again for every group.
    const Divider div = job.divider;
    const std::size_t tapStride = job.tapStride;
    // Outputs past n in the last group read padding (first[] and the weights are padded).
    if (sizeof(L) == 4 && div.method != Divider::Method::Narrow &&
        div.method != Divider::Method::Float) {
        for (std::int32_t o = 0; o < n; o += group) {
            hn::StoreU(GroupSum<T>(d, weights, tapStride, offsets, o, row), d, out + 4 * o);
        }
        return false;
    }
    std::int32_t o = 0;
    if constexpr (sizeof(L) == 2 && !HWY_HAVE_SCALABLE &&
                  std::endian::native == std::endian::little) {
        // Two groups a step: their quotients' low bytes (the even ones) are gathered into one
        // vector together, one shuffle for both instead of a narrowing each.
        const hn::Repartition<u8, decltype(d)> dBytes;
        for (; o + 2 * group <= n; o += 2 * group) {
            const auto q0 =
                Quotients16(d, GroupSum<T>(d, weights, tapStride, offsets, o, row), div);
            const auto q1 =
                Quotients16(d, GroupSum<T>(d, weights, tapStride, offsets, o + group, row), div);
            const auto bytes =
                hn::ConcatEven(dBytes, hn::BitCast(dBytes, q1), hn::BitCast(dBytes, q0));
            hn::StoreU(bytes, dBytes, dst + 4 * o);
        }
    }
    for (; o < n; o += group) {
        const auto bytes = DivideGroup(d, GroupSum<T>(d, weights, tapStride, offsets, o, row), div);
        if (o + group <= n) {
            hn::StoreU(bytes, d8, dst + 4 * o);
        } else { // the bytes past output n belong to the next chunk or the border
            HWY_ALIGN u8 last[4 * 4 * kGroupMax];
            hn::Store(bytes, d8, last);
            std::memcpy(dst + 4 * o, last, 4 * Index(n - o));
        }
    }
    return true;
}
#endif

template <typename L>
bool SumOutputs(const Job& job, std::int32_t oa, std::int32_t n, const L* row, L* out, u8* dst)
{
    switch (job.xs.taps) {
    case 1:
        return SumColumns<1, L>(job, oa, n, row, out, dst);
    case 2:
        return SumColumns<2, L>(job, oa, n, row, out, dst);
    case 3:
        return SumColumns<3, L>(job, oa, n, row, out, dst);
    default:
        return SumColumns<kNarrowTaps, L>(job, oa, n, row, out, dst);
    }
}

// The division of sums stored in memory, a plain loop per method (the compiler vectorises them
// where the CPU allows): the one-lane build's, and the two rare 32-bit methods'. Every other
// division happens in registers as the sums are made (DivideGroup). Each lane of the sums
// becomes one byte of the output: B, G, R, A per pixel.
//
// 16-bit sums: one function per shift, which takes the constants as 16-bit parameters and the
// shift as a constant; otherwise the compiler widens everything to 32 bits instead of using the
// 16-bit multiply's high half (several times slower for SSE2).
template <int kShift>
void DivideSixteen(const u16* HWY_RESTRICT sums, std::int32_t lanes, u16 half, u16 mul,
                   u8* HWY_RESTRICT dst)
{
    for (std::int32_t i = 0; i < lanes; ++i) {
        const auto n = static_cast<u16>(sums[i] + half);
        const auto high = static_cast<u16>((u32{n} * u32{mul}) >> 16);
        dst[i] = static_cast<u8>(high >> kShift);
    }
}

template <std::size_t... kShifts> constexpr auto DivideSixteenTable(std::index_sequence<kShifts...>)
{
    return std::array{&DivideSixteen<static_cast<int>(kShifts)>...};
}

void Divide(const u16* sums, std::int32_t lanes, const Divider& div, u8* HWY_RESTRICT dst)
{
    static constexpr auto kByShift = DivideSixteenTable(std::make_index_sequence<16>());
    kByShift[div.shift % 16](sums, lanes, static_cast<u16>(div.half), static_cast<u16>(div.mul),
                             dst);
}

void Divide(const u32* sums, std::int32_t lanes, const Divider& div, u8* HWY_RESTRICT dst)
{
    switch (div.method) {
    case Divider::Method::Narrow:
        for (std::int32_t i = 0; i < lanes; ++i) {
            dst[i] =
                static_cast<u8>((((sums[i] + div.half) >> div.preShift) * div.mul) >> div.shift);
        }
        return;
    case Divider::Method::Float:
        for (std::int32_t i = 0; i < lanes; ++i) {
            const u32 n = (sums[i] + div.half) >> div.preShift;
            const auto v = static_cast<float>(static_cast<std::int32_t>(n));
            dst[i] = static_cast<u8>(static_cast<std::int32_t>(v * div.reciprocalFloat));
        }
        return;
    case Divider::Method::Double:
        for (std::int32_t i = 0; i < lanes; ++i) {
            const auto v = static_cast<double>(static_cast<std::int32_t>(sums[i] + div.half));
            dst[i] = static_cast<u8>(static_cast<std::int32_t>(v * div.reciprocal));
        }
        return;
    case Divider::Method::MulHigh:
        for (std::int32_t i = 0; i < lanes; ++i) {
            const u32 n = sums[i] + div.half;
            const u32 q = static_cast<u32>((static_cast<u64>(n) * div.mul) >> 32);
            dst[i] = static_cast<u8>(q + (n - q * div.denom >= div.denom ? 1u : 0u));
        }
        return;
    }
}

// Where a thread's scratch words go (see ScratchWords).
struct Scratch
{
    void* sums[3]; // B, G, R vertical sums of one tile
    void* row;     // the tile interleaved, with zero padding after it
    void* out;     // one chunk's horizontal sums
    u64* wide[3];  // the wide path's per-output 64-bit sums, B, G, R
};

Scratch Carve(const Job& job, u64* words)
{
    constexpr std::size_t kTileWords = (kTileColumns + 16) * 4 / 8;
    Scratch s{};
    for (int c = 0; c < 3; ++c) {
        s.sums[c] = words + Index(c) * kTileWords;
    }
    // Sums: 32-bit lanes per tile column; the interleaved row: four of them per column.
    s.row = words + 3 * kTileWords;
    s.out = words + 7 * kTileWords;
    u64* wide = words + 7 * kTileWords + (4 * (kChunkOutputs + kGroupMax) * 4 + 64) / 8;
    for (int c = 0; c < 3; ++c) {
        s.wide[c] = wide + Index(c) * Index(job.width);
    }
    return s;
}

// One output row on the narrow path, in chunks of outputs whose source columns fit a tile.
template <typename L, typename S>
void NarrowRow(const Job& job, std::int32_t oy, const Scratch& s, u8* dst)
{
    auto* row = static_cast<L*>(s.row);
    auto* out = static_cast<L*>(s.out);
    S* sums[3] = {static_cast<S*>(s.sums[0]), static_cast<S*>(s.sums[1]),
                  static_cast<S*>(s.sums[2])};
    const u32 alpha = 255 * job.ys.inUnit;
    for (std::int32_t oa = 0; oa < job.width; oa += kChunkOutputs) {
        const std::int32_t n = job.width - oa < kChunkOutputs ? job.width - oa : kChunkOutputs;
        const std::int32_t x0 = job.xs.first[oa];
        const std::int32_t last = oa + n - 1;
        const std::int32_t x1 = job.xs.first[last] + job.xs.count[last];
        // Whole vectors in registers, the last few columns through the planar sums.
        if constexpr (kPlainLoops) {
            FetchAhead(NextRows(job, oy, x0), x1 - x0);
        }
        const std::int32_t done = SumInterleaved<L, S>(job, oy, x0, x1 - x0, row);
        const std::int32_t rest = x1 - x0 - done;
        SumRows(job, job.blue, oy, x0 + done, rest, sums[0]);
        SumRows(job, job.green, oy, x0 + done, rest, sums[1]);
        SumRows(job, job.red, oy, x0 + done, rest, sums[2]);
        Interleave<L, S>(sums[0], sums[1], sums[2], alpha, rest, row + 4 * Index(done));
        // Unused taps of the last outputs read here with weight 0.
        std::memset(row + 4 * Index(x1 - x0), 0, 4 * kNarrowTaps * sizeof(L));
        if (!SumOutputs(job, oa, n, row, out, dst + 4 * Index(oa))) {
            Divide(out, 4 * n, job.divider, dst + 4 * Index(oa));
        }
    }
}

// The narrow path for one-lane vectors and 32-bit lanes: the horizontal sums read the planar
// vertical sums directly, so nothing is interleaved; the alpha lane is the constant it always
// sums to.
template <std::int32_t T, typename L, typename S>
void SumOutputsPlanar(const Job& job, std::int32_t oa, std::int32_t n, std::int32_t x0,
                      const S* const sums[3], L* HWY_RESTRICT out)
{
    const auto* weights = static_cast<const L*>(job.tapWeights);
    const auto alpha = static_cast<L>(255u * job.ys.inUnit * job.xs.inUnit);
    for (std::int32_t o = 0; o < n; ++o) {
        const std::size_t at = Index(job.xs.first[oa + o] - x0);
        const L* w = weights + 4 * Index(oa + o);
        for (std::int32_t c = 0; c < 3; ++c) {
            L acc = 0;
            for (std::int32_t t = 0; t < T; ++t) {
                acc = static_cast<L>(acc + w[Index(t) * job.tapStride] * sums[c][at + Index(t)]);
            }
            out[4 * o + c] = acc;
        }
        out[4 * o + 3] = alpha;
    }
}

template <typename L, typename S>
void NarrowRowPlanar(const Job& job, std::int32_t oy, const Scratch& s, u8* dst)
{
    S* sums[3] = {static_cast<S*>(s.sums[0]), static_cast<S*>(s.sums[1]),
                  static_cast<S*>(s.sums[2])};
    const u8* planes[3] = {job.blue, job.green, job.red};
    auto* out = static_cast<L*>(s.out);
    for (std::int32_t oa = 0; oa < job.width; oa += kChunkOutputs) {
        const std::int32_t n = job.width - oa < kChunkOutputs ? job.width - oa : kChunkOutputs;
        const std::int32_t x0 = job.xs.first[oa];
        const std::int32_t last = oa + n - 1;
        const std::int32_t x1 = job.xs.first[last] + job.xs.count[last];
        FetchAhead(NextRows(job, oy, x0), x1 - x0);
        for (int c = 0; c < 3; ++c) {
            SumRows(job, planes[c], oy, x0, x1 - x0, sums[c]);
            // Unused taps of the last outputs read here with weight 0.
            std::fill_n(sums[c] + (x1 - x0), kNarrowTaps, S{0});
        }
        switch (job.xs.taps) {
        case 1:
            SumOutputsPlanar<1, L, S>(job, oa, n, x0, sums, out);
            break;
        case 2:
            SumOutputsPlanar<2, L, S>(job, oa, n, x0, sums, out);
            break;
        case 3:
            SumOutputsPlanar<3, L, S>(job, oa, n, x0, sums, out);
            break;
        default:
            SumOutputsPlanar<kNarrowTaps, L, S>(job, oa, n, x0, sums, out);
            break;
        }
        Divide(out, 4 * n, job.divider, dst + 4 * Index(oa));
    }
}

// ---- The wide path: per-channel vertical sums of each tile of source columns, added into each
// output pixel's 64-bit sum with its edge weights; then an exact division.

// Adds the columns [from, to) of a tile (tile column 0 is source column x0) to output o's sum.
inline u64 SpanSum(const Job& job, const u32* sums, std::int32_t x0, std::int32_t o,
                   std::int32_t from, std::int32_t to)
{
    const std::int32_t first = job.xs.first[o], last = first + job.xs.count[o] - 1;
    if (first == last) {
        return u64{job.xs.inUnit} * sums[first - x0];
    }
    u64 total = 0;
    std::int32_t x = from;
    if (x == first) {
        total += u64{job.xs.firstWeight[o]} * sums[x - x0];
        ++x;
    }
    const std::int32_t midEnd = to > last ? last : to;
    u64 mid = 0;
    for (std::int32_t i = x; i < midEnd; ++i) {
        mid += sums[i - x0];
    }
    total += u64{job.xs.outUnit} * mid;
    if (to > last) {
        total += u64{job.xs.lastWeight[o]} * sums[last - x0];
    }
    return total;
}

void WideRow(const Job& job, std::int32_t oy, const Scratch& s, u32* dst)
{
    const u8* planes[3] = {job.blue, job.green, job.red};
    for (int c = 0; c < 3; ++c) {
        std::memset(s.wide[c], 0, Index(job.width) * sizeof(u64));
    }
    std::int32_t o = 0; // the first output not yet complete
    for (std::int32_t x0 = 0; x0 < job.srcWidth; x0 += kTileColumns) {
        const std::int32_t n = job.srcWidth - x0 < kTileColumns ? job.srcWidth - x0 : kTileColumns;
        for (int c = 0; c < 3; ++c) {
            SumRows(job, planes[c], oy, x0, n, static_cast<u32*>(s.sums[c]));
        }
        for (std::int32_t k = o; k < job.width && job.xs.first[k] < x0 + n; ++k) {
            const std::int32_t from = job.xs.first[k] > x0 ? job.xs.first[k] : x0;
            const std::int32_t end = job.xs.first[k] + job.xs.count[k];
            const std::int32_t to = end < x0 + n ? end : x0 + n;
            for (int c = 0; c < 3; ++c) {
                s.wide[c][k] += SpanSum(job, static_cast<const u32*>(s.sums[c]), x0, k, from, to);
            }
            if (end <= x0 + n) {
                o = k + 1;
            }
        }
    }
    const u64 total = u64{job.xs.inUnit} * job.ys.inUnit;
    for (std::int32_t k = 0; k < job.width; ++k) {
        const auto channel = [&](int c) { return (s.wide[c][k] + total / 2) / total; };
        dst[k] = static_cast<u32>(0xFF000000u | channel(2) << 16 | channel(1) << 8 | channel(0));
    }
}

// ---- Whole-number enlargement: every output pixel is one source pixel.

template <std::int32_t K>
void Repeat(const u8* r, const u8* g, const u8* b, std::int32_t from, std::int32_t n,
            std::int32_t k, u32* dst)
{
    const std::int32_t times = K > 0 ? K : k;
    for (std::int32_t x = from; x < n; ++x) {
        const u32 px = 0xFF000000u | u32{r[x]} << 16 | u32{g[x]} << 8 | b[x];
        for (std::int32_t j = 0; j < times; ++j) {
            dst[Index(x) * Index(times) + Index(j)] = px;
        }
    }
}

void EnlargeRow(const Job& job, std::int32_t sy, u32* dst)
{
    const std::size_t at = Index(sy) * job.srcStride;
    const u8 *r = job.red + at, *g = job.green + at, *b = job.blue + at;
    const std::int32_t k = job.xs.enlarge;
    std::int32_t x = 0;
    if (k == 1 && !kPlainLoops) {
        const hn::ScalableTag<u8> d;
        const auto N = static_cast<std::int32_t>(hn::Lanes(d));
        const auto alpha = hn::Set(d, u8{0xFF});
        auto* bytes = reinterpret_cast<u8*>(dst);
        for (; x + N <= job.srcWidth; x += N) {
            hn::StoreInterleaved4(hn::LoadU(d, b + x), hn::LoadU(d, g + x), hn::LoadU(d, r + x),
                                  alpha, d, bytes + 4 * x);
        }
    }
    // The common factors with a constant count, for the compiler to unroll and vectorise.
    switch (k) {
    case 1:
        return Repeat<1>(r, g, b, x, job.srcWidth, k, dst);
    case 2:
        return Repeat<2>(r, g, b, x, job.srcWidth, k, dst);
    case 3:
        return Repeat<3>(r, g, b, x, job.srcWidth, k, dst);
    case 4:
        return Repeat<4>(r, g, b, x, job.srcWidth, k, dst);
    default:
        return Repeat<0>(r, g, b, x, job.srcWidth, k, dst);
    }
}

template <typename L, typename S>
void NarrowRows(const Job& job, std::int32_t begin, std::int32_t end, const Scratch& s)
{
    for (std::int32_t oy = begin; oy < end; ++oy) {
        u32* dst = job.frame + oy * job.stride;
        if (oy > begin && SameAsAbove(job.ys, oy)) {
            std::memcpy(dst, dst - job.stride, Index(job.width) * sizeof(u32));
        } else {
            auto* bytes = reinterpret_cast<u8*>(dst);
            // With one lane, 16-bit sums go faster interleaved (four lanes a step), 32-bit
            // ones planar (measured on the benchmark's cases).
            if constexpr (kPlainLoops && sizeof(L) == 4) {
                NarrowRowPlanar<L, S>(job, oy, s, bytes);
            } else {
                NarrowRow<L, S>(job, oy, s, bytes);
            }
        }
    }
}

// Writes output rows [begin, end) of the frame. Rows that repeat the row above copy it, within
// the band only: the row above may belong to another thread.
void ScaleBandImpl(const Job& job, std::int32_t begin, std::int32_t end, u64* scratch)
{
    const Scratch s = Carve(job, scratch);
    if (job.path == Path::Narrow16) {
        return NarrowRows<u16, u16>(job, begin, end, s);
    }
    if (job.path == Path::Narrow32) {
        return job.verticalSixteen ? NarrowRows<u32, u16>(job, begin, end, s)
                                   : NarrowRows<u32, u32>(job, begin, end, s);
    }
    for (std::int32_t oy = begin; oy < end; ++oy) {
        u32* dst = job.frame + oy * job.stride;
        if (oy > begin && SameAsAbove(job.ys, oy)) {
            std::memcpy(dst, dst - job.stride, Index(job.width) * sizeof(u32));
        } else if (job.path == Path::Enlarge) {
            EnlargeRow(job, oy / job.ys.enlarge, dst);
        } else {
            WideRow(job, oy, s, dst);
        }
    }
}

} // namespace

void ScaleBand(const Job& job, std::int32_t begin, std::int32_t end, std::uint64_t* scratch)
{
    ScaleBandImpl(job, begin, end, scratch);
}

} // namespace Scaler::Fast::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Scaler::Fast {

HWY_EXPORT(ScaleBand);

std::vector<std::int64_t> CompiledTargets()
{
    std::vector<std::int64_t> targets;
    for (std::int64_t left = hwy::SupportedTargets() & HWY_TARGETS; left != 0; left &= left - 1) {
        targets.push_back(left & -left);
    }
    return targets;
}

BandKernel KernelFor(std::int64_t target)
{
    // The slot HWY_DYNAMIC_DISPATCH would take if `target` were the best one supported.
    const std::int64_t mask = HWY_CHOSEN_TARGET_SHIFT(target) | HWY_CHOSEN_TARGET_MASK_SCALAR;
    return HWY_DISPATCH_TABLE(
        ScaleBand)[hwy::Num0BitsBelowLS1Bit_Nonzero64(static_cast<std::uint64_t>(mask))];
}

BandKernel BestKernel()
{
    static const BandKernel best = KernelFor(CompiledTargets().front());
    return best;
}

} // namespace Scaler::Fast
#endif
