// SPDX-License-Identifier: MIT
// The YUV to RGB conversion's row steps, written once on Highway and compiled for every
// instruction set the scaler's kernels are: 32-bit integer lanes, arithmetic shifts and a
// saturating narrowing to bytes, so every target gives the plain reference's pixels.
#include "render/YuvToRgbKernels.h"

#include "render/ScalerKernels.h"

#include <algorithm>
#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "render/YuvToRgbKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace RawVideo::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;
using D32 = hn::ScalableTag<std::int32_t>;
using DU32 = hn::RebindToUnsigned<D32>;

// The matrix on one vector of pixels (Y, Cb, Cr on the 14-bit scale), stored as bytes at x of
// each plane: `count` of them, a part vector through a buffer. `m` is best a local of the caller:
// the byte stores could alias a reference's fields, whose loads would then stay in the loop.
template <class D>
HWY_INLINE void StoreMatrix(D d, const MatrixCoefficients& m, hn::Vec<D> y, hn::Vec<D> u,
                            hn::Vec<D> v, const RgbRow& out, std::int32_t x, std::int32_t count)
{
    const hn::Rebind<std::uint8_t, D> d8;
    const auto mid = hn::Set(d, kChromaMid);
    // Integer lanes: this Highway's MulAdd is for floating point only.
    const auto yy = hn::Add(hn::Mul(hn::Set(d, m.luma), hn::Sub(y, hn::Set(d, m.lumaOffset))),
                            hn::Set(d, 1 << (kMatrixShift - 1)));
    // yy already carries half of 1 << kMatrixShift, so each channel rounds when shifted. An 8-bit
    // chroma sample of 128 widened by << 6 is 8192, exactly kChromaMid, so it adds nothing to any
    // channel.
    const auto cb = hn::Sub(u, mid), cr = hn::Sub(v, mid);
    const auto r = hn::Add(yy, hn::Mul(hn::Set(d, m.vToRed), cr));
    // Green takes both chroma terms away from yy, so uToGreen and vToGreen are positive amounts to
    // be subtracted.
    const auto g = hn::Sub(
        yy, hn::Add(hn::Mul(hn::Set(d, m.uToGreen), cb), hn::Mul(hn::Set(d, m.vToGreen), cr)));
    const auto b = hn::Add(yy, hn::Mul(hn::Set(d, m.uToBlue), cb));
    std::uint8_t* planes[3] = {out.red + x, out.green + x, out.blue + x};
    // A full-vector store writes Lanes(d) bytes, so kRowPadding must be at least the lane count
    // for this scratch to hold one.
    HWY_ALIGN std::uint8_t last[3][kRowPadding];
    // A part vector is stored whole into the scratch, and only `count` bytes are copied out, so
    // nothing past x + count in the planes is written.
    const bool whole = count == static_cast<std::int32_t>(hn::Lanes(d));
    // ShiftRight on signed lanes is arithmetic, so a negative sum stays negative and the
    // saturating DemoteTo turns it into 0, as Byte does. A sum past 255 becomes 255.
    hn::StoreU(hn::DemoteTo(d8, hn::ShiftRight<kMatrixShift>(r)), d8, whole ? planes[0] : last[0]);
    hn::StoreU(hn::DemoteTo(d8, hn::ShiftRight<kMatrixShift>(g)), d8, whole ? planes[1] : last[1]);
    hn::StoreU(hn::DemoteTo(d8, hn::ShiftRight<kMatrixShift>(b)), d8, whole ? planes[2] : last[2]);
    if (!whole) {
        for (int c = 0; c < 3; ++c) {
            std::memcpy(planes[c], last[c], static_cast<std::size_t>(count));
        }
    }
}

// The exported matrix step, reached through MatrixRowFor. It reads y, u and v only within n.
void MatrixRow(const MatrixCoefficients& coefficients, const std::int32_t* HWY_RESTRICT y,
               const std::int32_t* HWY_RESTRICT u, const std::int32_t* HWY_RESTRICT v,
               std::int32_t n, const RgbRow& out)
{
    const D32 d;
    const MatrixCoefficients m = coefficients;
    const auto lanes = static_cast<std::int32_t>(hn::Lanes(d));
    std::int32_t i = 0;
    // Only whole vectors are loaded. The tail of fewer than `lanes` pixels goes to
    // MatrixRowReference at the same offsets, so no load reaches past n.
    for (; i + lanes <= n; i += lanes) {
        StoreMatrix(d, m, hn::LoadU(d, y + i), hn::LoadU(d, u + i), hn::LoadU(d, v + i), out, i,
                    lanes);
    }
    if (i < n) {
        MatrixRowReference(m, y + i, u + i, v + i, n - i,
                           {out.red + i, out.green + i, out.blue + i});
    }
}

// ---- samples onto the 14-bit scale -----------------------------------------------------------

void Widen8(const std::uint8_t* HWY_RESTRICT groups, int stride, int index, std::int32_t n,
            std::int32_t* HWY_RESTRICT out)
{
    const D32 d;
    const DU32 du;
    const auto lanes = static_cast<std::int32_t>(hn::Lanes(d));
    std::int32_t x = 0;
    // Contiguous bytes are widened to 32-bit lanes and moved onto the 14-bit scale: 255 << 6 =
    // 16320.
    if (stride == 1) {
        const hn::Rebind<std::uint8_t, DU32> du8;
        for (; x + lanes <= n; x += lanes) {
            const auto samples = hn::PromoteTo(du, hn::LoadU(du8, groups + x));
            hn::StoreU(hn::BitCast(d, hn::ShiftLeft<6>(samples)), d, out + x);
        }
    } else {
        // Each lane takes its whole group (little-endian) and keeps byte `index` of it.
        const auto low = hn::Set(du, 0xFF);
        // In stride-2 and stride-4 groups, the wanted byte sits at bit 8 * index of the group's
        // word. For example, YUYV Cr has stride 4 and index 3, so a shift of 24 keeps the top byte
        // of Y0 Cb Y1 Cr.
        const int shift = 8 * index;
        const hn::Rebind<std::uint16_t, DU32> du16;
        for (; x + lanes <= n; x += lanes) {
            // Group x starts stride * x bytes in, and one load covers `lanes` whole groups, all
            // inside the n groups the loop bound allows.
            const std::uint8_t* at = groups + std::ptrdiff_t{stride} * x;
            const auto group =
                stride == 2
                    ? hn::PromoteTo(du, hn::LoadU(du16, reinterpret_cast<const std::uint16_t*>(at)))
                    : hn::LoadU(du, reinterpret_cast<const std::uint32_t*>(at));
            const auto samples = hn::And(hn::ShiftRightSame(group, shift), low);
            hn::StoreU(hn::BitCast(d, hn::ShiftLeft<6>(samples)), d, out + x);
        }
    }
    // The tail uses the same arithmetic one group at a time, so the vector and scalar parts agree.
    for (; x < n; ++x) {
        out[x] = std::int32_t{groups[std::ptrdiff_t{stride} * x + index]} << 6;
    }
}

// Little-endian 16-bit words are moved onto the 14-bit scale: depth 10 shifts left by 4 (1023
// becomes 16368), and depth 16 shifts right by 2. The result is true only when every word fits the
// depth.
bool Widen16(const std::uint8_t* HWY_RESTRICT samples, int depth, std::int32_t n,
             std::int32_t* HWY_RESTRICT out)
{
    const D32 d;
    const DU32 du;
    const hn::Rebind<std::uint16_t, DU32> du16;
    const auto lanes = static_cast<std::int32_t>(hn::Lanes(d));
    // The tail builds each word from its low byte and then its high byte, the order the vector
    // loads read on a little-endian target.
    const auto* words = reinterpret_cast<const std::uint16_t*>(samples);
    auto largest = hn::Zero(du);
    std::int32_t x = 0;
    for (; x + lanes <= n; x += lanes) {
        const auto sample = hn::PromoteTo(du, hn::LoadU(du16, words + x));
        largest = hn::Max(largest, sample);
        const auto scaled = depth <= 14 ? hn::ShiftLeftSame(sample, 14 - depth)
                                        : hn::ShiftRightSame(sample, depth - 14);
        hn::StoreU(hn::BitCast(d, scaled), d, out + x);
    }
    // `largest` starts at zero, so a row shorter than one vector leaves the reduction at 0 and
    // only the tail sets `top`.
    unsigned top = hn::GetLane(hn::MaxOfLanes(du, largest));
    for (; x < n; ++x) {
        const unsigned sample = samples[2 * x] | (unsigned{samples[2 * x + 1]} << 8);
        top = std::max(top, sample);
        out[x] = static_cast<std::int32_t>(depth <= 14 ? sample << (14 - depth)
                                                       : sample >> (depth - 14));
    }
    // With depth 10, a word of 1024 makes this false. Such a word scales past the 14-bit range
    // (0xFFFF << 4 = 1048560), which can overflow the 32-bit chroma sums.
    return top < (1U << depth);
}

// ---- the chroma filter ---------------------------------------------------------------------

// Output phase r of chroma samples j.. (a vector of them): the weighted sum, rounded to the
// 14-bit scale and cut at its ceiling. Sums stay within 32 bits for samples within their depth.
template <class D>
HWY_INLINE hn::Vec<D> AcrossPhase(D d, const std::int32_t* HWY_RESTRICT chroma,
                                  const RepeatingTaps& taps, int r, std::int64_t j)
{
    // Half of kTapOne is added before the shift by kTapShift, so the result rounds to nearest.
    auto sum = hn::Set(d, kTapOne / 2);
    // Phase r's taps start taps.offset[r] samples from chroma sample j. Lane i reads from j + i
    // onward.
    const std::int32_t* from = chroma + j + taps.offset[r];
    for (int k = 0; k < taps.count[r]; ++k) {
        const std::int32_t weight = taps.weight[r][k];
        if (weight != 0) {
            sum = hn::Add(sum, hn::Mul(hn::Set(d, weight), hn::LoadU(d, from + k)));
        }
    }
    return hn::Min(hn::ShiftRight<kTapShift>(sum), hn::Set(d, kTapCeiling));
}

// Each chroma position j in [begin, end) yields `period` outputs, written at out[period * j + r].
// With period 2 and 8 lanes, one pass over j..j+7 fills out[2j..2j+15].
void Across(const std::int32_t* HWY_RESTRICT chroma, const RepeatingTaps& taps,
            std::int32_t* HWY_RESTRICT out)
{
    const D32 d;
    const auto lanes = static_cast<std::int64_t>(hn::Lanes(d));
    std::int64_t j = taps.begin;
    for (; j + lanes <= taps.end; j += lanes) {
        // Any period other than 2 is written as four phases.
        if (taps.period == 2) {
            hn::StoreInterleaved2(AcrossPhase(d, chroma, taps, 0, j),
                                  AcrossPhase(d, chroma, taps, 1, j), d, out + 2 * j);
        } else {
            hn::StoreInterleaved4(AcrossPhase(d, chroma, taps, 0, j),
                                  AcrossPhase(d, chroma, taps, 1, j),
                                  AcrossPhase(d, chroma, taps, 2, j),
                                  AcrossPhase(d, chroma, taps, 3, j), d, out + 4 * j);
        }
    }
    // The scalar tail repeats the vector sum in 32 bits, with the same rounding and ceiling, so
    // its pixels match the vector part's.
    for (; j < taps.end; ++j) {
        for (int r = 0; r < taps.period; ++r) {
            std::int32_t sum = kTapOne / 2;
            for (int k = 0; k < taps.count[r]; ++k) {
                sum += taps.weight[r][k] * chroma[j + taps.offset[r] + k];
            }
            out[taps.period * j + r] = std::min(sum >> kTapShift, kTapCeiling);
        }
    }
}

// For lines whose taps do not repeat, output x reads `count` chroma samples from first[x] onward,
// with its own weights weight[k][x] laid out per tap.
void AcrossGathered(const std::int32_t* HWY_RESTRICT chroma, const GatheredTaps& taps,
                    std::int32_t* HWY_RESTRICT out)
{
    const D32 d;
    const auto lanes = static_cast<std::int64_t>(hn::Lanes(d));
    const auto ceiling = hn::Set(d, kTapCeiling);
    std::int64_t x = taps.begin;
    for (; x + lanes <= taps.end; x += lanes) {
        const auto first = hn::LoadU(d, taps.first.data() + x);
        auto sum = hn::Set(d, kTapOne / 2);
        for (int k = 0; k < taps.count; ++k) {
            // Taking chroma + k as the base, with first[] as the lane indices, loads
            // chroma[first[x] + k] for each lane.
            const auto samples = hn::GatherIndex(d, chroma + k, first);
            sum = hn::Add(sum, hn::Mul(hn::LoadU(d, taps.weight[k].data() + x), samples));
        }
        hn::StoreU(hn::Min(hn::ShiftRight<kTapShift>(sum), ceiling), d, out + x);
    }
    for (; x < taps.end; ++x) {
        std::int32_t sum = kTapOne / 2;
        for (int k = 0; k < taps.count; ++k) {
            const auto at = static_cast<std::size_t>(x);
            sum += taps.weight[k][at] * chroma[taps.first[at] + k];
        }
        out[x] = std::min(sum >> kTapShift, kTapCeiling);
    }
}

// Used when chroma is not subsampled across: the samples pass through unfiltered and are only cut
// at kTapCeiling.
void Limit(const std::int32_t* HWY_RESTRICT chroma, std::int32_t n, std::int32_t* HWY_RESTRICT out)
{
    const D32 d;
    const auto lanes = static_cast<std::int32_t>(hn::Lanes(d));
    const auto ceiling = hn::Set(d, kTapCeiling);
    std::int32_t x = 0;
    for (; x + lanes <= n; x += lanes) {
        hn::StoreU(hn::Min(hn::LoadU(d, chroma + x), ceiling), d, out + x);
    }
    for (; x < n; ++x) {
        out[x] = std::min(chroma[x], kTapCeiling);
    }
}

// The filter down the lines at x: 32-bit lanes, wrapping as the reference's sum is taken to.
template <class D> HWY_INLINE hn::Vec<D> Down(D d, const ChromaRows& rows, std::int32_t x)
{
    // Only the nonzero-weight lines chosen by ChromaLines::For are summed. No ceiling is applied
    // here; the byte narrowing in StoreMatrix bounds the result.
    auto sum = hn::Set(d, kTapOne / 2);
    for (int k = 0; k < rows.count; ++k) {
        sum = hn::Add(sum, hn::Mul(hn::Set(d, rows.weight[k]), hn::LoadU(d, rows.row[k] + x)));
    }
    return hn::ShiftRight<kTapShift>(sum);
}

void DownAndMatrix(const MatrixCoefficients& coefficients, const std::int32_t* HWY_RESTRICT y,
                   const ChromaRows& u, const ChromaRows& v, std::int32_t n, const RgbRow& out)
{
    const D32 d;
    const MatrixCoefficients m = coefficients;
    const auto lanes = static_cast<std::int32_t>(hn::Lanes(d));
    // The last part vector is worked out whole: the rows are padded.
    for (std::int32_t x = 0; x < n; x += lanes) {
        // `count` limits only the stores. The loads still read a whole vector.
        StoreMatrix(d, m, hn::LoadU(d, y + x), Down(d, u, x), Down(d, v, x), out, x,
                    std::min(lanes, n - x));
    }
}

// ---- packed RGB ------------------------------------------------------------------------------

void Unpack3(const std::uint8_t* HWY_RESTRICT pixels, std::int32_t n, const RgbRow& out)
{
    // LoadInterleaved3 splits 3 * lanes bytes into bytes 0, 1 and 2 of each pixel. A caller that
    // swaps the red and blue pointers gets BGR order.
    const hn::ScalableTag<std::uint8_t> d8;
    const auto lanes = static_cast<std::int32_t>(hn::Lanes(d8));
    std::int32_t x = 0;
    for (; x + lanes <= n; x += lanes) {
        hn::Vec<decltype(d8)> first, second, third;
        hn::LoadInterleaved3(d8, pixels + std::ptrdiff_t{3} * x, first, second, third);
        hn::StoreU(first, d8, out.red + x);
        hn::StoreU(second, d8, out.green + x);
        hn::StoreU(third, d8, out.blue + x);
    }
    // The tail copies byte for byte, as the vector part does.
    for (; x < n; ++x) {
        out.red[x] = pixels[3 * x];
        out.green[x] = pixels[3 * x + 1];
        out.blue[x] = pixels[3 * x + 2];
    }
}

// Each target builds one static table. The initialiser is positional, so its order must follow
// RowKernels' field order.
const RowKernels* Kernels()
{
    static const RowKernels kernels{Widen8, Widen16,       Across, AcrossGathered,
                                    Limit,  DownAndMatrix, Unpack3};
    return &kernels;
}

} // namespace RawVideo::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace RawVideo {

// HWY_EXPORT makes a per-target table of function pointers, which HWY_DISPATCH_TABLE indexes
// below.
HWY_EXPORT(MatrixRow);
HWY_EXPORT(Kernels);

namespace {

// The slot HWY_DYNAMIC_DISPATCH would take if `target` were the best one supported.
std::size_t SlotOf(std::int64_t target)
{
    // The scalar bit keeps the mask nonzero, as Num0BitsBelowLS1Bit_Nonzero64 requires. The lowest
    // set bit gives the table slot, and a target with no bit falls to the scalar slot.
    const std::int64_t mask = HWY_CHOSEN_TARGET_SHIFT(target) | HWY_CHOSEN_TARGET_MASK_SCALAR;
    return hwy::Num0BitsBelowLS1Bit_Nonzero64(static_cast<std::uint64_t>(mask));
}

} // namespace

MatrixRowKernel MatrixRowFor(std::int64_t target)
{
    return HWY_DISPATCH_TABLE(MatrixRow)[SlotOf(target)];
}

const RowKernels& RowKernelsFor(std::int64_t target)
{
    // Target 0 means the kernels of CompiledTargets().front(). That lookup happens once, when the
    // static is first initialised.
    static const RowKernels* best =
        HWY_DISPATCH_TABLE(Kernels)[SlotOf(Scaler::Fast::CompiledTargets().front())]();
    // Kernels() is called to get that target's static table. Any other target is looked up on
    // every call.
    return target == 0 ? *best : *HWY_DISPATCH_TABLE(Kernels)[SlotOf(target)]();
}

} // namespace RawVideo
#endif
