// SPDX-License-Identifier: MIT
// The PSNR of two frames as people read it, worded once for `qnm-convert --compare` and the
// viewer's info box, so that the two never disagree on a figure's look.
#pragma once

#include "core/FrameDifference.h"

#include <string>

namespace FrameDifference {

// A PSNR in dB to two decimals, "inf" for identical planes.
std::string DbText(double psnr);

// "PSNR R 37.16  G 37.16  B 37.16  overall 37.16 dB": each channel, then the three together.
std::string PsnrText(const Stats& stats);

} // namespace FrameDifference
