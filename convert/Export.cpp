// SPDX-License-Identifier: MIT
#include "convert/Export.h"

#include "convert/Av.h"
#include "convert/FrameMemory.h"
#include "convert/Interrupt.h"
#include "convert/LosslessCheck.h"
#include "convert/Palette.h"
#include "convert/PlaneScaler.h"
#include "convert/QnmSink.h"
#include "convert/QnmSource.h"
#include "core/OutputFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <unistd.h>
#include <vector>

namespace Convert {
namespace {

Output::Existing ExistingFor(const Options& o)
{
    // --force replaces an existing file; without it the file is refused.
    return o.force ? Output::Existing::Replace : Output::Existing::Refuse;
}

// The frames of the source the options keep.
struct Range
{
    std::int32_t first = 0;
    std::int32_t count = 0;
    std::int32_t every = 1;
    // The source frame of the i-th frame kept: with first 10 and every 3, i = 2 gives 16.
    std::int32_t At(std::int32_t i) const { return first + i * every; }
};

// --start and --duration count frames at --fps, a QNM file having no rate of its own.
Range RangeOf(const Options& o, const QnmSource& source)
{
    const AVRational fps{o.fps.num, o.fps.den};
    // The start is counted in frames at --fps, rounded up: at 30 fps, 1,000,000 µs is frame 30 and
    // 1,010,000 µs (30.3 frames) is frame 31.
    const std::int64_t first =
        av_rescale_q_rnd(o.startUs, AV_TIME_BASE_Q, av_inv_q(fps), AV_ROUND_UP);
    std::int64_t end = source.FrameCount();
    // Without --duration the range runs to the last frame. A duration is rounded up to whole
    // frames the same way, and the end never passes the file's frame count.
    if (o.durationUs) {
        end = std::min(end, first + av_rescale_q_rnd(*o.durationUs, AV_TIME_BASE_Q, av_inv_q(fps),
                                                     AV_ROUND_UP));
    }
    // first is capped at the frame count, so a start past the end leaves no frames rather than a
    // first frame outside the file.
    Range range{static_cast<std::int32_t>(std::min<std::int64_t>(first, source.FrameCount())), 0,
                o.every};
    if (end > first) {
        // Ceiling division by --every: first 10, end 100, every 3 gives (90 + 2) / 3 = 30 frames,
        // 10, 13, ... 97.
        range.count = static_cast<std::int32_t>((end - first + o.every - 1) / o.every);
    }
    if (o.frames) {
        range.count = std::min(range.count, *o.frames);
    }
    // An empty range is refused, with a message that tells an empty file from a range that misses
    // it.
    if (range.count == 0) {
        throw Failure(o.input, source.FrameCount() == 0 ? "the animation has no frames"
                                                        : "no frames in the range asked for");
    }
    return range;
}

// Frames read one at a time into one buffer.
class FrameReader
{
public:
    // The reader keeps a reference to `source`, which must outlive it.
    explicit FrameReader(const QnmSource& source)
        : source_(source), planes_(3 * static_cast<std::size_t>(source.PlaneSize()))
    {
    }
    void Read(std::int32_t k) { source_.ReadFrame(k, planes_.data()); }
    const std::uint8_t* Plane(int c) const
    {
        // Plane c starts c plane sizes into the buffer.
        return planes_.data() + c * static_cast<std::size_t>(source_.PlaneSize());
    }

private:
    const QnmSource& source_;
    std::vector<std::uint8_t> planes_;
};

// Every packet of a format that says it is lossless is decoded again and compared with the frame
// it was made from; the others pass unchecked.
class PacketCheck
{
public:
    PacketCheck(const ExportFormat& row, const std::string& output, const AVCodecContext* encoder,
                const QnmSource& source, const Range& range)
    {
        // For other formats both optionals stay empty, and every call on this object does nothing.
        if (row.fidelity != Fidelity::Exact) {
            return;
        }
        // The check reads frames through its own reader, apart from the one feeding the encoder,
        // since the encoder hands back packets for frames it took earlier.
        reader_.emplace(source);
        // The callback captures `this`. That is why copying is deleted: a copy's callback would
        // still use the original's reader.
        check_.emplace(output, encoder, [this, range, output](std::int64_t pts) {
            // A packet's pts is the index of the kept frame it was made from; anything outside the
            // range cannot be matched to one.
            if (pts < 0 || pts >= range.count) {
                throw Failure(output, "the encoder gave a packet no frame was sent for");
            }
            const std::int32_t frame = range.At(static_cast<std::int32_t>(pts));
            reader_->Read(frame);
            return LosslessCheck::Expected{frame, reader_->Plane(0)};
        });
    }
    PacketCheck(const PacketCheck&) = delete;
    PacketCheck& operator=(const PacketCheck&) = delete;

    void operator()(const AVPacket* packet)
    {
        if (check_) {
            check_->Check(packet);
        }
    }
    void Finish(std::int32_t frames)
    {
        if (check_) {
            check_->Finish(frames);
        }
    }

private:
    std::optional<FrameReader> reader_;
    std::optional<LosslessCheck> check_;
};

// An encoder fed with frames converted from the three planes.
class Encoder
{
public:
    Encoder(const std::string& output, const ExportFormat& row, const QnmSource& source,
            const Options& o, std::int32_t frames, bool globalHeader)
        : output_(output), source_(source),
          encoded_(EncodedFrameOf(row, source.Width(), source.Height(), o.fullChroma))
    {
        // The row's encoder is looked up by name first, then any encoder for its codec.
        const AVCodec* codec = avcodec_find_encoder_by_name(row.encoder);
        if (codec == nullptr) {
            codec = avcodec_find_encoder(row.codec);
        }
        if (codec == nullptr) {
            throw Failure(output, std::string("this FFmpeg has no ") + row.encoder + " encoder");
        }
        encoderName_ = codec->name;
        context_.reset(avcodec_alloc_context3(codec));
        if (!context_) {
            // avcodec_alloc_context3 returns null only when it cannot allocate.
            throw std::bad_alloc();
        }
        AVCodecContext* c = context_.get();
        c->width = encoded_.width;
        c->height = encoded_.height;
        c->pix_fmt = encoded_.format;
        // GIF delays are whole centiseconds.
        c->time_base = row.centiseconds ? AVRational{1, 100} : AVRational{o.fps.den, o.fps.num};
        c->framerate = {o.fps.num, o.fps.den};
        // 0 lets FFmpeg choose the number of threads.
        c->thread_count = 0;
        if (globalHeader) {
            // Set when the container wants codec headers in the stream parameters rather than in
            // the packets.
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        if (row.configure != nullptr) {
            // The row's own settings, given the frame count, may change the context and fill the
            // options that Open passes to avcodec_open2.
            row.configure(c, &options_, frames);
        }
        frame_ = NewFrame();
        // The frame is allocated once. Its format and size are set again after each
        // av_frame_unref, which resets them.
        ResetFrame();
    }

    ~Encoder() { av_dict_free(&options_); }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    AVCodecContext* Context() { return context_.get(); }

    void Open()
    {
        ForgetAvLog();
        if (const int e = avcodec_open2(context_.get(), context_->codec, &options_); e < 0) {
            throw Failure(output_, "the " + encoderName_ + " encoder cannot start for frames of " +
                                       std::to_string(encoded_.width) + " x " +
                                       std::to_string(encoded_.height) + ": " + Reason(e));
        }
        // Only the YUV formats need a converter. The last branch of Fill relies on every other
        // format being PAL8, 0RGB32 or RGB24.
        if (encoded_.format == AV_PIX_FMT_YUV420P || encoded_.format == AV_PIX_FMT_YUV444P) {
            yuv_.emplace(source_.Width(), source_.Height(), encoded_);
        }
    }

    // Encodes the source's frame `frame` from the three planes, at `pts`; packets go to `sink`.
    template <typename Sink>
    void Encode(const FrameReader& planes, std::int32_t frame, std::int64_t pts, Sink&& sink)
    {
        // Buffers are allocated for each frame, as the unref after sending released them, and the
        // encoder may still hold the last ones.
        AllocateBuffers(frame_.get());
        Fill(planes);
        frame_->pts = pts;
        Send(frame_.get(), sink, "at frame " + std::to_string(frame));
        av_frame_unref(frame_.get());
        ResetFrame();
    }

    template <typename Sink> void Flush(Sink&& sink) { Send(nullptr, sink, "on its last frames"); }

private:
    void ResetFrame()
    {
        frame_->format = encoded_.format;
        frame_->width = encoded_.width;
        frame_->height = encoded_.height;
    }

    void Fill(const FrameReader& planes)
    {
        const int w = source_.Width(), h = source_.Height();
        const std::uint8_t* r = planes.Plane(0);
        const std::uint8_t* g = planes.Plane(1);
        const std::uint8_t* b = planes.Plane(2);
        if (encoded_.format == AV_PIX_FMT_PAL8) {
            // Each frame is quantized to its own palette of at most 256 colours, written to
            // data[1], with one index per pixel.
            std::vector<std::uint8_t> indices(static_cast<std::size_t>(w) * h);
            std::array<std::uint32_t, 256> palette{};
            Quantize(r, g, b, std::int64_t{w} * h, indices.data(), palette);
            // Copied row by row because linesize can be wider than the frame.
            for (int y = 0; y < h; ++y) {
                std::copy_n(indices.data() + std::size_t(y) * w, w,
                            frame_->data[0] + std::ptrdiff_t(y) * frame_->linesize[0]);
            }
            std::copy(palette.begin(), palette.end(),
                      reinterpret_cast<std::uint32_t*>(frame_->data[1]));
            return;
        }
        if (encoded_.format == AV_PIX_FMT_0RGB32) {
            for (int y = 0; y < h; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(
                    frame_->data[0] + std::ptrdiff_t(y) * frame_->linesize[0]);
                const std::size_t at = std::size_t(y) * w;
                for (int x = 0; x < w; ++x) {
                    // One word per pixel holding red, green and blue from the high bits down:
                    // 0x12, 0x34, 0x56 give 0x00123456.
                    row[x] =
                        std::uint32_t{r[at + x]} << 16 | std::uint32_t{g[at + x]} << 8 | b[at + x];
                }
            }
            return;
        }
        if (encoded_.format == AV_PIX_FMT_RGB24) {
            for (int y = 0; y < h; ++y) {
                std::uint8_t* row = frame_->data[0] + std::ptrdiff_t(y) * frame_->linesize[0];
                const std::size_t at = std::size_t(y) * w;
                for (int x = 0; x < w; ++x) {
                    row[3 * x] = r[at + x];
                    row[3 * x + 1] = g[at + x];
                    row[3 * x + 2] = b[at + x];
                }
            }
            return;
        }
        // YUV 4:2:0 and 4:4:4 go through PlanesToFrame, emplaced by Open; Open must be called
        // before the first Encode.
        yuv_->Convert({r, g, b}, frame_.get());
    }

    // `where` says which frame the encoder failed on, for the message.
    template <typename Sink> void Send(const AVFrame* frame, Sink& sink, const std::string& where)
    {
        ForgetAvLog();
        // A null frame flushes the encoder, as Flush does.
        if (const int e = avcodec_send_frame(context_.get(), frame); e < 0) {
            throw Failure(output_, EncoderFailed(where, e));
        }
        PacketPtr packet = NewPacket();
        for (;;) {
            const int e = avcodec_receive_packet(context_.get(), packet.get());
            // EAGAIN means the encoder wants more frames; EOF comes only after flushing. Either
            // ends this round with every ready packet passed on.
            if (e == AVERROR(EAGAIN) || e == AVERROR_EOF) {
                return;
            }
            if (e < 0) {
                throw Failure(output_, EncoderFailed(where, e));
            }
            sink(packet.get());
            // The packet is unreferenced so that the same packet can receive the next one.
            av_packet_unref(packet.get());
        }
    }

    std::string EncoderFailed(const std::string& where, int error) const
    {
        return "the " + encoderName_ + " encoder failed " + where + ": " + Reason(error);
    }

    // What went wrong, without the encoder's name again when it said so itself.
    std::string Reason(int error) const
    {
        const std::string text = AvError(error);
        const std::string self = encoderName_ + ": ";
        // With encoder name libx264, "libx264: bad option" becomes "bad option", as EncoderFailed
        // names the encoder already.
        return text.starts_with(self) ? text.substr(self.size()) : text;
    }

    std::string output_;
    const QnmSource& source_;
    std::string encoderName_; // for messages: a failed open clears the context's codec
    CodecPtr context_;
    AVDictionary* options_ = nullptr;
    EncodedFrame encoded_;
    FramePtr frame_;
    std::optional<PlanesToFrame> yuv_;
};

// ---- One file per frame (PNG) ------------------------------------------------------------

// The name of the file for frame number `number` (from 1), or the name itself when it holds no
// pattern and only one frame is written.
std::string PngName(const std::string& pattern, std::int32_t number, std::int32_t count)
{
    // The pattern's length plus 64 leaves room for the number it writes in.
    std::vector<char> name(pattern.size() + 64);
    if (av_get_frame_filename2(name.data(), static_cast<int>(name.size()), pattern.c_str(), number,
                               0) < 0) {
        // The name has no usable pattern, so a single frame takes the name as given.
        if (count == 1) {
            return pattern;
        }
        throw Failure(pattern, "a PNG output of several frames needs a frame number pattern "
                               "such as out%04d.png");
    }
    return name.data();
}

// FFmpeg writes a frame number in at most 19 characters: a wider pattern (%020d) gives every
// frame the same name, which the second frame would find taken.
void RequireDistinctNames(const std::string& pattern, const std::vector<std::string>& names)
{
    // Only neighbours are compared, which is enough because a pattern too wide gives every frame
    // one and the same name.
    for (std::size_t i = 1; i < names.size(); ++i) {
        if (names[i] == names[i - 1]) {
            throw Failure(pattern, "gives every frame the same file name: FFmpeg writes frame "
                                   "numbers of at most 19 digits (use %019d or fewer)");
        }
    }
}

// The encoded frames, kept in one unnamed file until every frame is encoded.
class PngSpool
{
public:
    // The spool is made in the output's folder. parts_ has one slot per frame, filled as packets
    // arrive in any order.
    PngSpool(const std::string& folder, const std::string& output, std::size_t count)
        : output_(output), parts_(count)
    {
        file_.Open(folder, output);
    }

    void Add(std::size_t frame, std::span<const std::uint8_t> bytes)
    {
        // pwrite may write less than asked: the loop goes on from where it stopped and retries
        // after EINTR. A write of 0 bytes counts as a full disk.
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t put = ::pwrite(file_.Descriptor(), bytes.data() + done,
                                         bytes.size() - done, static_cast<off_t>(end_ + done));
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put <= 0) {
                throw Failure(output_, Output::WriteErrorText(put < 0 ? errno : ENOSPC));
            }
            done += static_cast<std::size_t>(put);
        }
        // at() throws for a frame number past the count given to the constructor.
        parts_.at(frame) = {end_, bytes.size()};
        end_ += static_cast<std::int64_t>(bytes.size());
    }

    std::vector<std::uint8_t> Read(std::size_t frame) const
    {
        const auto [offset, size] = parts_.at(frame);
        std::vector<std::uint8_t> bytes(size);
        // A short read is a failure like an error.
        if (::pread(file_.Descriptor(), bytes.data(), size, static_cast<off_t>(offset)) !=
            static_cast<ssize_t>(size)) {
            throw Failure(output_, "cannot read back a temporary file");
        }
        return bytes;
    }

    std::int64_t Size() const { return end_; }

private:
    std::string output_;
    SpillFile file_;
    std::vector<std::pair<std::int64_t, std::size_t>> parts_;
    std::int64_t end_ = 0;
};

// Writes every file or none: the files appear one after another only once every frame is
// encoded, and a failure (or Ctrl+C) on the way removes those already written.
void WritePngFiles(const Options& o, const std::vector<std::string>& names, const PngSpool& spool)
{
    // Only the names created in this call are removed when something fails, and the exception then
    // goes on to the caller.
    std::vector<std::string> written;
    try {
        for (std::size_t i = 0; i < names.size(); ++i) {
            Interrupt::TestPoint("committing");
            // Checked before each file, so Ctrl+C between files also removes those already
            // written.
            Interrupt::Check();
            Output::OutputFile file = Output::OutputFile::Create(names[i], ExistingFor(o));
            file.WriteAt(0, spool.Read(i));
            file.Commit();
            written.push_back(names[i]);
        }
    } catch (...) {
        for (const std::string& name : written) {
            ::unlink(name.c_str());
        }
        throw;
    }
}

std::int64_t ExportFiles(const Options& o, const ExportFormat& row, const QnmSource& source,
                         const Range& range, Progress& progress)
{
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(std::max(range.count, 0)));
    // Numbers run from --start-number: with out%04d.png and 1, the files are out0001.png,
    // out0002.png and on.
    for (std::int32_t i = 0; i < range.count; ++i) {
        names.push_back(PngName(o.output, o.startNumber + i, range.count));
    }
    RequireDistinctNames(o.output, names);
    for (const std::string& name : names) {
        // Every target is checked before anything is encoded, so a taken name fails at no cost.
        Output::CheckTarget(name, ExistingFor(o));
    }
    Encoder encoder(o.output, row, source, o, range.count, false);
    encoder.Open();
    FrameReader reader(source);
    // The folder of the first name: "." for a bare name, and "/" (at the spool) for a name such as
    // /x.png, whose part before the slash is empty.
    const std::string folder = names.front().find('/') == std::string::npos
                                   ? "."
                                   : names.front().substr(0, names.front().find_last_of('/'));
    PngSpool spool(folder.empty() ? "/" : folder, o.output, names.size());
    PacketCheck check(row, o.output, encoder.Context(), source, range);
    // The encoder works on several frames at once: a packet finds its frame by its timestamp.
    const auto write = [&](const AVPacket* packet) {
        check(packet);
        // The pts is the kept frame's index i, so the packet fills spool slot i, the one written
        // to names[i].
        spool.Add(static_cast<std::size_t>(packet->pts),
                  {packet->data, static_cast<std::size_t>(packet->size)});
    };
    for (std::int32_t i = 0; i < range.count; ++i) {
        Interrupt::Check();
        reader.Read(range.At(i));
        encoder.Encode(reader, range.At(i), i, write);
        progress.Update(i + 1);
    }
    Interrupt::TestPoint("draining");
    // The frames the encoder still holds come out here. Finish then compares the frames checked
    // with the count sent.
    encoder.Flush(write);
    check.Finish(range.count);
    Interrupt::TestPoint("finishing");
    WritePngFiles(o, names, spool);
    // The bytes spooled are the bytes written across every file.
    return spool.Size();
}

// ---- One file with every frame (mkv, mp4, gif) -------------------------------------------

// FFmpeg's muxer writes through our temporary file's descriptor.
struct MuxerOutput
{
    // position is where the next write goes. size is the furthest point written, answered for
    // AVSEEK_SIZE and SEEK_END.
    Output::OutputFile* file;
    std::int64_t position = 0;
    std::int64_t size = 0;
    std::string error;

    static int Write(void* opaque, std::uint8_t* data, int length)
    {
        auto* self = static_cast<MuxerOutput*>(opaque);
        try {
            self->file->WriteAt(self->position, {data, static_cast<std::size_t>(length)});
        } catch (const Failure& e) {
            // The caller names the output in its own message, so only the reason is kept here.
            self->error = e.Reason(); // the output is named once, by the caller
            return AVERROR(EIO);
        } catch (const std::exception& e) {
            self->error = e.what();
            return AVERROR(EIO);
        }
        self->position += length;
        self->size = std::max(self->size, self->position);
        // Returning the full length tells the muxer that every byte was written.
        return length;
    }

    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence)
    {
        auto* self = static_cast<MuxerOutput*>(opaque);
        // AVSEEK_FORCE is a flag, not a direction, so it is cleared. AVSEEK_SIZE asks the size
        // without moving.
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return self->size;
        case SEEK_SET:
            self->position = offset;
            break;
        case SEEK_CUR:
            self->position += offset;
            break;
        case SEEK_END:
            self->position = self->size + offset;
            break;
        default:
            // A whence this code does not know is refused.
            return AVERROR(EINVAL);
        }
        return self->position;
    }
};

struct MuxerCloser
{
    void operator()(AVFormatContext* c) const
    {
        if (c->pb != nullptr) {
            // avformat_free_context does not free an AVIOContext given through custom I/O, so its
            // buffer and the context are freed here first.
            av_freep(&c->pb->buffer);
            avio_context_free(&c->pb);
        }
        avformat_free_context(c);
    }
};

// When each GIF frame starts, in centiseconds: at the centisecond nearest its time at --fps, so
// the delays average out to the rate (30 fps gives 3, 4, 3, 3, 4 ...). Browsers show a delay
// under 2 cs as 10 cs, so frames are at least 2 cs apart, and a faster rate is said to be slower;
// a delay longer than GIF can store is said to be shorter.
class GifClock
{
public:
    GifClock(const Options& o, const std::string& output) : fps_{o.fps.num, o.fps.den}
    {
        if (av_cmp_q(fps_, AVRational{50, 1}) > 0) {
            std::fprintf(stderr,
                         "qnm-convert: %s: note: GIF delays are whole hundredths of a second, and "
                         "browsers show delays under 2 as 10: frames are 2 hundredths apart "
                         "(50 fps)\n",
                         output.c_str());
        }
        // A delay is 16 bits of hundredths: 655.35 s at most.
        if (av_cmp_q(fps_, AVRational{100, 65535}) < 0) {
            std::fprintf(stderr,
                         "qnm-convert: %s: note: GIF delays are at most 655.35 seconds: frames "
                         "are that far apart\n",
                         output.c_str());
        }
    }

    std::int64_t Start(std::int32_t frame)
    {
        // The frame's start at --fps in centiseconds, rounded to the nearest. At 30 fps, frames 1,
        // 2 and 3 start at 3, 7 and 10, giving delays of 3, 4 and 3.
        const std::int64_t at = av_rescale_q(frame, av_inv_q(fps_), AVRational{1, 100});
        // The first frame starts at 0. Every later one starts at least 2 cs after the last: at 60
        // fps frame 2 would start at 3 but starts at 4.
        last_ = frame == 0 ? 0 : std::max(at, last_ + 2);
        return last_;
    }

private:
    AVRational fps_;
    std::int64_t last_ = 0;
};

std::int64_t ExportContainer(const Options& o, const ExportFormat& row, const QnmSource& source,
                             const Range& range, Progress& progress)
{
    // Created before anything is encoded; the file is committed only after the trailer is written
    // and flushed.
    Output::OutputFile file = Output::OutputFile::Create(o.output, ExistingFor(o));
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, row.muxer, nullptr) < 0) {
        throw Failure(o.output, std::string("this FFmpeg cannot write ") + row.muxer);
    }
    std::unique_ptr<AVFormatContext, MuxerCloser> muxer(raw);
    MuxerOutput sinkState{&file, 0, 0, {}};
    constexpr int kBuffer = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBuffer));
    // The write flag is 1 and there is no read callback. Every byte the muxer writes goes through
    // MuxerOutput::Write into `file`.
    muxer->pb = avio_alloc_context(buffer, kBuffer, 1, &sinkState, nullptr, MuxerOutput::Write,
                                   MuxerOutput::Seek);
    // If av_malloc failed, avio_alloc_context was handed a null buffer. Either failure frees the
    // buffer and ends as out of memory.
    if (buffer == nullptr || muxer->pb == nullptr) {
        av_free(buffer);
        throw std::bad_alloc();
    }
    // Tells libavformat that the I/O context is the caller's: it neither opens nor closes one.
    muxer->flags |= AVFMT_FLAG_CUSTOM_IO;

    // The container's flags decide whether the encoder puts its headers in the stream parameters.
    Encoder encoder(o.output, row, source, o, range.count,
                    (muxer->oformat->flags & AVFMT_GLOBALHEADER) != 0);
    encoder.Open();

    AVStream* stream = avformat_new_stream(muxer.get(), nullptr);
    if (stream == nullptr ||
        avcodec_parameters_from_context(stream->codecpar, encoder.Context()) < 0) {
        throw std::bad_alloc();
    }
    // The muxer may choose another time base in avformat_write_header, which is why each packet is
    // rescaled in `write`.
    stream->time_base = encoder.Context()->time_base;
    stream->avg_frame_rate = encoder.Context()->framerate;
    // Packets written so far: a failed write says how far the file got.
    std::int32_t written = 0;
    const auto check = [&](int e, const char* what) {
        if (e < 0) {
            // A reason recorded by Write is given instead of FFmpeg's generic I/O error.
            throw Failure(o.output,
                          (sinkState.error.empty() ? what + AvError(e) : sinkState.error) +
                              " (after " + std::to_string(written) + " of " +
                              std::to_string(range.count) + " frames)");
        }
    };
    check(avformat_write_header(muxer.get(), nullptr), "cannot start the file: ");
    PacketCheck lossless(row, o.output, encoder.Context(), source, range);
    const auto write = [&](AVPacket* packet) {
        // The lossless check runs before the rescale, while pts is still in the encoder's time
        // base.
        lossless(packet);
        av_packet_rescale_ts(packet, encoder.Context()->time_base, stream->time_base);
        packet->stream_index = stream->index;
        check(av_interleaved_write_frame(muxer.get(), packet), "cannot write the file: ");
        ++written;
    };
    FrameReader reader(source);
    std::optional<GifClock> gifClock;
    if (row.centiseconds) {
        gifClock.emplace(o, o.output);
    }
    for (std::int32_t i = 0; i < range.count; ++i) {
        Interrupt::Check();
        reader.Read(range.At(i));
        // GIF frames are stamped in centiseconds by the clock; other formats with the frame's
        // index, in the 1/fps time base.
        encoder.Encode(reader, range.At(i), gifClock ? gifClock->Start(i) : i, write);
        progress.Update(i + 1);
    }
    Interrupt::TestPoint("draining");
    encoder.Flush(write);
    lossless.Finish(range.count);
    Interrupt::TestPoint("finishing");
    check(av_write_trailer(muxer.get()), "cannot finish the file: ");
    // Bytes still held in the I/O buffer reach Write only on this flush, and an error there is
    // found only in pb->error.
    avio_flush(muxer->pb);
    check(muxer->pb->error, "cannot finish the file: ");
    Interrupt::TestPoint("committing");
    Interrupt::Check();
    file.Commit();
    // The furthest byte written is the size of the file.
    return sinkState.size;
}

} // namespace

std::int64_t Export(const Options& o, const ExportFormat& format, Progress& progress)
{
    // A refused output costs nothing: checked before the input is read.
    if (format.muxer != nullptr) {
        Output::CheckTarget(o.output, ExistingFor(o));
    }
    const QnmSource source = QnmSource::Open(o.input);
    const Range range = RangeOf(o, source);
    // The planes, the encoder's frame and what the encoder keeps for this many frames, before
    // any of it is had.
    MemoryBudget::Require(
        o.input, source.Width(), source.Height(),
        ExportBytes(format, source.Width(), source.Height(), o.fullChroma, range.count));
    // Only the last frame kept is compared, since kept frames rise with i; a range that stops
    // before the truncation gives no warning.
    if (const std::int32_t complete = source.CompleteFrames();
        range.At(range.count - 1) >= complete) {
        // Exported as the viewer shows it, but not silently.
        std::fprintf(stderr,
                     "qnm-convert: %s: warning: the file is truncated; frames from %d on are "
                     "exported with black where pixels are missing\n",
                     o.input.c_str(), static_cast<int>(complete));
    }
    if (const EncodedFrame encoded =
            EncodedFrameOf(format, source.Width(), source.Height(), o.fullChroma);
        encoded.width != source.Width() || encoded.height != source.Height()) {
        std::fprintf(stderr,
                     "qnm-convert: %s: note: %d x %d frames are written as %d x %d, the last "
                     "column or row repeated, as 4:2:0 (which every player plays) needs an even "
                     "size; --yuv444 keeps %d x %d\n",
                     o.output.c_str(), source.Width(), source.Height(), encoded.width,
                     encoded.height, source.Width(), source.Height());
    }
    progress.SetTotal(range.count);
    // A format with no muxer writes one PNG file per frame.
    return format.muxer == nullptr ? ExportFiles(o, format, source, range, progress)
                                   : ExportContainer(o, format, source, range, progress);
}

} // namespace Convert
