// SPDX-License-Identifier: MIT
#include "render/ScalerThreads.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace Scaler {

namespace {
// More threads than this gain nothing: a frame is a few megabytes, memory bandwidth bounds it.
constexpr int kMaxThreads = 4;
} // namespace

// Everything the caller and the helpers share. Run publishes a frame by setting slice and count,
// resetting next and raising generation. The helpers then take indices from next under lock, so
// each index in [0, count) is handed out once, and Run waits until running drops back to zero.
struct SlicePool::State
{
    std::mutex caller; // held by the one caller whose frame is being sliced
    std::mutex lock;   // guards everything below
    std::condition_variable wake, finished;
    const std::function<void(int)>* slice = nullptr;
    // next is the first index not yet taken, and running counts slices taken but not yet finished.
    // A frame is done only when next has reached count and running is zero.
    int count = 0, next = 0, running = 0;
    // Raised once per Run. A helper compares it with the last value it saw, so a wake-up with no
    // new frame runs nothing.
    unsigned long generation = 0;
    bool stopping = false;
    std::exception_ptr failure;
    std::vector<std::thread> helpers;

    // Takes and runs slices until none are left. Called with `lock` held; returns with it held.
    void Drain(std::unique_lock<std::mutex>& held)
    {
        while (next < count) {
            const int index = next++;
            ++running;
            // Released while the slice runs, so other threads can take the following indices at
            // the same time.
            held.unlock();
            std::exception_ptr thrown;
            try {
                (*slice)(index);
            } catch (...) {
                thrown = std::current_exception();
            }
            held.lock();
            --running;
            // Only the first exception of a frame is kept; later ones are dropped.
            if (thrown && !failure) {
                failure = thrown;
            }
        }
        // The thread that finishes the last running slice wakes Run. A thread that finds no slices
        // left while others still run leaves the wake-up to them.
        if (running == 0) {
            finished.notify_all();
        }
    }

    void Helper()
    {
        std::unique_lock<std::mutex> held(lock);
        // A helper only works on frames published after it first reads generation.
        unsigned long seen = generation;
        for (;;) {
            wake.wait(held, [&] { return stopping || generation != seen; });
            if (stopping) {
                return;
            }
            seen = generation;
            Drain(held);
        }
    }
};

SlicePool& SlicePool::Instance()
{
    // hardware_concurrency may be 0; the clamp makes that 1. For example 8 hardware threads clamp
    // to 4, giving 3 helpers, while 1 gives 0 helpers, so Run does every slice on the caller. The
    // static pool is built on first use and joined at exit.
    static SlicePool pool(
        std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxThreads) - 1);
    return pool;
}

SlicePool::SlicePool(int helpers) : state_(new State)
{
    for (int i = 0; i < helpers; ++i) {
        // The lambda reads state_ through this, and state_ is already set by the initialiser list.
        state_->helpers.emplace_back([this] { state_->Helper(); });
    }
}

SlicePool::~SlicePool()
{
    {
        const std::lock_guard<std::mutex> held(state_->lock);
        // Set under lock, so a helper between its predicate check and its wait cannot miss it.
        state_->stopping = true;
    }
    state_->wake.notify_all();
    for (auto& t : state_->helpers) {
        t.join();
    }
    delete state_;
}

int SlicePool::Width() const
{
    return static_cast<int>(state_->helpers.size()) + 1;
}

void SlicePool::Run(int count, const std::function<void(int)>& slice)
{
    // try_to_lock means a second caller never blocks: it runs its own slices inline, as it also
    // does when there are no helpers.
    std::unique_lock<std::mutex> mine(state_->caller, std::try_to_lock);
    if (!mine.owns_lock() || state_->helpers.empty()) {
        for (int i = 0; i < count; ++i) {
            slice(i);
        }
        return;
    }
    std::unique_lock<std::mutex> held(state_->lock);
    state_->slice = &slice;
    state_->count = count;
    state_->next = 0;
    state_->failure = nullptr;
    ++state_->generation;
    state_->wake.notify_all();
    state_->Drain(held);
    // Helpers may still be inside slices after next reaches count. slice points at the caller's
    // function, so Run must not return before running is zero.
    state_->finished.wait(held, [&] { return state_->running == 0; });
    state_->slice = nullptr;
    state_->count = 0;
    // exchange clears failure for the next Run before it is rethrown.
    if (const std::exception_ptr failure = std::exchange(state_->failure, nullptr)) {
        std::rethrow_exception(failure);
    }
}

} // namespace Scaler
