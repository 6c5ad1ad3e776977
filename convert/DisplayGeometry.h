// SPDX-License-Identifier: MIT
// The size an import writes frames at: as players show them, with square pixels, or as --size
// asks, a missing side keeping the aspect of the size shown.
#pragma once

#include "convert/Av.h"
#include "convert/Options.h"

#include <cstdint>

namespace Convert {

// The size a frame of `width` x `height` samples of aspect `sar` is shown at, as players show
// it: one side is stretched so the pixels become square, never shrunk, so no sample is lost.
// Stored samples are kept with --stored-pixels.
void DisplaySize(const Options& o, AVRational sar, int& width, int& height);

// The frame size to write: --size, with a missing side following the source's displayed
// aspect; without --size, the displayed size.
void TargetSize(const Options& o, int srcWidth, int srcHeight, AVRational sar, std::int32_t& width,
                std::int32_t& height);

} // namespace Convert
