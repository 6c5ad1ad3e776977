// SPDX-License-Identifier: MIT
#include "convert/MediaFrames.h"

#include "convert/Av.h"
#include "convert/DecodeBudget.h"
#include "convert/DisplayGeometry.h"
#include "convert/FrameSelection.h"
#include "convert/Interrupt.h"
#include "convert/MediaOpen.h"
#include "convert/PlaneScaler.h"
#include "convert/Sequence.h"
#include "core/QnmFormat.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace Convert {
std::string TooManyFrames(std::int64_t frames, bool estimate)
{
    return std::string(estimate ? "has about " : "has more than ") +
           std::to_string(estimate ? frames : QnmFormat::kMaxFrameCount) +
           " frames, more than the " + std::to_string(QnmFormat::kMaxFrameCount) +
           " a QNM file can hold: cut it with --duration, --frames or --every";
}

namespace {

// The decoder filled in what it could not decode (concealment) or marked the frame broken.
bool Concealed(const AVFrame* frame)
{
    return frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT) != 0;
}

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
                // A decoder starting anew after a seek may complain of what it missed before
                // the key frame; only frames the selection reaches tell of damage.
                warmingUp = true;
                logged = LoggedErrorCount();
                return;
            }
            av_frame_unref(frame.get());
        }
    }

    // The size of a frame the container left unsized: finding the stream's parameters decodes
    // no frame larger than the budget allows, but the decoder reads the size from the frame's
    // header before it asks for the frame's memory, which the budget then refuses.
    void ReadFrameHeader(MediaFacts& facts)
    {
        try {
            FirstFrame();
        } catch (const Failure& refused) {
            facts.sizeUnknown = refused.Reason();
        }
        facts.width = decoder->width;
        facts.height = decoder->height;
        if (facts.width > 0 && facts.height > 0) {
            facts.sizeUnknown.clear();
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
                LostOne();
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
            if (ours && (packet->flags & AV_PKT_FLAG_CORRUPT) != 0) {
                // Cut short or failed its checksum: its frame is not the one written.
                damageSeen = true;
                corruptStamps.insert(packet->pts);
            }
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
            throw MemoryRefused();
        }
        if (!tolerant) {
            throw Failure(Current(), "decode error: " + AvError(e));
        }
        LostOne();
    }

    // A frame that could not be decoded: lost when the selection would have kept it.
    void LostOne()
    {
        damageSeen = true;
        if (selection->JudgeMissing() == Selection::Verdict::Keep) {
            Skipped();
        }
    }

    // FFmpeg could not allocate what a frame needs: the budget's refusal for frames of the
    // size being decoded, rather than damage.
    Failure MemoryRefused() const { return budget.RanOut(decoder.get()); }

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
            firstSize = {frame->width, frame->height};
        } else if (std::pair{frame->width, frame->height} != firstSize && ++resized == 1) {
            firstResized = Current();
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

    // At the end of the input, the frames of the selection that never came are lost: a file
    // cut short loses every frame after the cut. The count the container announced is trusted
    // when an index gave it, or when the input showed damage; a count estimated from a duration
    // alone is not (a longer audio track lengthens it).
    void CountLost()
    {
        damageSeen = damageSeen || readError || NewLogLines().other > 0;
        if (IsList() || (!damageSeen && stream->nb_frames <= 0)) {
            return;
        }
        const std::int64_t missing = expected - selection->Kept();
        const std::int64_t before = undecodable;
        undecodable += std::max<std::int64_t>(missing, 0);
        if (readError && undecodable == 0) {
            ++undecodable; // at least the frame the read stopped in
        }
        if (undecodable > before && firstDamaged.empty()) {
            firstDamaged = path;
        }
    }

    // Error lines FFmpeg logged since the last look, by the decoder and by the rest.
    LoggedErrors NewLogLines()
    {
        const LoggedErrors now = LoggedErrorCount();
        const LoggedErrors added{now.decoder - logged.decoder, now.other - logged.other};
        logged = now;
        return warmingUp ? LoggedErrors{} : added;
    }

    // Whether the frame just decoded is damaged: concealed, from a packet the demuxer flagged,
    // or, from a decoder that decodes one frame at a time in this thread, complained of as it
    // was decoded (a JPEG without its end).
    bool Damaged()
    {
        const LoggedErrors lines = NewLogLines();
        damageSeen = damageSeen || lines.decoder > 0 || lines.other > 0;
        const bool flagged = frame->pts != AV_NOPTS_VALUE && corruptStamps.erase(frame->pts) > 0;
        const bool complained = lines.decoder > 0 && decoder->active_thread_type != FF_THREAD_FRAME;
        return Concealed(frame.get()) || flagged || complained;
    }

    // Judges the frame just decoded; true when it is kept. A damaged frame the selection wants
    // is counted as lost instead (when damage is tolerated).
    bool Take()
    {
        const bool damaged = Damaged();
        const Selection::Verdict verdict = selection->Judge(frame.get());
        const bool wanted = verdict == Selection::Verdict::Keep;
        warmingUp = warmingUp && verdict == Selection::Verdict::Skip;
        if (wanted && damaged && tolerant) {
            Skipped();
        }
        const bool kept = wanted && (!damaged || !tolerant);
        if (kept) {
            Keep();
        }
        av_frame_unref(frame.get());
        ended = verdict == Selection::Verdict::Stop;
        return kept;
    }

    // Decodes up to the next frame the selection keeps; false after the last.
    bool Advance()
    {
        while (!ended) {
            const int e = pending ? 0 : avcodec_receive_frame(decoder.get(), frame.get());
            pending = false;
            if (e == AVERROR(EAGAIN) && !draining) {
                Feed();
                continue;
            }
            if (e == AVERROR_EOF || e == AVERROR(EAGAIN)) {
                if (NextFile()) {
                    continue;
                }
                CountLost();
                break;
            }
            if (e < 0) {
                DecodeError(e);
                continue;
            }
            if (Take()) {
                return true;
            }
        }
        ended = true;
        return false;
    }

    std::pair<int, int> firstSize;
    std::int64_t resized = 0;
    std::string firstResized;
    bool readError = false;
    bool damageSeen = false; // the input showed damage: lost frames are counted
    bool warmingUp = false;  // decoding from a seek up to the first frame selected
    LoggedErrors logged = LoggedErrorCount();
    std::set<std::int64_t> corruptStamps; // timestamps of packets flagged as corrupt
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
        s.selection.emplace(options, double{kSequenceRate});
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
    try {
        return state_->Advance();
    } catch (const std::bad_alloc&) {
        // An allocation that failed while decoding is a refusal of frames of this size.
        if (state_->decoder) {
            throw state_->MemoryRefused();
        }
        throw;
    }
}

MediaFacts MediaFrames::Facts()
{
    State& s = *state_;
    MediaFacts facts;
    const AVCodecParameters* codec = s.stream->codecpar;
    facts.container = s.input->iformat->name;
    facts.codec = avcodec_get_name(codec->codec_id);
    facts.width = codec->width;
    facts.height = codec->height;
    auto format = static_cast<AVPixelFormat>(codec->format);
    if (facts.width <= 0 || facts.height <= 0) {
        s.ReadFrameHeader(facts);
        format = s.decoder->pix_fmt;
    }
    if (const char* name = av_get_pix_fmt_name(format)) {
        facts.pixelFormat = name;
    }
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    facts.alpha = desc != nullptr && (desc->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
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

std::int64_t MediaFrames::Resized() const
{
    return state_->resized;
}

const std::string& MediaFrames::FirstResized() const
{
    return state_->firstResized;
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

} // namespace Convert
