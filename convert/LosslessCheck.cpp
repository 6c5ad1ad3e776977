// SPDX-License-Identifier: MIT
#include "convert/LosslessCheck.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Convert {
namespace {

CodecPtr DecoderFor(const std::string& output, const AVCodecContext* encoder)
{
    const AVCodec* codec = avcodec_find_decoder(encoder->codec_id);
    if (codec == nullptr) {
        throw Failure(output, std::string("this FFmpeg cannot decode ") +
                                  avcodec_get_name(encoder->codec_id) +
                                  " to check the export is lossless");
    }
    CodecPtr decoder(avcodec_alloc_context3(codec));
    AVCodecParameters* parameters = avcodec_parameters_alloc();
    // The encoder's settings reach the decoder through an AVCodecParameters copy, so it decodes
    // with the encoder's size, pixel format and extradata.
    if (!decoder || parameters == nullptr ||
        avcodec_parameters_from_context(parameters, encoder) < 0 ||
        avcodec_parameters_to_context(decoder.get(), parameters) < 0) {
        avcodec_parameters_free(&parameters);
        // Any failed allocation or copy is reported as out of memory, after the parameters are
        // freed.
        throw std::bad_alloc();
    }
    avcodec_parameters_free(&parameters);
    // The decoder then reads packet timestamps in the encoder's time base, so the pts of each
    // decoded frame is what source_ expects.
    decoder->pkt_timebase = encoder->time_base;
    // Slices in parallel, never frames: frame threads would hold a frame per core.
    decoder->thread_count = 0;
    decoder->thread_type = FF_THREAD_SLICE;
    if (const int e = avcodec_open2(decoder.get(), codec, nullptr); e < 0) {
        throw Failure(output, "cannot start the decoder that checks the export: " + AvError(e));
    }
    return decoder;
}

} // namespace

LosslessCheck::LosslessCheck(const std::string& output, const AVCodecContext* encoder,
                             Source source)
    : output_(output), encoderName_(encoder->codec->name), source_(std::move(source)),
      decoder_(DecoderFor(output, encoder)), frame_(NewFrame()),
      toPlanes_(encoder->width, encoder->height),
      planes_(3 * static_cast<std::size_t>(encoder->width) *
              static_cast<std::size_t>(encoder->height))
{
}

void LosslessCheck::Check(const AVPacket* packet)
{
    if (const int e = avcodec_send_packet(decoder_.get(), packet); e < 0) {
        throw Failure(output_, "the " + encoderName_ +
                                   " encoder made a packet its decoder refuses: " + AvError(e));
    }
    Receive();
}

void LosslessCheck::Finish(std::int64_t frames)
{
    // A null packet flushes the decoder, so Receive drains every frame it still holds before the
    // count is checked.
    Check(nullptr);
    // Example: 100 frames encoded but 99 decoded and compared means a frame was lost, and the
    // export is refused.
    if (compared_ != frames) {
        throw Failure(output_, std::to_string(compared_) + " of " + std::to_string(frames) +
                                   " frames came back from the " + encoderName_ +
                                   " encoder: the export would not be lossless");
    }
}

void LosslessCheck::Receive()
{
    for (;;) {
        const int e = avcodec_receive_frame(decoder_.get(), frame_.get());
        // EAGAIN means the decoder needs more packets; EOF comes only after the flush. Neither is
        // an error.
        if (e == AVERROR(EAGAIN) || e == AVERROR_EOF) {
            return;
        }
        if (e < 0) {
            throw Failure(output_, "the " + encoderName_ +
                                       " encoder made a packet its decoder refuses: " + AvError(e));
        }
        Compare(frame_.get());
        // Unreferenced so frame_ can be filled again on the next pass.
        av_frame_unref(frame_.get());
    }
}

void LosslessCheck::Compare(const AVFrame* frame)
{
    const std::int64_t pts =
        frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp;
    // source_ maps the decoded frame's time to the frame that was encoded at it: its number and
    // its three planes.
    const Expected expected = source_(pts);
    const std::size_t plane = planes_.size() / 3;
    // toPlanes_ and planes_ are sized for the encoder's frame, so a frame of another size fails
    // here without being converted.
    const bool sameSize =
        static_cast<std::size_t>(frame->width) * static_cast<std::size_t>(frame->height) == plane;
    if (sameSize) {
        toPlanes_.Convert(
            frame, {planes_.data(), planes_.data() + plane, planes_.data() + 2 * plane}, output_);
    }
    // planes_ holds the three planes back to back, as expected.planes is compared, so one memcmp
    // checks all of them.
    if (!sameSize || std::memcmp(planes_.data(), expected.planes, planes_.size()) != 0) {
        throw Failure(output_,
                      "the " + encoderName_ + " encoder of this FFmpeg does not keep frame " +
                          std::to_string(expected.number) + " (" + std::to_string(frame->width) +
                          " x " + std::to_string(frame->height) +
                          " pixels) exactly: the export would not be lossless");
    }
    ++compared_;
}

} // namespace Convert
