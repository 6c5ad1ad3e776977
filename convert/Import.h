// Making a QNM animation from anything FFmpeg reads: decode, convert to 8-bit planar RGB with
// swscale, write the planes.
#pragma once

#include "convert/Options.h"
#include "convert/Progress.h"

namespace Convert {

// Throws Failure, Interrupted or Output::Error; the output then does not exist (or is as it was).
void Import(const Options& options, Progress& progress);

} // namespace Convert
