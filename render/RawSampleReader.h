// SPDX-License-Identifier: MIT
// Where each sample of a raw frame lies in its bytes, for every layout SampleFormat names: read
// one at a time (the plain conversion, the samples under the pointer) or found row by row.
#pragma once

#include "render/SampleFormat.h"

#include <cstdint>
#include <span>

namespace RawVideo {

class SampleReader
{
public:
    SampleReader(const SampleFormat& format, std::int64_t width, std::int64_t height,
                 std::span<const std::uint8_t> frame)
        : format_(format), width_(width), height_(height), frame_(frame),
          chromaWidth_(format.ChromaWidth(width)), chromaHeight_(format.ChromaHeight(height))
    {
    }

    // Plane 0 is Y (or G, B, R for gbrp: 0, 1, 2 in file order), 1 Cb, 2 Cr; chroma coordinates
    // for 1 and 2.
    unsigned At(int plane, std::int64_t x, std::int64_t y) const
    {
        switch (format_.layout) {
        case Layout::Planar:
        case Layout::Gbrp:
            return Sample(PlaneStart(plane) + (y * PlaneWidth(plane) + x));
        case Layout::Nv12:
        case Layout::Nv21:
            if (plane == 0) {
                return frame_[static_cast<std::size_t>(y * width_ + x)];
            }
            return frame_[static_cast<std::size_t>(
                width_ * height_ + y * 2 * chromaWidth_ + 2 * x +
                ((plane == 1) == (format_.layout == Layout::Nv12) ? 0 : 1))];
        case Layout::Yuyv:
        case Layout::Uyvy:
            return Packed(plane, x, y);
        case Layout::Rgb24:
        case Layout::Bgr24:
            return frame_[static_cast<std::size_t>((y * width_ + x) * 3 + plane)];
        }
        return 0;
    }

    // Where row y of a plane starts in the frame's bytes: the row's first sample for planar
    // layouts, its first pair of chroma samples for semi-planar ones, its first group of four
    // bytes for packed 4:2:2, its first pixel for packed RGB.
    std::int64_t RowStart(int plane, std::int64_t y) const
    {
        switch (format_.layout) {
        case Layout::Planar:
        case Layout::Gbrp:
            return (PlaneStart(plane) + y * PlaneWidth(plane)) * format_.BytesPerSample();
        case Layout::Nv12:
        case Layout::Nv21:
            return plane == 0 ? y * width_ : width_ * height_ + y * 2 * chromaWidth_;
        case Layout::Yuyv:
        case Layout::Uyvy:
            return y * chromaWidth_ * 4;
        case Layout::Rgb24:
        case Layout::Bgr24:
            return y * width_ * 3;
        }
        return 0;
    }

private:
    std::int64_t PlaneWidth(int plane) const
    {
        return plane == 0 || !format_.hasChroma || format_.IsRgb() ? width_ : chromaWidth_;
    }
    std::int64_t PlaneStart(int plane) const
    {
        if (format_.IsRgb()) {
            return plane * width_ * height_;
        }
        return plane == 0 ? 0 : width_ * height_ + (plane - 1) * chromaWidth_ * chromaHeight_;
    }
    unsigned Sample(std::int64_t index) const
    {
        const auto at = static_cast<std::size_t>(index * format_.BytesPerSample());
        return format_.BytesPerSample() == 1 ? frame_[at] : frame_[at] | (frame_[at + 1] << 8);
    }
    // YUYV: Y0 Cb Y1 Cr; UYVY: Cb Y0 Cr Y1. x is a luma column for Y, a chroma one otherwise.
    unsigned Packed(int plane, std::int64_t x, std::int64_t y) const
    {
        const std::int64_t row = y * chromaWidth_ * 4;
        const bool yuyv = format_.layout == Layout::Yuyv;
        std::int64_t at = 0;
        if (plane == 0) {
            at = (x / 2) * 4 + (yuyv ? 0 : 1) + (x % 2) * 2;
        } else {
            at = x * 4 + (yuyv ? 1 : 0) + (plane == 2 ? 2 : 0);
        }
        return frame_[static_cast<std::size_t>(row + at)];
    }

    const SampleFormat& format_;
    std::int64_t width_, height_;
    std::span<const std::uint8_t> frame_;
    std::int64_t chromaWidth_, chromaHeight_;
};

} // namespace RawVideo
