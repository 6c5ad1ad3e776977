// SPDX-License-Identifier: MIT
#include "core/MetricSeries.h"

#include <algorithm>
#include <array>

namespace FrameMetrics {
namespace {

// One frame's three planes, read again for every frame.
class FramePlanes
{
public:
    // One buffer holds the three planes back to back and is reused for every frame: Spans gives
    // writable views for ReadFrame, and Planes gives pointers into the same bytes for Measure.
    explicit FramePlanes(const Module1::FrameSource& source)
        : size_(static_cast<std::size_t>(source.Width()) *
                static_cast<std::size_t>(source.Height())),
          bytes_(3 * size_)
    {
    }

    Module1::PlaneSpans Spans()
    {
        return {std::span(bytes_.data(), size_), std::span(bytes_.data() + size_, size_),
                std::span(bytes_.data() + 2 * size_, size_)};
    }

    FrameDifference::Planes Planes() const
    {
        return {bytes_.data(), bytes_.data() + size_, bytes_.data() + 2 * size_};
    }

private:
    std::size_t size_;
    std::vector<std::uint8_t> bytes_;
};

} // namespace

// frames_ is sized from A's frame count, a negative count giving an empty series; every entry
// starts as nullopt.
MetricSeries::MetricSeries(std::unique_ptr<Module1::FrameSource> a,
                           std::unique_ptr<Module1::FrameSource> b, std::int32_t offset)
    : a_(std::move(a)), b_(std::move(b)), offset_(offset),
      frames_(static_cast<std::size_t>(std::max(a_->FrameCount(), 0)))
{
}

bool MetricSeries::Paired(std::int32_t k) const
{
    // Computed in 64 bits so that k + offset cannot overflow; with an offset of -2, frames 0 and 1
    // of A have no partner.
    const std::int64_t j = std::int64_t{k} + offset_;
    return k < a_->CompleteFrames() && j >= 0 && j < b_->CompleteFrames();
}

void MetricSeries::Run()
{
    // Ends at once with FramesDone equal to FrameCount, so Finished is true while every At is
    // nullopt.
    if (a_->Width() != b_->Width() || a_->Height() != b_->Height()) {
        failure_ = "frames of different sizes are not measured";
        done_.store(FrameCount(), std::memory_order_release);
        return;
    }
    FramePlanes planesA(*a_), planesB(*b_);
    for (std::int32_t k = FramesDone(); k < FrameCount(); ++k) {
        // Checked before each frame, so Cancel stops Run between frames, never within one.
        if (cancelled_.load(std::memory_order_relaxed)) {
            return;
        }
        if (Paired(k)) {
            // A failed read returns without advancing done_, so Finished stays false and Failure
            // says why.
            if (!a_->ReadFrame(k, planesA.Spans()) ||
                !b_->ReadFrame(k + offset_, planesB.Spans())) {
                failure_ = "a frame could not be read";
                return;
            }
            frames_[static_cast<std::size_t>(k)] =
                Measure(planesA.Planes(), planesB.Planes(), a_->Width(), a_->Height());
        }
        // The release store comes after the figures are written, so a thread that acquires
        // FramesDone sees them; an unpaired frame advances the count with its entry left nullopt.
        done_.store(k + 1, std::memory_order_release);
    }
}

const std::optional<Metrics>& MetricSeries::At(std::int32_t k) const
{
    static const std::optional<Metrics> none;
    // Entries not yet counted are never read, since Run may still be writing them.
    return k >= 0 && k < FramesDone() ? frames_[static_cast<std::size_t>(k)] : none;
}

std::vector<std::int32_t> MetricSeries::Ranking() const
{
    std::vector<std::int32_t> measured;
    // done is read once, so the ranking covers one fixed prefix while Run goes on.
    for (std::int32_t k = 0, done = FramesDone(); k < done; ++k) {
        if (frames_[static_cast<std::size_t>(k)]) {
            measured.push_back(k);
        }
    }
    // Stable: frames of equal PSNR stay in frame order, so the first of equals comes first.
    std::stable_sort(measured.begin(), measured.end(), [&](std::int32_t x, std::int32_t y) {
        return frames_[static_cast<std::size_t>(x)]->Psnr() <
               frames_[static_cast<std::size_t>(y)]->Psnr();
    });
    return measured;
}

std::int32_t MetricSeries::WorstFrame() const
{
    const std::vector<std::int32_t> ranking = Ranking();
    return ranking.empty() ? -1 : ranking.front();
}

std::int32_t MetricSeries::NextWorse(std::int32_t k) const
{
    const std::vector<std::int32_t> ranking = Ranking();
    const auto at = std::find(ranking.begin(), ranking.end(), k);
    // Example: PSNRs of 30, 25 and 25 for frames 0, 1 and 2 rank 1, 2, 0: WorstFrame is 1,
    // NextWorse(1) is 2, and NextWorse(0) or an unmeasured k gives -1.
    return at == ranking.end() || at + 1 == ranking.end() ? -1 : *(at + 1);
}

} // namespace FrameMetrics
