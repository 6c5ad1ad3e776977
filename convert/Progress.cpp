// SPDX-License-Identifier: MIT
#include "convert/Progress.h"

#include <cmath>

namespace Convert {
namespace {

// Any duration to seconds as a double, fractions kept.
double Seconds(Progress::Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

std::string Minutes(double seconds)
{
    // Rounding to whole seconds first makes 59.6 s read "1:00" rather than "0:60".
    const auto s = static_cast<long>(std::lround(seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

// A format with one placeholder ignores `b`.
std::string Format(const char* format, double a, double b = 0)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

} // namespace

std::string SizeText(std::int64_t bytes)
{
    // Under 1000, the exact count; the singular only for 1.
    if (bytes < 1000) {
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    }
    const char* const units[] = {"kB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1000;
    int unit = 0;
    // At 999.95 or more, "%.1f" would print "1000.0", so the next unit is taken: 999960 bytes is
    // 999.96 kB, so it prints as "1.00 MB". TB is the last unit.
    for (; value >= 999.95 && unit < 3; ++unit) {
        value /= 1000;
    }
    // Below 9.995, two decimals; above it, two would round up to "10.00", so one is used, as in
    // "41.6 kB".
    return Format(value < 9.995 ? "%.2f " : "%.1f ", value) + units[unit];
}

Progress::Progress(std::FILE* out, Clock::time_point start) : out_(out), start_(start) {}

void Progress::Update(std::int64_t done, Clock::time_point now)
{
    // The first update with frames done fixes the starting point of the time-left rate.
    if (firstDone_ == 0 && done > 0) {
        firstFrame_ = now;
        firstDone_ = done;
    }
    done_ = done;
    // done_ is stored before the throttle so that Done reports the latest count. The 250 ms gap
    // applies only while a line is shown, so the first update always prints.
    if (out_ == nullptr || (shown_ && now - last_ < std::chrono::milliseconds(250))) {
        return;
    }
    last_ = now;
    const double seconds = Seconds(now - start_);
    const double fps = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    std::string line = std::to_string(done);
    if (total_ > 0 && done <= total_) {
        line += " of " + std::to_string(total_);
    }
    line += Format(" frames, %.1f fps", fps);
    // Say 1 frame was done at 2 s and 11 at 12 s, of 100: that is 1 s a frame for 89 frames,
    // printed as "1:29 left".
    const std::int64_t measured = done - firstDone_;
    if (total_ > 0 && done <= total_ && measured >= kFramesBeforeEstimate) {
        const double perFrame = Seconds(now - firstFrame_) / static_cast<double>(measured);
        line += ", " + Minutes(perFrame * static_cast<double>(total_ - done)) + " left";
    }
    Show(line, false);
}

void Progress::Done(const std::string& output, std::int64_t outputBytes, Clock::time_point now)
{
    if (out_ == nullptr) {
        return;
    }
    const double seconds = Seconds(now - start_);
    std::string line = output + ": " + std::to_string(done_) + (done_ == 1 ? " frame" : " frames") +
                       " in " + Minutes(seconds);
    if (seconds > 0) {
        line += Format(" (%.1f fps)", static_cast<double>(done_) / seconds);
    }
    Show(line + ", " + SizeText(outputBytes), true);
}

void Progress::Clear()
{
    if (shown_) {
        // An empty line erases the progress and leaves the cursor at the line's start.
        Show("", false);
        shown_ = false;
    }
}

void Progress::Show(const std::string& line, bool keep)
{
    // \r and "erase to end of line": one line, rewritten in place; a kept line ends it.
    std::fprintf(out_, "\r%s\033[K%s", line.c_str(), keep ? "\n" : "");
    std::fflush(out_);
    // A kept summary or an empty line leaves shown_ false, so Clear, run from the destructor,
    // never erases the summary.
    shown_ = !keep && !line.empty();
}

} // namespace Convert
