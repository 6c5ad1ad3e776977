// SPDX-License-Identifier: MIT
#include "convert/PlaneScaler.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <cstring>
#include <new>

namespace Convert {
namespace {

FramePtr GbrpFrame(int width, int height, AVPixelFormat format = AV_PIX_FMT_GBRP)
{
    FramePtr frame = NewFrame();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    AllocateBuffers(frame.get());
    return frame;
}

void CopyRows(const std::uint8_t* from, std::ptrdiff_t fromStride, std::uint8_t* to,
              std::ptrdiff_t toStride, int width, int height)
{
    for (int y = 0; y < height; ++y) {
        std::memcpy(to + y * toStride, from + y * fromStride, static_cast<std::size_t>(width));
    }
}

bool HasAlpha(int format)
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    return desc != nullptr && (desc->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
}

// c over the background b at opacity a, rounded; exactly c where a is 255.
std::uint8_t Over(unsigned c, unsigned a, unsigned b)
{
    return static_cast<std::uint8_t>((c * a + b * (255 - a) + 127) / 255);
}

ScalerPtr Scaler(int srcWidth, int srcHeight, AVPixelFormat srcFormat, int width, int height,
                 AVPixelFormat format)
{
    // Reducing averages areas, as the viewer's own scaler does; enlarging (and converting at the
    // same size, where only chroma is resampled) is bicubic, as in FFmpeg's command line.
    const bool reducing = width < srcWidth && height <= srcHeight;
    const int flags = (reducing ? SWS_AREA : SWS_BICUBIC) | kExactFlags;
    return ScalerPtr(sws_getContext(srcWidth, srcHeight, srcFormat, width, height, format, flags,
                                    nullptr, nullptr, nullptr));
}

} // namespace

void AllocateBuffers(AVFrame* frame)
{
    if (av_frame_get_buffer(frame, 0) < 0) {
        throw std::bad_alloc();
    }
}

FrameToPlanes::FrameToPlanes(int width, int height, Colour background)
    : width_(width), height_(height), background_(background), scratch_(GbrpFrame(width, height))
{
}

void FrameToPlanes::Convert(const AVFrame* frame, TightPlanes planes, const std::string& file)
{
    if (!scaler_ || frame->width != srcWidth_ || frame->height != srcHeight_ ||
        frame->format != srcFormat_) {
        MakeScaler(frame, file);
    }
    if (toGbrap_) {
        sws_scale(toGbrap_.get(), frame->data, frame->linesize, 0, frame->height, gbrap_->data,
                  gbrap_->linesize);
        Flatten();
        sws_scale(scaler_.get(), flat_->data, flat_->linesize, 0, frame->height, scratch_->data,
                  scratch_->linesize);
    } else {
        sws_scale(scaler_.get(), frame->data, frame->linesize, 0, frame->height, scratch_->data,
                  scratch_->linesize);
    }
    // gbrp's planes are green, blue, red.
    std::uint8_t* const to[3] = {planes.green, planes.blue, planes.red};
    for (int c = 0; c < 3; ++c) {
        CopyRows(scratch_->data[c], scratch_->linesize[c], to[c], width_, width_, height_);
    }
}

void FrameToPlanes::MakeScaler(const AVFrame* frame, const std::string& file)
{
    srcWidth_ = frame->width;
    srcHeight_ = frame->height;
    srcFormat_ = frame->format;
    const auto format = static_cast<AVPixelFormat>(srcFormat_);
    toGbrap_.reset();
    SwsContext* first = nullptr; // the scaler that reads the frame
    if (HasAlpha(srcFormat_)) {
        toGbrap_ = Scaler(srcWidth_, srcHeight_, format, srcWidth_, srcHeight_, AV_PIX_FMT_GBRAP);
        gbrap_ = GbrpFrame(srcWidth_, srcHeight_, AV_PIX_FMT_GBRAP);
        flat_ = GbrpFrame(srcWidth_, srcHeight_);
        scaler_ = Scaler(srcWidth_, srcHeight_, AV_PIX_FMT_GBRP, width_, height_, AV_PIX_FMT_GBRP);
        first = toGbrap_.get();
    } else {
        scaler_ = Scaler(srcWidth_, srcHeight_, format, width_, height_, AV_PIX_FMT_GBRP);
        first = scaler_.get();
    }
    if (first == nullptr || !scaler_) {
        throw Failure(file, Unscalable(format));
    }
    UseColourDetails(first, frame);
}

// Why swscale refused to make the frames: the new size when it converts them at their own size,
// else their format.
std::string FrameToPlanes::Unscalable(AVPixelFormat format) const
{
    const auto size = [](int width, int height) {
        return std::to_string(width) + " x " + std::to_string(height);
    };
    const bool resized = width_ != srcWidth_ || height_ != srcHeight_;
    if (resized && Scaler(srcWidth_, srcHeight_, format, srcWidth_, srcHeight_, AV_PIX_FMT_GBRP)) {
        return "FFmpeg's scaler cannot scale frames of " + size(srcWidth_, srcHeight_) + " to " +
               size(width_, height_) + "; a size nearer theirs may work";
    }
    const char* name = av_get_pix_fmt_name(format);
    return std::string("cannot convert frames in ") + (name ? name : "this format");
}

// Composites the gbrap frame over the background into the gbrp one, both at the source's size.
void FrameToPlanes::Flatten()
{
    // gbrp's planes are green, blue, red.
    const unsigned background[3] = {background_.green, background_.blue, background_.red};
    const std::uint8_t* alpha = gbrap_->data[3];
    for (int y = 0; y < srcHeight_; ++y) {
        const std::uint8_t* a = alpha + std::ptrdiff_t{y} * gbrap_->linesize[3];
        for (int c = 0; c < 3; ++c) {
            const std::uint8_t* from = gbrap_->data[c] + std::ptrdiff_t{y} * gbrap_->linesize[c];
            std::uint8_t* to = flat_->data[c] + std::ptrdiff_t{y} * flat_->linesize[c];
            for (int x = 0; x < srcWidth_; ++x) {
                to[x] = Over(from[x], a[x], background[c]);
            }
        }
    }
}

// The frame's own YUV matrix and range, where it says (BT.601 otherwise, as FFmpeg assumes); RGB
// is always full range.
void FrameToPlanes::UseColourDetails(SwsContext* scaler, const AVFrame* frame)
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    if (desc == nullptr || (desc->flags & AV_PIX_FMT_FLAG_RGB) || desc->nb_components < 3) {
        return;
    }
    int* inverse = nullptr;
    int* table = nullptr;
    int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
    if (sws_getColorspaceDetails(scaler, &inverse, &srcRange, &table, &dstRange, &brightness,
                                 &contrast, &saturation) < 0) {
        return;
    }
    const int matrix =
        frame->colorspace != AVCOL_SPC_UNSPECIFIED ? frame->colorspace : SWS_CS_DEFAULT;
    if (frame->color_range != AVCOL_RANGE_UNSPECIFIED) {
        srcRange = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    }
    sws_setColorspaceDetails(scaler, sws_getCoefficients(matrix), srcRange, table, 1, brightness,
                             contrast, saturation);
}

PlanesToFrame::PlanesToFrame(int width, int height, const EncodedFrame& frame)
    : width_(width), height_(height), frame_(frame), scratch_(GbrpFrame(frame.width, frame.height))
{
    scaler_.reset(sws_getContext(frame.width, frame.height, AV_PIX_FMT_GBRP, frame.width,
                                 frame.height, frame.format, SWS_BICUBIC | kExactFlags, nullptr,
                                 nullptr, nullptr));
    if (!scaler_) {
        throw std::bad_alloc();
    }
    // Colour conversion for YUV encoders: BT.709, limited range, tagged as such by the caller.
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(scaler_.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
}

void PlanesToFrame::Convert(ConstTightPlanes planes, AVFrame* frame)
{
    const std::uint8_t* const from[3] = {planes.green, planes.blue, planes.red};
    for (int c = 0; c < 3; ++c) {
        std::uint8_t* to = scratch_->data[c];
        const std::ptrdiff_t stride = scratch_->linesize[c];
        CopyRows(from[c], width_, to, stride, width_, height_);
        // The padding repeats the edge, so it adds no colour of its own to the chroma shared
        // with the last column or row.
        for (int y = 0; y < height_ && frame_.width > width_; ++y) {
            std::memset(to + y * stride + width_, to[y * stride + width_ - 1],
                        static_cast<std::size_t>(frame_.width - width_));
        }
        for (int y = height_; y < frame_.height; ++y) {
            std::memcpy(to + y * stride, to + (height_ - 1) * stride,
                        static_cast<std::size_t>(frame_.width));
        }
    }
    sws_scale(scaler_.get(), scratch_->data, scratch_->linesize, 0, frame_.height, frame->data,
              frame->linesize);
}

} // namespace Convert
