// SPDX-License-Identifier: MIT
// The frames of a Y4M or raw video file, read by the viewer's own source: frame k of a QNM file
// made from it is byte for byte what the viewer shows as frame k. The options select frames by
// their number at the file's rate, and --size scales them as it does decoded ones.
#pragma once

#include "convert/InputFrames.h"
#include "convert/PlaneScaler.h"
#include "convert/RawVideoInput.h"

#include <optional>
#include <vector>

namespace Convert {

class RawVideoFrames final : public InputFrames
{
public:
    // Throws as OpenRawVideo, and Failure when the frames are too large for the memory budget
    // or more than a QNM file holds.
    RawVideoFrames(const std::string& path, const Options& o, Damage damage);

    bool Next() override;
    std::int64_t Expected() const override { return count_; }
    std::optional<std::int32_t> KnownCount() const override
    {
        return static_cast<std::int32_t>(count_);
    }
    std::int32_t Width() const override { return width_; }
    std::int32_t Height() const override { return height_; }
    const std::uint8_t* Plane(int c) const override;
    std::int64_t Undecodable() const override { return lost_; }
    const std::string& FirstDamaged() const override { return firstDamaged_; }
    std::string Note() const override { return ShortFrameNote(input_); }

private:
    // Frame k of the file into the planes; false when the file no longer holds it.
    bool Read(std::int64_t k);
    void Scale();
    void Lost(std::int64_t k);

    std::string path_;
    Damage damage_;
    RawVideoInput input_;
    std::int64_t first_ = 0, every_ = 1, count_ = 0, next_ = 0;
    std::int32_t width_ = 0, height_ = 0;
    std::int64_t lost_ = 0;
    std::string firstDamaged_;
    std::vector<std::uint8_t> planes_; // red, green, blue at the source's size
    // With --size or non-square pixels: the frame scaled, from a frame with FFmpeg's padding.
    std::optional<FrameToPlanes> scaler_;
    FramePtr gbrp_;
    std::vector<std::uint8_t> scaled_;
};

} // namespace Convert
