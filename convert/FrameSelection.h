// SPDX-License-Identifier: MIT
// Which frames of an input the options keep (--start, --duration, --frames, --every), from their
// presentation times, and how many that is expected to be.
#pragma once

#include "convert/Av.h"
#include "convert/Options.h"

#include <cstdint>
#include <optional>

namespace Convert {

// The stream's average frame rate, 0 when the container does not say. (r_frame_rate is only a
// guess from the timestamps' time base, sometimes far off, so it is not used.)
double FrameRate(const AVStream* stream);

// How many frames the stream has, from what the container says; 0 when unknown. An MP4's count
// is cut to the stream's duration, which an edit list may shorten: the samples it leaves out are
// decoded but never shown.
double StreamFrames(const AVFormatContext* input, const AVStream* stream);

// How many frames of a stream at `rate` come before the time `us`.
std::int64_t FramesBefore(std::int64_t us, double rate);

// How many of `total` frames at `rate` the selection will have; 0 when unknown. Only a guess (a
// container may be wrong), used to place planes and to refuse early.
std::int64_t ExpectedFrames(double total, double rate, const Options& o);

// Picks the frames the options keep, from their presentation times.
class Selection
{
public:
    // Times count from the start of the file, as FFmpeg's -ss and -t count them: from the
    // earliest stream's first timestamp, which may be an audio stream's.
    Selection(const Options& o, const AVFormatContext* input, const AVStream* stream);

    // Frames of a list of files, one file after another: their times are counted at `rate`.
    Selection(const Options& o, double rate) : o_(o), rate_(rate), counted_(true) {}

    // The stream timestamp `us` from the start of the file is at.
    std::int64_t StreamTime(std::int64_t us) const;

    // The frame's time from the start of the file, when it has a timestamp.
    std::optional<std::int64_t> StampUs(const AVFrame* frame) const;

    enum class Verdict { Skip, Keep, Stop };

    Verdict Judge(const AVFrame* frame);
    // A frame that arrived damaged or not at all, judged as if it had come without a timestamp:
    // it takes its place in the selection (--every, --frames), and Keep says it was one of those
    // asked for, so lost.
    Verdict JudgeMissing();

    // Frames judged Keep so far, those lost included.
    std::int64_t Kept() const { return kept_; }

private:
    Verdict JudgeAt(std::int64_t us);

    // The frame's time from the start of the stream. A frame without a timestamp (a lone image,
    // MPEG-PS's last frame) is dated one frame after the frame before it, counting from the last
    // one that had a timestamp, or from the first frame when none had.
    std::int64_t TimeUs(const AVFrame* frame);
    std::int64_t UnstampedUs();

    const Options& o_;
    AVRational timeBase_{1, 1};
    std::int64_t start_ = 0;
    double rate_ = 0;
    bool counted_ = false;
    std::int64_t decoded_ = 0, selected_ = 0, kept_ = 0;
    std::optional<std::int64_t> lastStampUs_;
    std::int64_t sinceStamp_ = 0; // frames judged since the one at lastStampUs_
};

} // namespace Convert
