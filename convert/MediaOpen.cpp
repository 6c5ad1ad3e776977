// SPDX-License-Identifier: MIT
#include "convert/MediaOpen.h"

#include "convert/Interrupt.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <new>
#include <vector>

namespace Convert {
namespace {

// What came through a pipe is gone once read, so FFmpeg alone looks at it, never the QNM reader:
// a QNM animation sent that way fails as some other format would.
std::string PipeHint(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::is_fifo(path, ignored)
               ? "; a QNM animation cannot come through a pipe, as its planes are read out of "
                 "order"
               : "";
}

} // namespace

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
        throw Failure(path, "not a video or image FFmpeg can read" + PipeHint(path));
    }
    if (error < 0) {
        throw Failure(path, AvError(error) + PipeHint(path));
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
        throw Failure(path, "cannot read its streams: " + AvError(found) + PipeHint(path));
    }
    return input;
}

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

} // namespace Convert
