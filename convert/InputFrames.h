// SPDX-License-Identifier: MIT
// The frames of an input that is not a QNM file, as making a QNM file and --compare read them:
// one at a time, selected by the options, as 8-bit planar RGB. FFmpeg decodes most inputs; Y4M
// and raw video files are read by the viewer's own sources, so both programs give the same
// pixels.
#pragma once

#include "convert/Options.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Convert {

class InputFrames
{
public:
    // What a frame that cannot be read or decoded does: fails, or is skipped and counted.
    enum class Damage { Fail, Skip };

    virtual ~InputFrames() = default;

    // Reads the next selected frame; false after the last. Throws Failure or Interrupted.
    virtual bool Next() = 0;
    // The frame count expected for the selection, 0 when unknown (a guess).
    virtual std::int64_t Expected() const = 0;
    // Expected(), when the input knows it for certain before its frames are read.
    virtual std::optional<std::int32_t> KnownCount() const { return std::nullopt; }
    // The frame size, fixed by the first frame: valid once Next() returned true.
    virtual std::int32_t Width() const = 0;
    virtual std::int32_t Height() const = 0;
    // Red, green or blue plane (c = 0, 1, 2) of the current frame, Width() x Height() bytes.
    virtual const std::uint8_t* Plane(int c) const = 0;
    // Frames of the selection that could not be read or decoded and were skipped
    // (Damage::Skip), and the file of the first of them (empty when there was none).
    virtual std::int64_t Undecodable() const = 0;
    virtual const std::string& FirstDamaged() const = 0;
    // Numbers missing from a numbered pattern, skipped with --skip-gaps.
    virtual std::int64_t MissingNumbers() const { return 0; }
    // Images of a sequence whose size differed from the first one's, scaled to it; the file of
    // the first of them.
    virtual std::int64_t Resized() const { return 0; }
    virtual const std::string& FirstResized() const;
    // What the user should know of the input that is no failure ("the last 100 bytes are not a
    // whole frame"); empty when nothing.
    virtual std::string Note() const { return {}; }
};

// The frames of `path` (anything but a QNM file). Throws Failure, UsageError (a raw file whose
// geometry is not settled) or Interrupted.
std::unique_ptr<InputFrames> OpenFrames(const std::string& path, const Options& o,
                                        InputFrames::Damage damage);

// Throws UsageError when the options give a raw input's geometry and none of `inputs` is a raw
// video file.
void CheckInputGeometryUse(const Options& o, std::initializer_list<std::string> inputs);

} // namespace Convert
