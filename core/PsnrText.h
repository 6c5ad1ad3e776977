// SPDX-License-Identifier: MIT
// The PSNR and SSIM of two frames as people read them, worded once for `qnm-convert --compare` and
// the viewer's info box, so that the two never disagree on a figure's look.
#pragma once

#include "core/FrameDifference.h"
#include "core/FrameSsim.h"

#include <string>

namespace FrameDifference {

// A PSNR in dB to two decimals, "inf" for identical planes.
std::string DbText(double psnr);

// "PSNR R 37.16  G 37.16  B 37.16  overall 37.16 dB": each channel, then the three together.
std::string PsnrText(const Stats& stats);

// An SSIM to four decimals, "n/a" for a frame too small to have one.
std::string SsimFigure(double ssim);

// "SSIM R 0.9868  G 0.9871  B 0.9870  overall 0.9870", as PsnrText.
std::string SsimText(const FrameSsim::Ssim& ssim);

} // namespace FrameDifference
