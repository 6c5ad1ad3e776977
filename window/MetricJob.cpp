// SPDX-License-Identifier: MIT
#include "window/MetricJob.h"

#include <algorithm>
#include <new>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// On Linux a nice value is a thread's own: the lowest one leaves the processor to playback and to
// everything else the user runs, and the measure takes what is left over.
void LowestPriority()
{
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
}

std::uint64_t FrameBytes(const Module1::FrameSource& source)
{
    return 3 * static_cast<std::uint64_t>(std::max(source.Width(), 0)) *
           static_cast<std::uint64_t>(std::max(source.Height(), 0));
}

} // namespace

std::uint64_t MetricJob::BytesFor(const Module1::FrameSource& a, const Module1::FrameSource& b)
{
    return FrameBytes(a) + FrameBytes(b);
}

MetricJob::MetricJob(std::unique_ptr<Module1::FrameSource> a,
                     std::unique_ptr<Module1::FrameSource> b, std::int32_t offset)
    : heldBytes_(BytesFor(*a, *b)), series_(std::move(a), std::move(b), offset),
      thread_([this] { Run(); })
{
}

MetricJob::~MetricJob()
{
    series_.Cancel();
    thread_.join();
}

void MetricJob::Run() noexcept
{
    LowestPriority();
    try {
        series_.Run();
    } catch (const std::bad_alloc&) {
        thrown_ = "there is not enough memory to measure the frames";
    } catch (const std::exception& e) {
        thrown_ = e.what();
    }
    returned_.store(true, std::memory_order_release);
}

std::optional<std::string> MetricJob::Failure() const
{
    if (!Returned()) {
        return std::nullopt;
    }
    return thrown_ ? thrown_ : series_.Failure();
}
