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

} // namespace FrameDifference
