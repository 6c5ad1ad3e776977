// SPDX-License-Identifier: MIT
// What an input name stands for when it is more than one file: a folder of images, a quoted
// glob such as 'shots/*.png', or a numbered pattern such as render.%04d.png with numbers missing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Convert {

struct InputFiles
{
    // The image files to read one after another, in order; empty when the name is opened by
    // FFmpeg as it is (a video, a single image, a numbered pattern without gaps).
    std::vector<std::string> files;
    // Numbers missing from a numbered pattern, skipped as asked.
    std::int64_t missing = 0;
};

// Resolves `path`. A numbered pattern with a gap is refused with a message naming the first
// missing file, unless `skipGaps`. Throws Failure.
InputFiles ResolveInput(const std::string& path, bool skipGaps);

// Natural name order: runs of digits compare by their value ("frame2" before "frame10").
bool NaturalLess(const std::string& a, const std::string& b);

// The frame rate of a sequence of images, which holds none: FFmpeg's for image sequences.
constexpr int kSequenceRate = 25;

} // namespace Convert
