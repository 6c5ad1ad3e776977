// SPDX-License-Identifier: MIT
#include "convert/RawVideoFrames.h"

#include "convert/DisplayGeometry.h"
#include "convert/FrameSelection.h"
#include "convert/Interrupt.h"
#include "convert/MediaFrames.h"
#include "core/Failure.h"
#include "core/MemoryBudget.h"
#include "core/QnmFormat.h"

#include <algorithm>
#include <cstring>

namespace Convert {
namespace {

// Supplies the converter's frames from a Y4M or raw video source: the constructor opens it, turns
// the options into a first frame index and a count, refuses a count above the QNM limit or buffers
// over the memory budget, then sizes the planes and, for a new size, a padded GBRP frame and a
// scaler. Next reads frame first + n * every for each n, and scales it when a scaler exists. A
// frame the file does not fully hold either throws or is counted as lost, by the Damage mode, and
// Next moves on to the following one. Plane returns the scaled planes when there is a scaler, else
// the planes as read.
MemoryBudget::Bytes Pixels(std::int64_t width, std::int64_t height)
{
    return MemoryBudget::Mul(static_cast<MemoryBudget::Bytes>(width),
                             static_cast<MemoryBudget::Bytes>(height));
}

// The file's frame, its planes, and when scaled a padded copy of them and the planes scaled
// (the scaler's own scratch frame counted as the same again).
MemoryBudget::Bytes HeldBytes(const Module1::RawVideoSource& source, std::int32_t width,
                              std::int32_t height)
{
    using MemoryBudget::Add;
    using MemoryBudget::Mul;
    const MemoryBudget::Bytes own = Mul(3, Pixels(source.Width(), source.Height()));
    const MemoryBudget::Bytes held =
        Add(static_cast<MemoryBudget::Bytes>(source.FrameBytes()), own);
    if (width == source.Width() && height == source.Height()) {
        return held;
    }
    return Add(Add(held, own), Mul(6, Pixels(width, height)));
}

} // namespace

RawVideoFrames::RawVideoFrames(const std::string& path, const Options& o, Damage damage)
    : path_(path), damage_(damage), input_(OpenRawVideo(path, o)), every_(o.every)
{
    const Module1::RawVideoSource& source = *input_.source;
    first_ = FramesBefore(o.startUs, input_.rate);
    count_ = ExpectedFrames(static_cast<double>(input_.frames), input_.rate, o);
    if (count_ > QnmFormat::kMaxFrameCount) {
        throw Failure(path, TooManyFrames(count_, true));
    }
    TargetSize(o, source.Width(), source.Height(), AVRational{input_.sarNum, input_.sarDen}, width_,
               height_);
    MemoryBudget::Require(path, source.Width(), source.Height(),
                          HeldBytes(source, width_, height_));
    const auto plane = static_cast<std::size_t>(source.Width()) * source.Height();
    planes_.resize(3 * plane);
    if (width_ != source.Width() || height_ != source.Height()) {
        scaler_.emplace(width_, height_);
        gbrp_ = NewFrame();
        gbrp_->format = AV_PIX_FMT_GBRP;
        gbrp_->width = source.Width();
        gbrp_->height = source.Height();
        gbrp_->color_range = AVCOL_RANGE_JPEG;
        AllocateBuffers(gbrp_.get());
        scaled_.resize(3 * static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    }
}

bool RawVideoFrames::Next()
{
    while (next_ < count_) {
        Interrupt::Check();
        const std::int64_t k = first_ + next_++ * every_;
        if (Read(k)) {
            if (scaler_) {
                Scale();
            }
            return true;
        }
        Lost(k);
    }
    return false;
}

bool RawVideoFrames::Read(std::int64_t k)
{
    const Module1::RawVideoSource& source = *input_.source;
    if (k >= source.FrameCount()) {
        throw Failure(path_, "frame " + std::to_string(k) + " lies past the first " +
                                 std::to_string(source.FrameCount()) +
                                 ", as far as a raw video file is read; cut it with --start");
    }
    const auto frame = static_cast<std::int32_t>(k);
    const auto plane = planes_.size() / 3;
    const Module1::PlaneSpans planes{std::span(planes_).subspan(0, plane),
                                     std::span(planes_).subspan(plane, plane),
                                     std::span(planes_).subspan(2 * plane, plane)};
    // A frame the file no longer holds would be read as black: checked before and after, as
    // the file may be cut while it is read.
    return source.HasBytes(frame) && source.ReadFrame(frame, planes) && source.HasBytes(frame);
}

void RawVideoFrames::Scale()
{
    const Module1::RawVideoSource& source = *input_.source;
    const auto plane = static_cast<std::size_t>(source.Width()) * source.Height();
    // gbrp's planes are green, blue, red.
    const std::uint8_t* const from[3] = {planes_.data() + plane, planes_.data() + 2 * plane,
                                         planes_.data()};
    for (int c = 0; c < 3; ++c) {
        for (std::int32_t y = 0; y < source.Height(); ++y) {
            std::memcpy(gbrp_->data[c] + static_cast<std::ptrdiff_t>(y) * gbrp_->linesize[c],
                        from[c] + static_cast<std::size_t>(y) * source.Width(),
                        static_cast<std::size_t>(source.Width()));
        }
    }
    const auto size = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    scaler_->Convert(gbrp_.get(),
                     {scaled_.data(), scaled_.data() + size, scaled_.data() + 2 * size}, path_);
}

void RawVideoFrames::Lost(std::int64_t k)
{
    if (damage_ == Damage::Fail) {
        throw Failure(path_, "truncated: frame " + std::to_string(k) + " is not all in the file");
    }
    ++lost_;
    firstDamaged_ = path_;
}

const std::uint8_t* RawVideoFrames::Plane(int c) const
{
    const std::vector<std::uint8_t>& planes = scaler_ ? scaled_ : planes_;
    return planes.data() + static_cast<std::size_t>(c) * (planes.size() / 3);
}

} // namespace Convert
