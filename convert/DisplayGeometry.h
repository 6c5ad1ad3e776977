// SPDX-License-Identifier: MIT
// The size an import writes frames at: as players show them, with square pixels, or as --size
// asks, a missing side keeping the aspect of the size shown.
#pragma once

#include "convert/Av.h"
#include "convert/Options.h"

#include <cstdint>
#include <string>

namespace Convert {

// The size a frame of `width` x `height` samples of aspect `sar` is shown at, as players show
// it: one side is stretched so the pixels become square, never shrunk, so no sample is lost.
// Stored samples are kept with --stored-pixels.
void DisplaySize(const Options& o, AVRational sar, int& width, int& height);

// The frame size to write: --size, with a missing side following the source's displayed
// aspect; without --size, the displayed size.
void TargetSize(const Options& o, int srcWidth, int srcHeight, AVRational sar, std::int32_t& width,
                std::int32_t& height);

// "--size 20000x20000: " when --size is given, to begin a refusal of the size it asks for; empty
// without --size.
std::string SizeAsked(const Options& o);

// Throws Failure (named `path`) when FFmpeg cannot allocate frames of `width` x `height`, the
// size to write.
void RequireFrameSize(const std::string& path, const Options& o, int width, int height);

} // namespace Convert
