// SPDX-License-Identifier: MIT
// The PSNR and SSIM of every frame of a compared pair, measured frame by frame in the background
// for the viewer's metric strip: A's frame k against B's frame k + offset, one frame of each held
// at a time, with progress, cancellable between frames. The figures are those of
// `qnm-convert --compare --json` for the same pair and offset.
#pragma once

#include "core/FrameMetrics.h"
#include "core/FrameSource.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace FrameMetrics {

class MetricSeries
{
public:
    // Frame k of A is paired with frame k + offset of B. A and B are read only by Run.
    MetricSeries(std::unique_ptr<Module1::FrameSource> a, std::unique_ptr<Module1::FrameSource> b,
                 std::int32_t offset);

    // Measures every frame of A in order, until the last or until Cancel; meant for a thread of
    // its own. Frames are readable as soon as FramesDone() counts them.
    void Run();
    // Makes Run stop after the frame it is on. Any thread.
    void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }

    std::int32_t Offset() const { return offset_; }
    // A's frames: the frames of the series.
    std::int32_t FrameCount() const { return static_cast<std::int32_t>(frames_.size()); }
    // Frames 0 to FramesDone() - 1 are measured. Any thread.
    std::int32_t FramesDone() const { return done_.load(std::memory_order_acquire); }
    bool Finished() const { return FramesDone() == FrameCount(); }
    // Why nothing is measured (frames of different sizes, a read that failed); any thread once
    // Run has returned.
    const std::optional<std::string>& Failure() const { return failure_; }

    // Frame k's figures; nullopt while not measured yet, or when B has no frame k + offset, or
    // either frame is not wholly in its file.
    const std::optional<Metrics>& At(std::int32_t k) const;
    // The frame of the lowest overall PSNR among those measured, the first of equals; -1 when
    // none is.
    std::int32_t WorstFrame() const;
    // The frame ranked next after k from worst to best (by overall PSNR, then frame number):
    // the next worse one after k; -1 after the last.
    std::int32_t NextWorse(std::int32_t k) const;

private:
    // Whether frame k has a partner in B and both are wholly in their files.
    bool Paired(std::int32_t k) const;
    // Frames measured, ordered from worst to best.
    std::vector<std::int32_t> Ranking() const;

    std::unique_ptr<Module1::FrameSource> a_, b_;
    std::int32_t offset_;
    std::vector<std::optional<Metrics>> frames_;
    std::atomic<std::int32_t> done_{0};
    std::atomic<bool> cancelled_{false};
    std::optional<std::string> failure_;
};

} // namespace FrameMetrics
