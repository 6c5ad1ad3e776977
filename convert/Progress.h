// The progress line on stderr: frames done of the total, frames per second, time left. Shown
// only when stderr is a terminal, at most a few times a second.
#pragma once

#include <chrono>
#include <cstdint>

namespace Convert {

class Progress
{
public:
    // `enabled` is normally whether stderr is a terminal.
    explicit Progress(bool enabled);
    ~Progress() { Finish(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // The expected number of frames, 0 when unknown.
    void SetTotal(std::int64_t total) { total_ = total; }
    void Update(std::int64_t done);
    // Clears the line.
    void Finish();

private:
    using Clock = std::chrono::steady_clock;
    bool enabled_;
    bool shown_ = false;
    std::int64_t total_ = 0;
    Clock::time_point start_ = Clock::now();
    Clock::time_point last_{};
};

} // namespace Convert
