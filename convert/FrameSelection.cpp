// SPDX-License-Identifier: MIT
#include "convert/FrameSelection.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace Convert {

double FrameRate(const AVStream* stream)
{
    const AVRational r = stream->avg_frame_rate;
    // A rate is returned only when both parts are positive, so a container's 0/0 (unknown) gives 0
    // and every caller falls back to counting without a rate.
    return r.num > 0 && r.den > 0 ? av_q2d(r) : 0;
}

double StreamFrames(const AVFormatContext* input, const AVStream* stream)
{
    const double rate = FrameRate(stream);
    double total = static_cast<double>(stream->nb_frames);
    // FFmpeg's MP4/MOV demuxer is named "mov,mp4,m4a,...", so this tests for the family whose edit
    // lists can hide decoded samples.
    const bool editLists = std::string_view(input->iformat->name).starts_with("mov,");
    if (editLists && total > 0 && rate > 0 && stream->duration > 0) {
        // Example: nb_frames 300 but a duration of 9.6 s at 25 fps gives round(240.0) = 240, so
        // the count becomes 240.
        total = std::min(total, std::round(static_cast<double>(stream->duration) *
                                           av_q2d(stream->time_base) * rate));
    }
    // No count from the container: the frames are estimated from the stream's duration, else the
    // file's (in AV_TIME_BASE units, microseconds), else 0 seconds, which leaves 0, meaning
    // unknown.
    if (total <= 0 && rate > 0) {
        const double seconds =
            stream->duration != AV_NOPTS_VALUE
                ? static_cast<double>(stream->duration) * av_q2d(stream->time_base)
            : input->duration > 0 ? static_cast<double>(input->duration) / AV_TIME_BASE
                                  : 0;
        total = std::round(seconds * rate);
    }
    return std::max(total, 0.0);
}

std::int64_t FramesBefore(std::int64_t us, double rate)
{
    // Frame k is at k / rate: those before are the k below us x rate (less a hair, as 2.2 x 25
    // is 55.000000000000007 in binary).
    return static_cast<std::int64_t>(
        std::max(std::ceil(static_cast<double>(us) / 1e6 * rate - 1e-6), 0.0));
}

std::int64_t ExpectedFrames(double total, double rate, const Options& o)
{
    if (total <= 0) {
        return 0;
    }
    if (rate > 0) {
        // Example: --start 2.2 s at 25 fps drops FramesBefore = 55 frames from the total.
        total -= static_cast<double>(FramesBefore(o.startUs, rate));
        if (o.durationUs) {
            // Example: --duration 2 s at 25 fps allows at most ceil(50.0) = 50 frames.
            total = std::min(total, std::ceil(static_cast<double>(*o.durationUs) / 1e6 * rate));
        }
    }
    // Rounded up because the first frame of each group of `every` is kept: 101 frames with --every
    // 3 keep frames 0, 3, ..., 99, which is 34.
    total = std::ceil(std::max(total, 0.0) / o.every);
    if (o.frames) {
        total = std::min(total, static_cast<double>(*o.frames));
    }
    return static_cast<std::int64_t>(total);
}

Selection::Selection(const Options& o, const AVFormatContext* input, const AVStream* stream)
    : o_(o), timeBase_(stream->time_base), rate_(FrameRate(stream))
{
    // The file's start_time is the earliest of all streams, in microseconds, and is rescaled to
    // this stream's time base. Without it the stream's own start is used, else 0.
    start_ = input->start_time != AV_NOPTS_VALUE
                 ? av_rescale_q(input->start_time, AV_TIME_BASE_Q, stream->time_base)
             : stream->start_time != AV_NOPTS_VALUE ? stream->start_time
                                                    : 0;
}

std::int64_t Selection::StreamTime(std::int64_t us) const
{
    return start_ + av_rescale_q(us, AV_TIME_BASE_Q, timeBase_);
}

std::optional<std::int64_t> Selection::StampUs(const AVFrame* frame) const
{
    // A counted selection never reads timestamps, so each frame is dated by UnstampedUs from the
    // frame rate alone.
    if (counted_ || frame->best_effort_timestamp == AV_NOPTS_VALUE) {
        return std::nullopt;
    }
    return av_rescale_q(frame->best_effort_timestamp - start_, timeBase_, AV_TIME_BASE_Q);
}

Selection::Verdict Selection::Judge(const AVFrame* frame)
{
    return JudgeAt(TimeUs(frame));
}

Selection::Verdict Selection::JudgeMissing()
{
    return JudgeAt(UnstampedUs());
}

Selection::Verdict Selection::JudgeAt(std::int64_t at)
{
    // The argument was evaluated before this increment, so an unstamped first frame with no stamp
    // before it is dated from decoded_ = 0, which gives 0 us.
    ++decoded_;
    if (at < o_.startUs) {
        return Verdict::Skip;
    }
    // The end is exclusive: --start 1 s with --duration 2 s stops at the first frame at or after 3
    // s. Stop rather than Skip, as later frames come later still.
    if (o_.durationUs && at >= o_.startUs + *o_.durationUs) {
        return Verdict::Stop;
    }
    // Checked before counting, so the frame after the last one asked for stops the reading rather
    // than being skipped.
    if (o_.frames && kept_ >= *o_.frames) {
        return Verdict::Stop;
    }
    // selected_ counts only frames inside the time range, so --every 3 keeps the 1st, 4th, 7th...
    // of them whatever was skipped before --start.
    if (selected_++ % o_.every != 0) {
        return Verdict::Skip;
    }
    ++kept_;
    return Verdict::Keep;
}

std::int64_t Selection::TimeUs(const AVFrame* frame)
{
    if (const auto stamp = StampUs(frame)) {
        lastStampUs_ = stamp;
        sinceStamp_ = 0;
        return *stamp;
    }
    return UnstampedUs();
}

std::int64_t Selection::UnstampedUs()
{
    if (rate_ <= 0) {
        // Without a rate, a frame with no stamp shares the last stamped frame's time, or 0 when
        // none had one.
        return lastStampUs_.value_or(0);
    }
    if (!lastStampUs_) {
        // Example: at 25 fps with decoded_ = 3, the frame is at 3 x 1e6 / 25 = 120000 us.
        return static_cast<std::int64_t>(static_cast<double>(decoded_) * 1e6 / rate_);
    }
    // Counted before use, so the first unstamped frame after a stamp at 1000000 us at 25 fps is at
    // 1040000 us.
    ++sinceStamp_;
    return *lastStampUs_ +
           static_cast<std::int64_t>(static_cast<double>(sinceStamp_) * 1e6 / rate_);
}

} // namespace Convert
