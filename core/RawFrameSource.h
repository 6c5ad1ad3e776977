// SPDX-License-Identifier: MIT
// Raw video files (.yuv, .rgb, .nv12...) as a frame source: frame k at k x the frame's bytes, the
// geometry from the file's name (core/RawGeometry) or given outright.
#pragma once

#include "core/RawGeometry.h"
#include "core/RawVideoSource.h"

namespace Module1 {

class RawFrameSource final : public RawVideoSource
{
public:
    // Opens the file with this geometry (its frame count is the file's own, counted now).
    static std::unique_ptr<RawFrameSource> Open(const std::string& path,
                                                const RawGeometry::Geometry& geometry,
                                                const RawVideo::Colour& colour = {});
    // Opens the file when its name settles the geometry; otherwise says why not ("cannot tell
    // the frame size of this raw video: the name says ...").
    static OpenedSource OpenByName(const std::string& path);
    // Opens the file with the geometry `raw` settles: given, remembered, named, or answered.
    static OpenedSource OpenSettled(const std::string& path, const RawSettling& raw);

    // "raw yuv420p10le, BT.601 limited"
    std::string FormatName() const override { return "raw " + SamplingAndColour(true); }
    std::int32_t FrameCount() const override { return frames_; }
    std::int32_t CompleteFrames() const override;
    const RawGeometry::Geometry& Geometry() const { return geometry_; }
    // Whether the rate is the user's (given or answered), not a guess from the name.
    bool RateChosen() const { return rateChosen_; }
    std::int64_t LeftoverBytes() const override;

private:
    RawFrameSource(AnimationFile file, const RawGeometry::Geometry& geometry,
                   const RawVideo::Colour& colour);
    std::optional<std::int64_t> FrameOffset(std::int32_t k) const override;

    RawGeometry::Geometry geometry_;
    std::int32_t frames_;
    bool rateChosen_ = false;
};

// Whether the name's extension marks a raw video file.
bool HasRawExtension(const std::string& path);

} // namespace Module1
