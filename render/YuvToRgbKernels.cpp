// SPDX-License-Identifier: MIT
// The matrix of the YUV to RGB conversion, written once on Highway and compiled for every
// instruction set the scaler's kernels are: 32-bit integer lanes, an arithmetic shift and a
// saturating narrowing to bytes, so every target gives the plain reference's pixels.
#include "render/ScalerKernels.h"
#include "render/YuvToRgb.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "render/YuvToRgbKernels.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace RawVideo::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

void MatrixRow(const MatrixCoefficients& m, const std::int32_t* HWY_RESTRICT y,
               const std::int32_t* HWY_RESTRICT u, const std::int32_t* HWY_RESTRICT v,
               std::int32_t n, const RgbRow& out)
{
    const hn::ScalableTag<std::int32_t> d;
    const hn::Rebind<std::uint8_t, decltype(d)> d8;
    const auto lanes = static_cast<std::int32_t>(hn::Lanes(d));
    const auto offset = hn::Set(d, m.lumaOffset), mid = hn::Set(d, kChromaMid);
    const auto half = hn::Set(d, 1 << (kMatrixShift - 1));
    const auto luma = hn::Set(d, m.luma), vr = hn::Set(d, m.vToRed), ug = hn::Set(d, m.uToGreen);
    const auto vg = hn::Set(d, m.vToGreen), ub = hn::Set(d, m.uToBlue);
    std::int32_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        // Integer lanes: this Highway's MulAdd is for floating point only.
        const auto yy = hn::Add(hn::Mul(luma, hn::Sub(hn::LoadU(d, y + i), offset)), half);
        const auto cb = hn::Sub(hn::LoadU(d, u + i), mid);
        const auto cr = hn::Sub(hn::LoadU(d, v + i), mid);
        const auto r = hn::Add(yy, hn::Mul(vr, cr));
        const auto g = hn::Sub(yy, hn::Add(hn::Mul(ug, cb), hn::Mul(vg, cr)));
        const auto b = hn::Add(yy, hn::Mul(ub, cb));
        hn::StoreU(hn::DemoteTo(d8, hn::ShiftRight<kMatrixShift>(r)), d8, out.red + i);
        hn::StoreU(hn::DemoteTo(d8, hn::ShiftRight<kMatrixShift>(g)), d8, out.green + i);
        hn::StoreU(hn::DemoteTo(d8, hn::ShiftRight<kMatrixShift>(b)), d8, out.blue + i);
    }
    if (i < n) {
        MatrixRowReference(m, y + i, u + i, v + i, n - i,
                           {out.red + i, out.green + i, out.blue + i});
    }
}

} // namespace RawVideo::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace RawVideo {

HWY_EXPORT(MatrixRow);

MatrixRowKernel MatrixRowFor(std::int64_t target)
{
    // The slot HWY_DYNAMIC_DISPATCH would take if `target` were the best one supported.
    const std::int64_t mask = HWY_CHOSEN_TARGET_SHIFT(target) | HWY_CHOSEN_TARGET_MASK_SCALAR;
    return HWY_DISPATCH_TABLE(
        MatrixRow)[hwy::Num0BitsBelowLS1Bit_Nonzero64(static_cast<std::uint64_t>(mask))];
}

MatrixRowKernel BestMatrixRow()
{
    static const MatrixRowKernel best = MatrixRowFor(Scaler::Fast::CompiledTargets().front());
    return best;
}

} // namespace RawVideo
#endif
