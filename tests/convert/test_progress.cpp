// SPDX-License-Identifier: MIT
// The converter's progress line, driven by a clock the test sets: what a terminal shows while
// frames are written and what stays once the conversion ends.
#include "convert/Progress.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Convert::Progress;
using namespace std::chrono_literals;

// What a Progress writes, as a terminal would keep it: the text after the last \r of each
// line, without the erase sequence.
class Terminal
{
public:
    Terminal() : file_(open_memstream(&buffer_, &size_)) {}
    ~Terminal()
    {
        std::fclose(file_);
        std::free(buffer_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    std::FILE* File() { return file_; }
    std::string Raw()
    {
        std::fflush(file_);
        return {buffer_, size_};
    }
    // The line as it now reads, and the lines kept above it.
    std::vector<std::string> Screen()
    {
        std::vector<std::string> lines{""};
        const std::string raw = Raw();
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw.compare(i, 3, "\033[K") == 0) {
                i += 2;
            } else if (raw[i] == '\r') {
                lines.back().clear();
            } else if (raw[i] == '\n') {
                lines.emplace_back();
            } else {
                lines.back() += raw[i];
            }
        }
        return lines;
    }

private:
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};

const Progress::Clock::time_point t0{};

TEST(Progress, TimeLeftWaitsForAFewFramesAndLeavesOutTheStart)
{
    Terminal terminal;
    Progress progress(terminal.File(), t0);
    progress.SetTotal(100);
    // The first frame takes 5 s (opening, seeking), then one frame every 300 ms.
    struct Step
    {
        std::int64_t done;
        std::string line;
    };
    const auto at = [](std::int64_t done) { return t0 + 5s + (done - 1) * 300ms; };
    const Step steps[] = {
        {1, "1 of 100 frames, 0.2 fps"},
        {5, "5 of 100 frames, 0.8 fps"}, // 4 frames after the first: too few to tell
        {6, "6 of 100 frames, 0.9 fps, 0:28 left"},
        {10, "10 of 100 frames, 1.3 fps, 0:27 left"}, // 90 frames at 300 ms, not at 1.3 fps
        {13, "13 of 100 frames, 1.5 fps, 0:26 left"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.done);
        progress.Update(step.done, at(step.done));
        EXPECT_EQ(terminal.Screen(), (std::vector<std::string>{step.line}));
    }
    // Frames in between update the rate without redrawing more than 4 times a second.
    const std::string before = terminal.Raw();
    progress.Update(14, at(13) + 200ms);
    EXPECT_EQ(terminal.Raw(), before);
}

TEST(Progress, SuccessLeavesASummaryAndFailureAClearLine)
{
    for (const bool success : {true, false}) {
        SCOPED_TRACE(success);
        Terminal terminal;
        {
            Progress progress(terminal.File(), t0);
            progress.SetTotal(150);
            progress.Update(150, t0 + 12s);
            if (success) {
                progress.Done("out.mkv", 4'213'000, t0 + 12500ms);
            }
        }
        const std::vector<std::string> summary{"out.mkv: 150 frames in 0:13 (12.0 fps), 4.21 MB",
                                               ""};
        EXPECT_EQ(terminal.Screen(), success ? summary : std::vector<std::string>{""});
    }
    // Not a terminal: nothing at all.
    Progress quiet(nullptr, t0);
    quiet.Update(3, t0 + 1s);
    quiet.Done("out.mkv", 1, t0 + 2s);
}

TEST(Progress, SizesReadAsPeopleWriteThem)
{
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1.00 kB"},
        {41'600, "41.6 kB"},
        {999'949, "999.9 kB"},
        {999'960, "1.00 MB"},
        {3'200'000, "3.20 MB"},
        {1'070'000'000, "1.07 GB"},
        {5'000'000'000'000'000, "5000.0 TB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(Convert::SizeText(bytes), text) << bytes;
    }
}

} // namespace
