#include "convert/Progress.h"

#include <cstdio>

namespace Convert {

Progress::Progress(bool enabled) : enabled_(enabled) {}

void Progress::Update(std::int64_t done)
{
    const Clock::time_point now = Clock::now();
    if (!enabled_ || now - last_ < std::chrono::milliseconds(250)) {
        return;
    }
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double fps = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    char line[160];
    if (total_ > 0 && fps > 0 && done <= total_) {
        const auto left = static_cast<long>(static_cast<double>(total_ - done) / fps);
        std::snprintf(line, sizeof line, "%lld of %lld frames, %.1f fps, %ld:%02ld left",
                      static_cast<long long>(done), static_cast<long long>(total_), fps, left / 60,
                      left % 60);
    } else {
        std::snprintf(line, sizeof line, "%lld frames, %.1f fps", static_cast<long long>(done),
                      fps);
    }
    // \r and "erase to end of line": one line, rewritten in place.
    std::fprintf(stderr, "\r%s\033[K", line);
    std::fflush(stderr);
    shown_ = true;
}

void Progress::Finish()
{
    if (shown_) {
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
        shown_ = false;
    }
}

} // namespace Convert
