// SPDX-License-Identifier: MIT
// What the converter holds at once, counted against the one memory budget before anything large
// is allocated: a frame's three planes, FFmpeg's frames, and what a decoder or encoder keeps
// for itself. An encoder's share is measured per pixel (docs/performance.md, "Converter
// memory"); x264's grows with its threads and lookahead, which are bounded so that big frames
// fit.
#pragma once

#include "convert/Av.h"
#include "core/MemoryBudget.h"

#include <cstdint>
#include <string>

namespace Convert {

struct ExportFormat;

// x264's frame threads and lookahead (frames).
struct X264Settings
{
    int threads = 1;
    int lookahead = 0;
    bool operator==(const X264Settings&) const = default;
};

// What x264 picks by itself: a thread and a half per core, the medium preset's 40 frames.
X264Settings X264Defaults();

// The settings for frames of width x height in `format`: x264's defaults, or fewer threads and
// frames of lookahead (lookahead first) when what x264 would then hold does not fit the budget
// beside the rest of the export. One thread without lookahead when
// nothing fits (the export is then refused). `frames`: how many the clip has.
X264Settings X264SettingsFor(int width, int height, AVPixelFormat format, std::int64_t frames);

// What x264 holds for itself with `settings` for a clip of `frames` frames: a short clip never
// fills the threads and lookahead (frames are allocated as they come).
MemoryBudget::Bytes X264Bytes(int width, int height, AVPixelFormat format, X264Settings settings,
                              std::int64_t frames);

// What exporting frames of width x height to `row` holds at its peak: the planes, the encoder's
// input frame and what the encoder keeps for a clip of `frames` frames (`fullChroma` as for
// EncodedFrameOf).
MemoryBudget::Bytes ExportBytes(const ExportFormat& row, int width, int height, bool fullChroma,
                                std::int64_t frames);

// What importing holds: the planes of width x height, the scaler's scratch frames, and
// `decodedFrames` frames of srcWidth x srcHeight in `srcFormat` held by the decoder.
MemoryBudget::Bytes ImportBytes(int srcWidth, int srcHeight, AVPixelFormat srcFormat,
                                int decodedFrames, int width, int height);

// Throws Failure naming `file` when three planes of width x height bytes alone exceed the
// memory budget.
void CheckFrameMemory(const std::string& file, std::int32_t width, std::int32_t height);

} // namespace Convert
