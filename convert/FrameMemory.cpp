// SPDX-License-Identifier: MIT
#include "convert/FrameMemory.h"

#include "convert/ExportFormats.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstring>
#include <thread>

namespace Convert {
namespace {

using MemoryBudget::Add;
using MemoryBudget::Bytes;
using MemoryBudget::Mul;

// x264 at CRF with the medium preset, 4:2:0, bytes per pixel (RSS at 1024 x 1024, 60 frames,
// less FFmpeg's own; rounded up): a base, each frame thread, each frame of lookahead. 4:4:4
// frames hold twice as much.
constexpr Bytes kX264Base = 30;
constexpr Bytes kX264PerThread = 22;
constexpr Bytes kX264PerLookahead = 4;
constexpr int kX264PresetLookahead = 40;
// A clip of N frames, whatever the lookahead (RSS of 1 to 40 frames at 2048 x 2048, 3 threads;
// 16 threads hold about 1 byte a pixel more each): x264 allocates frames as they come, so a short
// clip holds far less than the model above, which is for clips that fill the lookahead. Measured
// 14, 25, 44, 67, 102 bytes a pixel for 1, 2, 4, 8, 16 frames; counted as 16 + 12 N + 2 T.
constexpr Bytes kX264ShortBase = 16;
constexpr Bytes kX264ShortPerFrame = 12;
constexpr Bytes kX264ShortPerThread = 2;
constexpr int kX264MaxThreads = 16;
// FFV1 (level 3, slices) keeps about 140 bytes per pixel at every size measured; GIF's and
// PNG's encoders a few.
constexpr Bytes kFfv1PerPixel = 144;
constexpr Bytes kSmallEncoderPerPixel = 8;
// A lossless export decodes every packet again to compare it with its frame: the decoder, its
// frame, a scratch frame and the frame read back (peak RSS +43 MB for 1080p FFV1 and PNG).
constexpr Bytes kLosslessCheckPerPixel = 24;

Bytes Pixels(int width, int height)
{
    return Mul(static_cast<Bytes>(std::max(width, 0)), static_cast<Bytes>(std::max(height, 0)));
}

// An FFmpeg frame's buffers, with FFmpeg's alignment and padding.
Bytes FrameBytes(AVPixelFormat format, int width, int height)
{
    const int size = av_image_get_buffer_size(format, width, height, 64);
    return size < 0 ? Mul(Pixels(width, height), 8) : Add(static_cast<Bytes>(size), 4096);
}

Bytes PlaneBytes(int width, int height)
{
    return Mul(3, Pixels(width, height));
}

bool IsEncoder(const ExportFormat& row, const char* name)
{
    return std::strcmp(row.encoder, name) == 0;
}

// The planes and the encoder's input frame.
Bytes ExportFrameBytes(int width, int height, const EncodedFrame& encoded)
{
    return Add(PlaneBytes(width, height),
               FrameBytes(encoded.format, encoded.width, encoded.height));
}

} // namespace

Bytes X264Bytes(int width, int height, AVPixelFormat format, X264Settings settings,
                std::int64_t frames)
{
    const auto threads = static_cast<Bytes>(settings.threads);
    const Bytes full =
        Add(kX264Base, Add(Mul(kX264PerThread, threads),
                           Mul(kX264PerLookahead, static_cast<Bytes>(settings.lookahead))));
    const Bytes shortClip =
        Add(kX264ShortBase,
            Add(Mul(kX264ShortPerFrame, static_cast<Bytes>(std::max<std::int64_t>(frames, 1))),
                Mul(kX264ShortPerThread, threads)));
    const Bytes perPixel = std::min(full, shortClip);
    return Mul(Mul(perPixel, Pixels(width, height)), format == AV_PIX_FMT_YUV444P ? 2 : 1);
}

X264Settings X264Defaults()
{
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return {std::clamp(cores * 3 / 2, 1, kX264MaxThreads), kX264PresetLookahead};
}

X264Settings X264SettingsFor(int width, int height, AVPixelFormat format, std::int64_t frames)
{
    const Bytes frame = Add(PlaneBytes(width, height), FrameBytes(format, width, height));
    const Bytes available = MemoryBudget::Sub(MemoryBudget::Budget(MemoryBudget::Current()), frame);
    X264Settings s = X264Defaults();
    const auto fits = [&] { return X264Bytes(width, height, format, s, frames) <= available; };
    // Lookahead down to 10 frames first (it costs compression, not speed), then threads, then
    // the rest of the lookahead.
    while (!fits() && s.lookahead > 10) {
        --s.lookahead;
    }
    while (!fits() && s.threads > 1) {
        --s.threads;
    }
    while (!fits() && s.lookahead > 0) {
        --s.lookahead;
    }
    return s;
}

Bytes ExportBytes(const ExportFormat& row, int width, int height, bool fullChroma,
                  std::int64_t frames)
{
    const EncodedFrame encoded = EncodedFrameOf(row, width, height, fullChroma);
    const Bytes frame = ExportFrameBytes(width, height, encoded);
    const Bytes pixels = Pixels(width, height);
    if (IsEncoder(row, "libx264")) {
        const auto [w, h, format] = encoded;
        return Add(frame, X264Bytes(w, h, format, X264SettingsFor(w, h, format, frames), frames));
    }
    const Bytes check = row.fidelity == Fidelity::Exact ? kLosslessCheckPerPixel : 0;
    return Add(frame, Mul(pixels, (IsEncoder(row, "ffv1") ? kFfv1PerPixel : kSmallEncoderPerPixel) +
                                      check));
}

Bytes ImportBytes(int srcWidth, int srcHeight, AVPixelFormat srcFormat, int decodedFrames,
                  int width, int height)
{
    const Bytes decoded = Mul(static_cast<Bytes>(std::max(decodedFrames, 1)),
                              FrameBytes(srcFormat, srcWidth, srcHeight));
    // The scaler's scratch frame is gbrp at the planes' size; a frame with transparency is
    // composited first, in a gbrap and a gbrp frame at its own size.
    Bytes scratch = Add(PlaneBytes(width, height), FrameBytes(AV_PIX_FMT_GBRP, width, height));
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(srcFormat);
    if (desc != nullptr && (desc->flags & AV_PIX_FMT_FLAG_ALPHA) != 0) {
        scratch = Add(scratch, Add(FrameBytes(AV_PIX_FMT_GBRAP, srcWidth, srcHeight),
                                   FrameBytes(AV_PIX_FMT_GBRP, srcWidth, srcHeight)));
    }
    return Add(scratch, decoded);
}

void CheckFrameMemory(const std::string& file, std::int32_t width, std::int32_t height)
{
    MemoryBudget::Require(file, width, height, PlaneBytes(width, height));
}

} // namespace Convert
