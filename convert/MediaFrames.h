// SPDX-License-Identifier: MIT
// The decoder every reader of a non-QNM input shares (making a QNM file, --compare, --info):
// opened, frames selected, decoded and converted to 8-bit planar RGB with swscale, one at a time.
#pragma once

#include "convert/InputFrames.h"
#include "convert/Options.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Convert {

// What --info says of an input that is not a QNM file.
struct MediaFacts
{
    std::string container, codec, pixelFormat;
    int width = 0, height = 0;  // the stored samples
    std::string sizeUnknown;    // why the size is not known (0 x 0), when it is not
    int sarNum = 1, sarDen = 1; // the pixel aspect (1:1 when not given)
    int shownWidth = 0, shownHeight = 0;
    int rateNum = 0, rateDen = 1;   // 0 when the container gives none
    bool sequence = false;          // a list of files: the rate is assumed
    std::int64_t frames = 0;        // as the container announces them; 0 when unknown
    bool framesExact = false;       // announced, not estimated from the duration
    bool alpha = false;             // its pixels have an opacity
    std::vector<std::string> files; // a folder, glob or pattern read file by file
    std::int64_t missing = 0;
};

// The frames of anything FFmpeg reads that the options select (--start, --duration, --frames,
// --every, --size), decoded one at a time into 8-bit planar RGB: what an import writes, and
// what --compare reads.
// The refusal of an input longer than a QNM file holds: `frames` is the count expected (an
// estimate), or, when not `estimate`, the input was found longer while read.
std::string TooManyFrames(std::int64_t frames, bool estimate);

class MediaFrames final : public InputFrames
{
public:
    using Damage = InputFrames::Damage;

    // Opens `path`: a file FFmpeg reads, a numbered pattern, a folder of images or a glob.
    // Throws Failure or Interrupted.
    MediaFrames(const std::string& path, const Options& options, Damage damage = Damage::Fail);
    ~MediaFrames() override;
    MediaFrames(const MediaFrames&) = delete;
    MediaFrames& operator=(const MediaFrames&) = delete;

    // Decodes the next selected frame; false after the last. Throws Failure or Interrupted.
    bool Next() override;
    // The frame count the container announces for the selection, 0 when unknown (a guess).
    std::int64_t Expected() const override;
    // The frame size, fixed by the first frame: valid once Next() returned true.
    std::int32_t Width() const override;
    std::int32_t Height() const override;
    // What the input is, as opened (the first file of a list). May decode its first frame, when
    // the container does not give its size: for --info, not before Next().
    MediaFacts Facts();
    // Frames of the input that could not be decoded and were skipped (Damage::Skip).
    std::int64_t Undecodable() const override;
    // The file of the first of them: the input, or the file of a sequence it was in; empty when
    // there was none.
    const std::string& FirstDamaged() const override;
    // Numbers missing from a numbered pattern, skipped with --skip-gaps.
    std::int64_t MissingNumbers() const override;
    // Images of a sequence whose size differed from the first one's, and were scaled to it; the
    // file of the first of them.
    std::int64_t Resized() const override;
    const std::string& FirstResized() const override;
    // Red, green or blue plane (c = 0, 1, 2) of the current frame, Width() x Height() bytes.
    const std::uint8_t* Plane(int c) const override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace Convert
