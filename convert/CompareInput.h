// SPDX-License-Identifier: MIT
// One side of a comparison: a QNM file read in place, or anything FFmpeg reads, decoded as it
// goes. Either way one frame is held at a time.
#pragma once

#include "convert/Options.h"
#include "core/FrameDifference.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Convert {

class CompareInput
{
public:
    // Opens `path` as a QNM file when it is one, through FFmpeg otherwise; o.frames caps the
    // frames read. Throws Failure.
    static std::unique_ptr<CompareInput> Open(const std::string& path, const Options& o);

    virtual ~CompareInput() = default;
    const std::string& Path() const { return path_; }

    // Reads the next frame; false after the last. Throws Failure (a read or decode error, a
    // frame cut short in a truncated file).
    virtual bool Next() = 0;
    // The frame size; 0 x 0 until the first frame when only decoding tells.
    virtual std::int32_t Width() const = 0;
    virtual std::int32_t Height() const = 0;
    // The number of frames, when known before reading them all.
    virtual std::optional<std::int32_t> Count() const = 0;
    // The current frame.
    virtual FrameDifference::Planes Planes() const = 0;

protected:
    explicit CompareInput(std::string path) : path_(std::move(path)) {}

private:
    std::string path_;
};

} // namespace Convert
