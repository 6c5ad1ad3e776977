// SPDX-License-Identifier: MIT
// Y4M files as a frame source: the header parsed once, frames found through the frame table.
#pragma once

#include "core/RawVideoSource.h"
#include "core/Y4mFrames.h"

namespace Module1 {

class Y4mFrameSource final : public RawVideoSource
{
public:
    // Throws Failure when the file cannot be opened or read; a header that cannot be used is a
    // rejection ("damaged Y4M file: unknown colour space C420p11").
    static OpenedSource Open(const std::string& path);

    // "Y4M 4:2:0 10-bit, BT.601 limited"
    std::string FormatName() const override { return "Y4M " + SamplingAndColour(false); }
    std::int32_t FrameCount() const override { return frames_; }
    std::int32_t CompleteFrames() const override;
    const Y4m::Header& Header() const { return header_; }
    // Bytes after the last frame held in full when the file was opened: a short last frame.
    std::int64_t BytesAfterFrames() const;
    std::int64_t LeftoverBytes() const override;

private:
    Y4mFrameSource(AnimationFile file, const Y4m::Header& header, Y4m::FrameTable table);
    std::optional<std::int64_t> FrameOffset(std::int32_t k) const override;

    Y4m::Header header_;
    Y4m::FrameTable table_;
    std::int32_t frames_;
};

} // namespace Module1
