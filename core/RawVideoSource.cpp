// SPDX-License-Identifier: MIT
#include "core/RawVideoSource.h"

#include "core/QnmFormat.h"
#include "render/YuvToRgb.h"

#include <algorithm>
#include <new>

namespace Module1 {

std::int32_t ShownFrames(std::int64_t frames)
{
    // Negative counts become 0 and counts above QnmFormat::kMaxFrameCount are cut to it before the
    // narrowing cast.
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(frames, 0, QnmFormat::kMaxFrameCount));
}

RawVideoSource::RawVideoSource(AnimationFile file, const RawVideo::SampleFormat& format,
                               const RawVideo::Colour& colour, std::int32_t width,
                               std::int32_t height)
    : file_(std::move(file)), format_(format), colour_(colour), width_(width), height_(height),
      frameBytes_(format.FrameBytes(width, height).value_or(0))
{
}

void RawVideoSource::SetColour(const RawVideo::Colour& colour)
{
    // colour_ is taken under lock_ because ReadFrame converts with it under the same lock.
    const std::lock_guard guard(lock_);
    colour_ = colour;
}

bool RawVideoSource::HasBytes(std::int32_t k) const
{
    return FrameOffset(k).has_value();
}

bool RawVideoSource::Fetch(std::int32_t k, std::int64_t offset) const
{
    const AnimationFile::Version version = file_.CurrentVersion();
    // The buffer is reused only for the same frame of a settled, unchanged file version; while the
    // version is unsettled every call rereads, so bytes that may since have changed are not
    // served.
    if (k == bufferFrame_ && version.settled && version == bufferVersion_) {
        return true;
    }
    // Marking the buffer empty first means a failed resize or read leaves no frame recorded as
    // held.
    bufferFrame_ = -1;
    try {
        buffer_.resize(static_cast<std::size_t>(frameBytes_));
    } catch (const std::bad_alloc&) {
        buffer_.clear();
        return false;
    }
    // Only a negative result from ReadAt counts as failure here.
    if (file_.ReadAt(offset, buffer_) < 0) {
        return false;
    }
    bufferFrame_ = k;
    bufferVersion_ = version;
    return true;
}

bool RawVideoSource::ReadFrame(std::int32_t k, const PlaneSpans& planes) const
{
    const auto offset = FrameOffset(k);
    if (!offset) {
        // A frame the file does not hold in full (past the end, or a short last one) is black.
        for (const auto& plane : planes) {
            std::fill(plane.begin(), plane.end(), std::uint8_t{0});
        }
        return true;
    }
    // The lock is held through both Fetch and the conversion, so buffer_ and colour_ belong to one
    // frame for the whole read.
    const std::lock_guard guard(lock_);
    if (!Fetch(k, *offset)) {
        return false;
    }
    try {
        RawVideo::ToRgb(format_, colour_, width_, height_, buffer_,
                        {planes[0], planes[1], planes[2]});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

std::optional<FrameSource::Samples> RawVideoSource::SamplesAt(std::int32_t k, std::int32_t x,
                                                              std::int32_t y) const
{
    const auto offset = FrameOffset(k);
    if (!offset || x < 0 || y < 0 || x >= width_ || y >= height_) {
        return std::nullopt;
    }
    const std::lock_guard guard(lock_);
    if (!Fetch(k, *offset)) {
        return std::nullopt;
    }
    const RawVideo::Samples s = RawVideo::SamplesAt(format_, width_, height_, buffer_, x, y);
    // Names default to Y, Cb and Cr; RGB formats rename them, and a format without chroma names
    // only the first, leaving nullptr for the others.
    Samples samples{{"Y", "Cb", "Cr"}, {s.first, s.second, s.third}, format_.bitDepth};
    if (format_.IsRgb()) {
        samples.names = {"R", "G", "B"};
    } else if (!format_.hasChroma) {
        samples.names = {"Y", nullptr, nullptr};
    }
    return samples;
}

std::string RawVideoSource::SamplingAndColour(bool namedAsFfmpeg) const
{
    // namedAsFfmpeg chooses the FFmpeg name ("rgb24") over the sampling name ("4:2:0 10-bit").
    std::string text = namedAsFfmpeg ? std::string(format_.name) : RawVideo::SamplingName(format_);
    if (format_.IsRgb() || !format_.hasChroma) {
        return text; // gray has no matrix, and is shown as full range
    }
    return text + ", " + std::string(RawVideo::MatrixName(colour_.matrix)) + " " +
           std::string(RawVideo::RangeName(colour_.range));
}

} // namespace Module1
