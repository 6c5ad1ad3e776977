// SPDX-License-Identifier: MIT
// Making a QNM animation from anything FFmpeg reads: the frames MediaFrames decodes, written as
// the planes of a QNM file that appears only when it is complete.
#pragma once

#include "convert/Options.h"
#include "convert/Progress.h"

#include <cstdint>
#include <string>

namespace Convert {

// What an import wrote past its frames: what the user is warned of.
struct ImportReport
{
    std::int64_t undecodable = 0; // frames of the input that could not be decoded
    std::int64_t missing = 0;     // numbers missing from a numbered pattern (--skip-gaps)
    std::string firstDamaged;     // the file the first undecodable frame was in
    std::int64_t resized = 0;     // images of a sequence scaled to the first one's size
    std::string firstResized;
    std::int32_t width = 0, height = 0; // the frames written
    std::string note;                   // of the input, no failure (a short last frame)
};

// Throws Failure or Interrupted; the output then does not exist (or is as it was).
ImportReport Import(const Options& options, Progress& progress);

} // namespace Convert
