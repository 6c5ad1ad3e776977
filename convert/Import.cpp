// SPDX-License-Identifier: MIT
#include "convert/Import.h"

#include "convert/Av.h"
#include "convert/FrameMemory.h"
#include "convert/Interrupt.h"
#include "convert/PlaneScaler.h"
#include "convert/QnmSink.h"
#include "convert/Sequence.h"
#include "core/OutputFile.h"
#include "core/QnmFormat.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <climits>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

namespace Convert {
namespace {

// The input, opened as a local file: the name goes to FFmpeg's file protocol exactly as given
// (a name such as "http://x" or "concat:a|b" is a file of that name, never a URL or a recipe).
// `literal`: a file of a list, whose name is never read as a numbered pattern.
InputPtr OpenInput(const std::string& path, bool literal)
{
    AVFormatContext* raw = avformat_alloc_context();
    if (raw == nullptr) {
        throw std::bad_alloc();
    }
    raw->interrupt_callback = {Interrupt::AvCallback, nullptr};
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // A numbered sequence may start anywhere (render.%04d.png from 1001), not only at 0 to 4.
    av_dict_set(&options, "start_number_range", "100000", 0);
    if (literal) {
        av_dict_set(&options, "pattern_type", "none", 0);
    }
    const int error = avformat_open_input(&raw, ("file:" + path).c_str(), nullptr, &options);
    av_dict_free(&options);
    Interrupt::Check();
    if (error == AVERROR(ENOENT) && path.find('%') != std::string::npos) {
        throw Failure(path, "no file matches this pattern");
    }
    if (error == AVERROR_INVALIDDATA) {
        throw Failure(path, "not a video or image FFmpeg can read");
    }
    if (error < 0) {
        throw Failure(path, AvError(error));
    }
    InputPtr input(raw);
    // Finding a stream's parameters may decode a frame, with no say in how large it is: a frame
    // that could fill the budget by itself (4 bytes a pixel) is left to the decoder opened
    // below, which asks before it allocates one.
    const auto maxPixels = static_cast<std::int64_t>(
        std::min<MemoryBudget::Bytes>(MemoryBudget::Budget(MemoryBudget::Current()) / 4, INT_MAX));
    std::vector<AVDictionary*> streamOptions(raw->nb_streams, nullptr);
    for (AVDictionary*& streamOption : streamOptions) {
        av_dict_set_int(&streamOption, "max_pixels", maxPixels, 0);
    }
    const int found = avformat_find_stream_info(raw, streamOptions.data());
    for (AVDictionary*& streamOption : streamOptions) {
        av_dict_free(&streamOption);
    }
    if (found < 0) {
        Interrupt::Check();
        throw Failure(path, "cannot read its streams: " + AvError(found));
    }
    return input;
}

// The size a frame of `width` x `height` samples of aspect `sar` is shown at, as players show
// it: one side is stretched so the pixels become square, never shrunk, so no sample is lost.
// Stored samples are kept with --stored-pixels.
void DisplaySize(const Options& o, AVRational sar, int& width, int& height)
{
    if (o.storedPixels || sar.num <= 0 || sar.den <= 0 || sar.num == sar.den) {
        return;
    }
    const auto stretch = [](int side, int num, int den) {
        return static_cast<int>(std::min<long>(
            std::max(1L, std::lround(static_cast<double>(side) * num / den)), 1L << 20));
    };
    if (sar.num > sar.den) {
        width = stretch(width, sar.num, sar.den);
    } else {
        height = stretch(height, sar.den, sar.num);
    }
}

// The frame size to write: --size, with a missing side following the source's displayed
// aspect; without --size, the displayed size.
void TargetSize(const Options& o, int srcWidth, int srcHeight, AVRational sar, std::int32_t& width,
                std::int32_t& height)
{
    DisplaySize(o, sar, srcWidth, srcHeight);
    width = o.width;
    height = o.height;
    if (width == 0 && height == 0) {
        width = srcWidth;
        height = srcHeight;
    } else if (width == 0) {
        width = static_cast<std::int32_t>(
            std::max(1L, std::lround(double(height) * srcWidth / srcHeight)));
    } else if (height == 0) {
        height = static_cast<std::int32_t>(
            std::max(1L, std::lround(double(width) * srcHeight / srcWidth)));
    }
}

// Refuses a frame whose decoding and planes would not fit the memory budget before the decoder
// allocates it: the decoder asks for every frame's buffers through GetBuffer, from its own
// threads too.
class DecodeBudget
{
public:
    DecodeBudget(const std::string& path, const Options& o) : path_(path), o_(o) {}

    // What importing frames like `frame` holds: the planes, the scaler's scratch frame and a
    // frame for each decoding thread and one more.
    MemoryBudget::Bytes Needed(const AVCodecContext* decoder, const AVFrame* frame) const
    {
        std::int32_t width = 0, height = 0;
        TargetSize(o_, frame->width, frame->height, sar, width, height);
        return ImportBytes(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                           std::max(decoder->thread_count, 1) + 1, width, height);
    }

    // Throws Failure naming the input when frames like `frame` do not fit.
    void Check(const AVCodecContext* decoder, const AVFrame* frame) const
    {
        MemoryBudget::Require(path_, frame->width, frame->height, Needed(decoder, frame));
    }

    // The pixel aspect the frames are expected to have, for their displayed size.
    AVRational sar{1, 1};

    // The refusal GetBuffer made, if any.
    void ThrowIfRefused() const
    {
        const std::lock_guard lock(mutex_);
        if (refusal_) {
            throw *refusal_;
        }
    }

    static int GetBuffer(AVCodecContext* decoder, AVFrame* frame, int flags)
    {
        auto* self = static_cast<DecodeBudget*>(decoder->opaque);
        try {
            self->Check(decoder, frame);
        } catch (const Failure& refusal) {
            const std::lock_guard lock(self->mutex_);
            self->refusal_.emplace(refusal);
            return AVERROR(ENOMEM);
        }
        return avcodec_default_get_buffer2(decoder, frame, flags);
    }

private:
    std::string path_;
    const Options& o_;
    mutable std::mutex mutex_;
    std::optional<Failure> refusal_;
};

CodecPtr OpenDecoder(const std::string& path, AVFormatContext* input, int& streamIndex,
                     DecodeBudget& budget)
{
    const AVCodec* codec = nullptr;
    streamIndex = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (streamIndex == AVERROR_STREAM_NOT_FOUND) {
        throw Failure(path, "no video stream");
    }
    if (streamIndex < 0 || codec == nullptr) {
        throw Failure(path, "no decoder for its video stream");
    }
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        input->streams[i]->discard =
            static_cast<int>(i) == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    const AVStream* stream = input->streams[streamIndex];
    CodecPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0) {
        throw std::bad_alloc();
    }
    decoder->pkt_timebase = stream->time_base;
    decoder->opaque = &budget;
    decoder->get_buffer2 = DecodeBudget::GetBuffer;
    decoder->thread_count = 0; // one per core
    decoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (const int e = avcodec_open2(decoder.get(), codec, nullptr); e < 0) {
        throw Failure(path, "cannot decode its video: " + AvError(e));
    }
    return decoder;
}

// The stream's average frame rate, 0 when the container does not say. (r_frame_rate is only a
// guess from the timestamps' time base, sometimes far off, so it is not used.)
double FrameRate(const AVStream* stream)
{
    const AVRational r = stream->avg_frame_rate;
    return r.num > 0 && r.den > 0 ? av_q2d(r) : 0;
}

// How many frames the stream has, from what the container says; 0 when unknown.
double StreamFrames(const AVFormatContext* input, const AVStream* stream)
{
    const double rate = FrameRate(stream);
    double total = static_cast<double>(stream->nb_frames);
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

// How many of `total` frames at `rate` the selection will have; 0 when unknown. Only a guess (a
// container may be wrong), used to place planes and to refuse early.
std::int64_t ExpectedFrames(double total, double rate, const Options& o)
{
    if (total <= 0) {
        return 0;
    }
    if (rate > 0) {
        total -= std::floor(static_cast<double>(o.startUs) / 1e6 * rate);
        if (o.durationUs) {
            total = std::min(total, std::ceil(static_cast<double>(*o.durationUs) / 1e6 * rate));
        }
    }
    total = std::ceil(std::max(total, 0.0) / o.every);
    if (o.frames) {
        total = std::min(total, static_cast<double>(*o.frames));
    }
    return static_cast<std::int64_t>(total);
}

// Picks the frames the options keep, from their presentation times.
class Selection
{
public:
    // Times count from the start of the file, as FFmpeg's -ss and -t count them: from the
    // earliest stream's first timestamp, which may be an audio stream's.
    Selection(const Options& o, const AVFormatContext* input, const AVStream* stream)
        : o_(o), timeBase_(stream->time_base), rate_(FrameRate(stream))
    {
        start_ = input->start_time != AV_NOPTS_VALUE
                     ? av_rescale_q(input->start_time, AV_TIME_BASE_Q, stream->time_base)
                 : stream->start_time != AV_NOPTS_VALUE ? stream->start_time
                                                        : 0;
    }

    // Frames of a list of files, one file after another: their times are counted at `rate`.
    Selection(const Options& o, double rate) : o_(o), rate_(rate), counted_(true) {}

    // The stream timestamp `us` from the start of the file is at.
    std::int64_t StreamTime(std::int64_t us) const
    {
        return start_ + av_rescale_q(us, AV_TIME_BASE_Q, timeBase_);
    }

    // The frame's time from the start of the file, when it has a timestamp.
    std::optional<std::int64_t> StampUs(const AVFrame* frame) const
    {
        if (counted_ || frame->best_effort_timestamp == AV_NOPTS_VALUE) {
            return std::nullopt;
        }
        return av_rescale_q(frame->best_effort_timestamp - start_, timeBase_, AV_TIME_BASE_Q);
    }

    enum class Verdict { Skip, Keep, Stop };

    Verdict Judge(const AVFrame* frame)
    {
        const std::int64_t at = TimeUs(frame);
        ++decoded_;
        if (at < o_.startUs) {
            return Verdict::Skip;
        }
        if (o_.durationUs && at >= o_.startUs + *o_.durationUs) {
            return Verdict::Stop;
        }
        if (o_.frames && kept_ >= *o_.frames) {
            return Verdict::Stop;
        }
        if (selected_++ % o_.every != 0) {
            return Verdict::Skip;
        }
        ++kept_;
        return Verdict::Keep;
    }

private:
    // The frame's time from the start of the stream; counted from the frame rate when the frame
    // has no timestamp (a lone image has none).
    std::int64_t TimeUs(const AVFrame* frame) const
    {
        if (const auto stamp = StampUs(frame)) {
            return *stamp;
        }
        return rate_ > 0 ? static_cast<std::int64_t>(static_cast<double>(decoded_) * 1e6 / rate_)
                         : 0;
    }

    const Options& o_;
    AVRational timeBase_{1, 1};
    std::int64_t start_ = 0;
    double rate_ = 0;
    bool counted_ = false;
    std::int64_t decoded_ = 0, selected_ = 0, kept_ = 0;
};

std::string TooManyFrames(std::int64_t frames, bool estimate)
{
    return std::string(estimate ? "has about " : "has more than ") +
           std::to_string(estimate ? frames : QnmFormat::kMaxFrameCount) +
           " frames, more than the " + std::to_string(QnmFormat::kMaxFrameCount) +
           " a QNM file can hold: cut it with --duration, --frames or --every";
}

// The refusal of frames past the format's 32-bit offset limit: `frames` is the count expected
// (up front, an estimate) or the one the next frame would make.
std::string PastOffsetLimit(std::int32_t width, std::int32_t height, std::int64_t frames,
                            bool estimate)
{
    const std::int32_t fit = QnmFormat::FramesWithinOffsetLimit(std::int64_t{width} * height);
    return std::string(estimate ? "has about " + std::to_string(frames) + " frames"
                                : "has more than " + std::to_string(fit) + " frames") +
           " of " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels; a QNM file holds " + std::to_string(fit) +
           " at this size, its planes starting within 2^31 - 1 bytes: cut it with --duration, "
           "--frames or --every, make the frames smaller with --size, or write it anyway with "
           "--allow-large (qnmview reads such files, other readers may not)";
}

class Importer
{
public:
    Importer(const Options& o, Progress& progress) : o_(o), progress_(progress) {}

    ImportReport Run()
    {
        // The output is checked before any work, so a refused output costs nothing.
        Output::CheckTarget(o_.output,
                            o_.force ? Output::Existing::Replace : Output::Existing::Refuse);
        MediaFrames frames(o_.input, o_, MediaFrames::Damage::Skip);
        progress_.SetTotal(frames.Expected());
        while (frames.Next()) {
            Keep(frames);
        }
        if (!sink_ || sink_->Count() == 0) {
            if (frames.Undecodable() > 0) {
                throw Failure(o_.input, "no frame could be decoded (" +
                                            std::to_string(frames.Undecodable()) + " damaged)");
            }
            throw Failure(o_.input, o_.startUs > 0 ? "no frames after --start" : "no frames");
        }
        Interrupt::TestPoint("finishing");
        sink_->Finish(frames.Width(), frames.Height());
        Interrupt::TestPoint("committing");
        Interrupt::Check(); // a signal while finishing still means nothing is written
        output_.Commit();
        return {frames.Undecodable(), frames.MissingNumbers(), frames.FirstDamaged()};
    }

private:
    void Keep(const MediaFrames& frames)
    {
        const std::int64_t plane = std::int64_t{frames.Width()} * frames.Height();
        const std::int32_t fit = QnmFormat::FramesWithinOffsetLimit(plane);
        if (!sink_) {
            // The first kept frame fixes the output's frame size, and with the count expected,
            // whether the file stays within the offset limit: refused before anything is written.
            if (!o_.allowLarge && frames.Expected() > fit) {
                throw Failure(o_.input, PastOffsetLimit(frames.Width(), frames.Height(),
                                                        frames.Expected(), true));
            }
            output_ = Output::OutputFile::Create(o_.output, o_.force ? Output::Existing::Replace
                                                                     : Output::Existing::Refuse);
            sink_.emplace(output_, plane, static_cast<std::int32_t>(frames.Expected()));
        }
        if (!o_.allowLarge && sink_->Count() == fit) {
            throw Failure(o_.input,
                          PastOffsetLimit(frames.Width(), frames.Height(), fit + 1, false));
        }
        sink_->Add(frames.Plane(0), frames.Plane(1), frames.Plane(2));
        progress_.Update(sink_->Count());
    }

    const Options& o_;
    Progress& progress_;
    Output::OutputFile output_;
    std::optional<QnmSink> sink_;
};

} // namespace

struct MediaFrames::State
{
    State(const std::string& file, const Options& options, Damage damage)
        : path(file), o(options), tolerant(damage == Damage::Skip)
    {
    }

    std::string path;
    const Options& o;
    bool tolerant;
    InputFiles list; // a folder, a glob or a numbered pattern with gaps: one file after another
    std::size_t fileIndex = 0;
    InputPtr input;
    CodecPtr decoder;
    int streamIndex = -1;
    const AVStream* stream = nullptr;
    std::int64_t expected = 0;
    std::optional<Selection> selection;
    PacketPtr packet = NewPacket();
    FramePtr frame = NewFrame();
    bool draining = false, ended = false;
    bool read = false;    // packets were read since the input was opened
    bool pending = false; // `frame` holds a decoded frame Next() has not judged yet
    std::int32_t width = 0, height = 0, count = 0;
    std::int64_t undecodable = 0;
    std::string firstDamaged; // the file of the first frame skipped
    std::optional<FrameToPlanes> converter;
    std::vector<std::uint8_t> planes; // red, green, blue
    DecodeBudget budget{path, o};

    bool IsList() const { return !list.files.empty(); }

    // The file being read: the input, or the file of the list.
    const std::string& Current() const { return IsList() ? list.files[fileIndex] : path; }

    // Makes decoding begin at or before --start; the frames before it are then decoded and
    // skipped. A seek goes to a key frame before the time asked, but in MPEG-PS and MPEG-TS,
    // whose seeks search by timestamps, it can land after it: the first frame decoded tells,
    // and the seek goes further back until it lands early enough, or the file is read from its
    // beginning. That frame is kept for Next().
    void SeekToStart()
    {
        const bool seekable = input->pb == nullptr || (input->pb->seekable & AVIO_SEEKABLE_NORMAL);
        if (o.startUs <= 0 || !seekable || IsList()) {
            return;
        }
        for (std::int64_t back = 0;; back = std::max<std::int64_t>(2 * back, 1'000'000)) {
            const std::int64_t at = o.startUs - back;
            if (at <= 0 || av_seek_frame(input.get(), streamIndex, selection->StreamTime(at),
                                         AVSEEK_FLAG_BACKWARD) < 0) {
                Rewind();
                return;
            }
            avcodec_flush_buffers(decoder.get());
            draining = false;
            if (!FirstFrame()) {
                continue; // nothing after the seek: it went past the end
            }
            const std::optional<std::int64_t> first = selection->StampUs(frame.get());
            if (first && *first <= o.startUs) {
                pending = true;
                return;
            }
            av_frame_unref(frame.get());
        }
    }

    // Decodes up to the first frame; false when the input ends before one.
    bool FirstFrame()
    {
        for (;;) {
            const int e = avcodec_receive_frame(decoder.get(), frame.get());
            if (e == AVERROR(EAGAIN) && !draining) {
                Feed();
            } else if (e >= 0) {
                return true;
            } else if (e == AVERROR_EOF || e == AVERROR(EAGAIN)) {
                return false;
            } else {
                DecodeError(e);
            }
        }
    }

    // Back to the beginning: opened again, as a seek to the start is no surer than any other.
    void Rewind()
    {
        if (!read) {
            return;
        }
        Open();
    }

    void Open()
    {
        decoder.reset();
        input = OpenInput(Current(), IsList());
        decoder = OpenDecoder(Current(), input.get(), streamIndex, budget);
        stream = input->streams[streamIndex];
        budget.sar =
            av_guess_sample_aspect_ratio(input.get(), input->streams[streamIndex], nullptr);
        if (!IsList()) {
            selection.emplace(o, input.get(), stream);
        } else if (!selection) {
            selection.emplace(o, double{kSequenceRate});
        }
        draining = false;
        read = false;
    }

    // Opens the list's file at `fileIndex` or, when damaged input is skipped, the first one
    // after it that opens; false past the last.
    bool OpenListFile()
    {
        for (; fileIndex < list.files.size(); ++fileIndex) {
            try {
                Open();
                return true;
            } catch (const Failure&) {
                if (!tolerant) {
                    throw;
                }
                budget.ThrowIfRefused();
                Skipped();
            }
        }
        return false;
    }

    // On to the list's next file when the current one has ended; false after the last.
    bool NextFile()
    {
        if (!IsList()) {
            return false;
        }
        ++fileIndex;
        return OpenListFile();
    }

    void Send(const AVPacket* p)
    {
        const int e = avcodec_send_packet(decoder.get(), p);
        if (e < 0 && e != AVERROR_EOF) {
            DecodeError(e);
        }
    }

    // Hands the decoder the next packet of the stream, or tells it the stream ended.
    void Feed()
    {
        for (;;) {
            Interrupt::Check();
            int got = av_read_frame(input.get(), packet.get());
            read = true;
            if (got < 0 && got != AVERROR_EOF) {
                Interrupt::Check();
                if (!tolerant) {
                    throw Failure(Current(), "read error: " + AvError(got));
                }
                // A file cut short or damaged past reading: what was read is decoded, as
                // FFmpeg does; the frames lost are counted by what the container announced.
                readError = true;
                got = AVERROR_EOF;
            }
            if (got == AVERROR_EOF) {
                Send(nullptr); // drain the frames the decoder still holds
                draining = true;
                return;
            }
            const bool ours = packet->stream_index == streamIndex;
            if (ours) {
                Send(packet.get());
            }
            av_packet_unref(packet.get());
            if (ours) {
                return;
            }
        }
    }

    // A frame refused for the memory budget says so; any other error is the input's: fatal,
    // or counted and skipped when damaged input is skipped.
    void DecodeError(int e)
    {
        budget.ThrowIfRefused();
        if (e == AVERROR(ENOMEM)) {
            throw std::bad_alloc();
        }
        if (!tolerant) {
            throw Failure(Current(), "decode error: " + AvError(e));
        }
        Skipped();
    }

    // Counts a frame that could not be decoded, and which file it was in.
    void Skipped()
    {
        ++undecodable;
        if (firstDamaged.empty()) {
            firstDamaged = Current();
        }
    }

    // The first kept frame fixes the frame size.
    void Start()
    {
        const AVRational sar =
            av_guess_sample_aspect_ratio(input.get(), input->streams[streamIndex], frame.get());
        TargetSize(o, frame->width, frame->height, sar, width, height);
        budget.Check(decoder.get(), frame.get());
        converter.emplace(width, height, o.background);
        planes.resize(3 * PlaneSize());
    }

    std::size_t PlaneSize() const
    {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    }

    void Keep()
    {
        if (!converter) {
            Start();
        }
        if (count == QnmFormat::kMaxFrameCount) {
            throw Failure(path, TooManyFrames(0, false));
        }
        converter->Convert(
            frame.get(),
            {planes.data(), planes.data() + PlaneSize(), planes.data() + 2 * PlaneSize()},
            Current());
        ++count;
    }

    // Once the input showed damage, the frames its container announced that never came are
    // lost too: a file cut short loses every frame after the cut. (Without damage the count is
    // not questioned: edit lists make a sound file's frames fewer than its samples.)
    void CountLost()
    {
        if (IsList() || o.startUs > 0 || (undecodable == 0 && !readError)) {
            return;
        }
        const std::int64_t lost = stream->nb_frames - decoded - undecodable;
        undecodable += std::max<std::int64_t>(lost, readError && undecodable == 0 ? 1 : 0);
    }

    bool readError = false;
    std::int64_t decoded = 0; // frames decoded, kept or not
};

MediaFrames::MediaFrames(const std::string& path, const Options& options, Damage damage)
    : state_(std::make_unique<State>(path, options, damage))
{
    State& s = *state_;
    s.list = ResolveInput(path, options.skipGaps);
    if (!s.IsList()) {
        s.Open();
        s.expected =
            ExpectedFrames(StreamFrames(s.input.get(), s.stream), FrameRate(s.stream), options);
    } else {
        if (!s.OpenListFile()) {
            throw Failure(path, "no file of it could be read");
        }
        s.expected =
            ExpectedFrames(static_cast<double>(s.list.files.size()), kSequenceRate, options);
    }
    if (s.expected > QnmFormat::kMaxFrameCount) {
        throw Failure(path, TooManyFrames(s.expected, true));
    }
    s.SeekToStart();
}

MediaFrames::~MediaFrames() = default;

bool MediaFrames::Next()
{
    State& s = *state_;
    while (!s.ended) {
        const int e = s.pending ? 0 : avcodec_receive_frame(s.decoder.get(), s.frame.get());
        s.pending = false;
        if (e == AVERROR(EAGAIN) && !s.draining) {
            s.Feed();
            continue;
        }
        if (e == AVERROR_EOF || e == AVERROR(EAGAIN)) {
            if (s.NextFile()) {
                continue;
            }
            s.CountLost();
            break;
        }
        if (e < 0) {
            s.DecodeError(e);
            continue;
        }
        ++s.decoded;
        const Selection::Verdict verdict = s.selection->Judge(s.frame.get());
        if (verdict == Selection::Verdict::Keep) {
            s.Keep();
        }
        av_frame_unref(s.frame.get());
        if (verdict == Selection::Verdict::Keep) {
            return true;
        }
        s.ended = verdict == Selection::Verdict::Stop;
    }
    s.ended = true;
    return false;
}

MediaFacts MediaFrames::Facts() const
{
    const State& s = *state_;
    MediaFacts facts;
    const AVCodecParameters* codec = s.stream->codecpar;
    facts.container = s.input->iformat->name;
    facts.codec = avcodec_get_name(codec->codec_id);
    const auto format = static_cast<AVPixelFormat>(codec->format);
    if (const char* name = av_get_pix_fmt_name(format)) {
        facts.pixelFormat = name;
    }
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    facts.alpha = desc != nullptr && (desc->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
    facts.width = codec->width;
    facts.height = codec->height;
    const AVRational sar = s.budget.sar;
    if (sar.num > 0 && sar.den > 0) {
        facts.sarNum = sar.num;
        facts.sarDen = sar.den;
    }
    Options square = s.o;
    square.storedPixels = false;
    facts.shownWidth = facts.width;
    facts.shownHeight = facts.height;
    DisplaySize(square, sar, facts.shownWidth, facts.shownHeight);
    facts.sequence = s.IsList();
    if (facts.sequence) {
        facts.rateNum = kSequenceRate;
        facts.files = s.list.files;
        facts.missing = s.list.missing;
        facts.frames = static_cast<std::int64_t>(s.list.files.size());
        facts.framesExact = true;
    } else {
        if (FrameRate(s.stream) > 0) {
            facts.rateNum = s.stream->avg_frame_rate.num;
            facts.rateDen = s.stream->avg_frame_rate.den;
        }
        facts.framesExact = s.stream->nb_frames > 0;
        facts.frames = static_cast<std::int64_t>(StreamFrames(s.input.get(), s.stream));
    }
    return facts;
}

std::int64_t MediaFrames::Undecodable() const
{
    return state_->undecodable;
}

const std::string& MediaFrames::FirstDamaged() const
{
    return state_->firstDamaged;
}

std::int64_t MediaFrames::MissingNumbers() const
{
    return state_->list.missing;
}

std::int64_t MediaFrames::Expected() const
{
    return state_->expected;
}

std::int32_t MediaFrames::Width() const
{
    return state_->width;
}

std::int32_t MediaFrames::Height() const
{
    return state_->height;
}

const std::uint8_t* MediaFrames::Plane(int c) const
{
    return state_->planes.data() + c * state_->PlaneSize();
}

ImportReport Import(const Options& options, Progress& progress)
{
    return Importer(options, progress).Run();
}

} // namespace Convert
