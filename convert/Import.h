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
    // What a frame that cannot be decoded does: fails, or is skipped and counted.
    enum class Damage { Fail, Skip };

    // Opens `path`: a file FFmpeg reads, a numbered pattern, a folder of images or a glob.
    // Throws Failure or Interrupted.
    MediaFrames(const std::string& path, const Options& options, Damage damage = Damage::Fail);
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
    // Frames of the input that could not be decoded and were skipped (Damage::Skip).
    std::int64_t Undecodable() const;
    // Numbers missing from a numbered pattern, skipped with --skip-gaps.
    std::int64_t MissingNumbers() const;
    // Red, green or blue plane (c = 0, 1, 2) of the current frame, Width() x Height() bytes.
    const std::uint8_t* Plane(int c) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// What an import wrote past its frames: what the user is warned of.
struct ImportReport
{
    std::int64_t undecodable = 0; // frames of the input that could not be decoded
    std::int64_t missing = 0;     // numbers missing from a numbered pattern (--skip-gaps)
};

// Throws Failure or Interrupted; the output then does not exist (or is as it was).
ImportReport Import(const Options& options, Progress& progress);

} // namespace Convert
