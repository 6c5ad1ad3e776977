// SPDX-License-Identifier: MIT
// Making a QNM animation from anything FFmpeg reads: decode, convert to 8-bit planar RGB with
// swscale, write the planes.
#pragma once

#include "convert/Options.h"
#include "convert/Progress.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Convert {

// The frames of anything FFmpeg reads that the options select (--start, --duration, --frames,
// --every, --size), decoded one at a time into 8-bit planar RGB: what an import writes, and
// what --compare reads.
class MediaFrames
{
public:
    // Opens `path`. Throws Failure or Interrupted.
    MediaFrames(const std::string& path, const Options& options);
    ~MediaFrames();
    MediaFrames(const MediaFrames&) = delete;
    MediaFrames& operator=(const MediaFrames&) = delete;

    // Decodes the next selected frame; false after the last. Throws Failure or Interrupted.
    bool Next();
    // The frame count the container announces for the selection, 0 when unknown (a guess).
    std::int64_t Expected() const;
    // The frame size, fixed by the first frame: valid once Next() returned true.
    std::int32_t Width() const;
    std::int32_t Height() const;
    // Red, green or blue plane (c = 0, 1, 2) of the current frame, Width() x Height() bytes.
    const std::uint8_t* Plane(int c) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Throws Failure, Interrupted or Failure; the output then does not exist (or is as it was).
void Import(const Options& options, Progress& progress);

} // namespace Convert
