// SPDX-License-Identifier: MIT
// Uncompressed video as a frame source: each frame's bytes read with pread into one frame-sized
// buffer and converted to RGB planes (render/YuvToRgb). What the memory holds is one frame,
// whatever the file's length. Y4M and raw files differ only in where frame k starts.
#pragma once

#include "core/FrameSource.h"
#include "render/SampleFormat.h"

#include <mutex>
#include <vector>

namespace Module1 {

class RawVideoSource : public FrameSource
{
public:
    std::int32_t Width() const override { return width_; }
    std::int32_t Height() const override { return height_; }
    bool HasBytes(std::int32_t k) const override;
    bool ReadFrame(std::int32_t k, const PlaneSpans& planes) const override;
    AnimationFile::Version CurrentVersion() const override { return file_.CurrentVersion(); }
    std::optional<Samples> SamplesAt(std::int32_t k, std::int32_t x, std::int32_t y) const override;

    const RawVideo::SampleFormat& Format() const { return format_; }
    const RawVideo::Colour& Colour() const { return colour_; }
    // The matrix and range frames are read with from now on, in place of the file's own (for
    // files that lie about them).
    void SetColour(const RawVideo::Colour& colour);
    // Bytes at the end of the file that make no whole frame: a short last frame, not shown.
    virtual std::int64_t LeftoverBytes() const = 0;
    std::int64_t FrameBytes() const { return frameBytes_; }

protected:
    RawVideoSource(AnimationFile file, const RawVideo::SampleFormat& format,
                   const RawVideo::Colour& colour, std::int32_t width, std::int32_t height);

    // Where frame k's bytes start; nothing when the file does not hold all of them now.
    virtual std::optional<std::int64_t> FrameOffset(std::int32_t k) const = 0;
    // "4:2:0 10-bit, BT.709 limited", "rgb24": the part of FormatName() both kinds share.
    std::string SamplingAndColour(bool namedAsFfmpeg) const;

    AnimationFile file_;

private:
    // Frame k's bytes in buffer_ (under lock_); false when the read failed outright.
    bool Fetch(std::int32_t k, std::int64_t offset) const;

    const RawVideo::SampleFormat& format_;
    RawVideo::Colour colour_;
    std::int32_t width_, height_;
    std::int64_t frameBytes_;
    mutable std::mutex lock_;
    mutable std::vector<std::uint8_t> buffer_;
    mutable std::int32_t bufferFrame_ = -1;
    mutable AnimationFile::Version bufferVersion_;
};

// The viewer's scroll bar holds this many frames; the first ones of a longer file are shown.
std::int32_t ShownFrames(std::int64_t frames);

} // namespace Module1
