// SPDX-License-Identifier: MIT
#include "core/FrameMetrics.h"

#include <algorithm>
#include <cmath>

namespace FrameMetrics {

Metrics Measure(const FrameDifference::Planes& a, const FrameDifference::Planes& b,
                std::int32_t width, std::int32_t height)
{
    // A negative width or height counts as 0 pixels. The difference figures then stay at zero,
    // which reads as identical.
    const std::size_t pixels = static_cast<std::size_t>(std::max(width, 0)) *
                               static_cast<std::size_t>(std::max(height, 0));
    return {FrameDifference::Measure(a, b, pixels), FrameSsim::Measure(a, b, width, height)};
}

void Summary::Add(std::int32_t frame, const Metrics& m)
{
    ++compared_;
    identical_ += m.difference.Identical() ? 1 : 0;
    for (int c = 0; c < 3; ++c) {
        mseSum_[c] += m.difference.Mse(c);
    }
    // The first frame added always becomes the worst, even an identical one whose PSNR is
    // +infinity. The strict < keeps the earliest of equal PSNRs.
    if (worstFrame_ < 0 || m.Psnr() < minPsnr_) {
        minPsnr_ = m.Psnr();
        worstFrame_ = frame;
    }
    // Only frames with a measured SSIM enter its sums. minSsim_ starts as NaN, so the first such
    // frame sets it.
    if (m.ssim.Measured()) {
        ++measuredSsim_;
        for (int c = 0; c < 3; ++c) {
            ssimSum_[c] += m.ssim.channel[c];
        }
        minSsim_ = std::isnan(minSsim_) ? m.ssim.overall : std::fmin(minSsim_, m.ssim.overall);
    }
}

double Summary::MeanPsnr(int c) const
{
    // The frames' MSEs are averaged first and the mean is then turned into PSNR; PSNRs are not
    // averaged. With no frames compared, the result is +infinity.
    return compared_ == 0 ? FrameDifference::Psnr(0)
                          : FrameDifference::Psnr(mseSum_[c] / compared_);
}

double Summary::MeanPsnr() const
{
    return compared_ == 0
               ? FrameDifference::Psnr(0)
               : FrameDifference::Psnr((mseSum_[0] + mseSum_[1] + mseSum_[2]) / 3 / compared_);
}

double Summary::MeanSsim(int c) const
{
    return measuredSsim_ == 0 ? std::nan("") : ssimSum_[c] / measuredSsim_;
}

double Summary::MeanSsim() const
{
    // When no frame had SSIM, each channel is NaN, and so is this mean.
    return (MeanSsim(0) + MeanSsim(1) + MeanSsim(2)) / 3;
}

} // namespace FrameMetrics
