// SPDX-License-Identifier: MIT
#include "core/PsnrText.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace FrameDifference {

namespace {

// "NAME R r  G g  B b  overall o": the one layout both figures share.
std::string ChannelLine(const char* name, const std::array<std::string, 4>& figures)
{
    // The figures go in the order red, green, blue, overall, with two spaces between the groups.
    return std::string(name) + " R " + figures[0] + "  G " + figures[1] + "  B " + figures[2] +
           "  overall " + figures[3];
}

} // namespace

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
    // Mse with an index is one channel's error and Mse() is the three together; the unit is added
    // once after the whole line, not to each figure.
    return ChannelLine("PSNR", {DbText(Psnr(stats.Mse(0))), DbText(Psnr(stats.Mse(1))),
                                DbText(Psnr(stats.Mse(2))), DbText(Psnr(stats.Mse()))}) +
           " dB";
}

std::string SsimFigure(double ssim)
{
    // NaN stands for no SSIM; any other value is rounded, so 0.98684 shows as 0.9868.
    if (std::isnan(ssim)) {
        return "n/a";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", ssim);
    return text;
}

std::string SsimText(const FrameSsim::Ssim& ssim)
{
    // No unit follows the line, unlike the PSNR text.
    return ChannelLine("SSIM", {SsimFigure(ssim.channel[0]), SsimFigure(ssim.channel[1]),
                                SsimFigure(ssim.channel[2]), SsimFigure(ssim.overall)});
}

} // namespace FrameDifference
