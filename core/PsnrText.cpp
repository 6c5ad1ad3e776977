// SPDX-License-Identifier: MIT
#include "core/PsnrText.h"

#include <cmath>
#include <cstdio>

namespace FrameDifference {

std::string DbText(double psnr)
{
    if (std::isinf(psnr)) {
        return "inf";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", psnr);
    return text;
}

std::string PsnrText(const Stats& stats)
{
    return "PSNR R " + DbText(Psnr(stats.Mse(0))) + "  G " + DbText(Psnr(stats.Mse(1))) + "  B " +
           DbText(Psnr(stats.Mse(2))) + "  overall " + DbText(Psnr(stats.Mse())) + " dB";
}

std::string SsimFigure(double ssim)
{
    if (std::isnan(ssim)) {
        return "n/a";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", ssim);
    return text;
}

std::string SsimText(const FrameSsim::Ssim& ssim)
{
    return "SSIM R " + SsimFigure(ssim.channel[0]) + "  G " + SsimFigure(ssim.channel[1]) + "  B " +
           SsimFigure(ssim.channel[2]) + "  overall " + SsimFigure(ssim.overall);
}

} // namespace FrameDifference
