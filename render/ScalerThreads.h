// SPDX-License-Identifier: MIT
// A small persistent pool of helper threads that runs the slices of one big frame at a time.
#pragma once

#include <functional>

namespace Scaler {

// Helpers sleep on a condition variable between frames (no spinning) and are joined when the
// program exits. One caller at a time: a second thread calling while a frame is being sliced runs
// its own slices itself, so callers never wait for each other.
class SlicePool
{
public:
    // The process's pool: hardware threads less one (the caller is the other), at most a handful.
    static SlicePool& Instance();

    // How many slices can run at once: the helpers plus the calling thread.
    int Width() const;

    // Runs slice(i) for every i in [0, count): the calling thread takes slices as the helpers do
    // and returns when all are done. An exception from a slice is passed on to the caller once the
    // others are done.
    void Run(int count, const std::function<void(int)>& slice);

    explicit SlicePool(int helpers);
    ~SlicePool();
    SlicePool(const SlicePool&) = delete;
    SlicePool& operator=(const SlicePool&) = delete;

private:
    struct State;
    State* state_;
};

} // namespace Scaler
