// SPDX-License-Identifier: MIT
// Small owners for FFmpeg's objects.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "core/Failure.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Convert {

// What went wrong, for an error code: FFmpeg's text, or, where that is bare ("Generic error in an
// external library"), the error line the library logged ("libx264: invalid width x height").
// Takes that line: the next error starts afresh.
std::string AvError(int code);

// Keeps FFmpeg's log off stderr, where its lines would mix with ours, and records the first
// error line since the last AvError or ForgetAvLog for AvError.
void RecordAvLog();
// Forgets error lines logged so far (by a step that recovered from them).
void ForgetAvLog();

// Error lines FFmpeg logged since the program started: those of decoders, and all the others
// (demuxers, parsers). A decoder or demuxer that meets damaged data says so only there, as
// FFmpeg's own command line shows it ("File ended prematurely", "overread 8").
struct LoggedErrors
{
    std::uint64_t decoder = 0, other = 0;
};
LoggedErrors LoggedErrorCount();

struct InputCloser
{
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer
{
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFreer
{
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFreer
{
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScalerFreer
{
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

using InputPtr = std::unique_ptr<AVFormatContext, InputCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerFreer>;

FramePtr NewFrame();
PacketPtr NewPacket();

// Exact conversions for swscale: accurate rounding and bit-exact arithmetic (the same bytes on
// every CPU), chroma read and written at full resolution, and no dithering (swscale dithers only
// when reducing bit depth, which 8-bit planar RGB never is). Bicubic is the filter FFmpeg's own
// command line uses, so a frame of the same size comes out byte for byte as `ffmpeg -pix_fmt
// gbrp` gives it; it touches only the chroma upsampling there.
constexpr int kExactFlags =
    SWS_ACCURATE_RND | SWS_BITEXACT | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP;

} // namespace Convert
