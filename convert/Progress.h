// SPDX-License-Identifier: MIT
// The progress line on stderr: frames done of the total, frames per second, time left, rewritten
// in place at most a few times a second. A conversion that succeeds leaves a summary in its place
// (frames, time, output size); one that fails or is interrupted clears it, so its message stands
// alone. Shown only when stderr is a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace Convert {

class Progress
{
public:
    using Clock = std::chrono::steady_clock;

    // Writes to `out`, normally stderr when it is a terminal; nullptr shows nothing.
    explicit Progress(std::FILE* out, Clock::time_point start = Clock::now());
    ~Progress() { Clear(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // The expected number of frames, 0 when unknown.
    void SetTotal(std::int64_t total) { total_ = total; }
    // `done` frames are written.
    void Update(std::int64_t done, Clock::time_point now = Clock::now());
    // The conversion succeeded: the line becomes "<output>: N frames in M:SS (F fps), SIZE".
    void Done(const std::string& output, std::int64_t outputBytes,
              Clock::time_point now = Clock::now());
    // Clears the line.
    void Clear();

    // The time-left estimate waits for this many frames after the first: the first frame pays
    // for opening files, seeking and starting the codecs, and a rate from fewer frames jumps.
    static constexpr std::int64_t kFramesBeforeEstimate = 5;

private:
    void Show(const std::string& line, bool keep);

    std::FILE* out_;
    bool shown_ = false;
    std::int64_t total_ = 0;
    std::int64_t done_ = 0;
    Clock::time_point start_;
    Clock::time_point last_{};
    // When the first frames were done, and how many: the estimate's rate is measured from there.
    Clock::time_point firstFrame_{};
    std::int64_t firstDone_ = 0;
};

// A size for people: "812 bytes", "41.6 kB", "3.2 MB", "1.07 GB" (powers of 1000).
std::string SizeText(std::int64_t bytes);

} // namespace Convert
