// SPDX-License-Identifier: MIT
// One measure of a compared pair running in the background: the per-frame series on a thread of
// its own at the lowest scheduling priority, so that playback keeps every tick while it runs. The
// job owns both files' second openings; dropping it cancels the measure and waits for the frame it
// is on.
#pragma once

#include "core/MetricSeries.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class MetricJob
{
public:
    // Starts measuring at once. The sources are read only by the job's thread.
    MetricJob(std::unique_ptr<Module1::FrameSource> a, std::unique_ptr<Module1::FrameSource> b,
              std::int32_t offset);
    ~MetricJob();
    MetricJob(const MetricJob&) = delete;
    MetricJob& operator=(const MetricJob&) = delete;

    const FrameMetrics::MetricSeries& Series() const { return series_; }
    // Makes the thread stop after the frame it is on.
    void Cancel() { series_.Cancel(); }
    // The thread has finished: measured every frame, been cancelled or failed.
    bool Returned() const { return returned_.load(std::memory_order_acquire); }
    // Why nothing more will be measured, once Returned (frames of two sizes, a failed read, no
    // memory for the frames).
    std::optional<std::string> Failure() const;
    // The bytes a measure of these files holds while it runs: one frame of A and one of B.
    static std::uint64_t BytesFor(const Module1::FrameSource& a, const Module1::FrameSource& b);
    std::uint64_t HeldBytes() const { return heldBytes_; }

private:
    void Run() noexcept;

    std::uint64_t heldBytes_;
    FrameMetrics::MetricSeries series_;
    std::optional<std::string> thrown_; // written by the thread before `returned_`
    std::atomic<bool> returned_{false};
    std::thread thread_; // last: started once everything it reads exists
};
