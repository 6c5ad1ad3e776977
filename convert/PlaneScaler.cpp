// SPDX-License-Identifier: MIT
#include "convert/PlaneScaler.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <cstring>
#include <new>

namespace Convert {
namespace {

FramePtr GbrpFrame(int width, int height)
{
    FramePtr frame = NewFrame();
    frame->format = AV_PIX_FMT_GBRP;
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

} // namespace

void AllocateBuffers(AVFrame* frame)
{
    if (av_frame_get_buffer(frame, 0) < 0) {
        throw std::bad_alloc();
    }
}

FrameToPlanes::FrameToPlanes(int width, int height)
    : width_(width), height_(height), scratch_(GbrpFrame(width, height))
{
}

void FrameToPlanes::Convert(const AVFrame* frame, TightPlanes planes, const std::string& file)
{
    if (!scaler_ || frame->width != srcWidth_ || frame->height != srcHeight_ ||
        frame->format != srcFormat_) {
        MakeScaler(frame, file);
    }
    sws_scale(scaler_.get(), frame->data, frame->linesize, 0, frame->height, scratch_->data,
              scratch_->linesize);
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
    // Reducing averages areas, as the viewer's own scaler does; enlarging (and converting at the
    // same size, where only chroma is resampled) is bicubic, as in FFmpeg's command line.
    const bool reducing = width_ < srcWidth_ && height_ <= srcHeight_;
    const int flags = (reducing ? SWS_AREA : SWS_BICUBIC) | kExactFlags;
    scaler_.reset(sws_getContext(srcWidth_, srcHeight_, static_cast<AVPixelFormat>(srcFormat_),
                                 width_, height_, AV_PIX_FMT_GBRP, flags, nullptr, nullptr,
                                 nullptr));
    if (!scaler_) {
        const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(srcFormat_));
        throw Failure(file,
                      std::string("cannot convert frames in ") + (name ? name : "this format"));
    }
    UseColourDetails(frame);
}

// The frame's own YUV matrix and range, where it says (BT.601 otherwise, as FFmpeg assumes); RGB
// is always full range.
void FrameToPlanes::UseColourDetails(const AVFrame* frame)
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    if (desc == nullptr || (desc->flags & AV_PIX_FMT_FLAG_RGB) || desc->nb_components < 3) {
        return;
    }
    int* inverse = nullptr;
    int* table = nullptr;
    int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
    if (sws_getColorspaceDetails(scaler_.get(), &inverse, &srcRange, &table, &dstRange, &brightness,
                                 &contrast, &saturation) < 0) {
        return;
    }
    const int matrix =
        frame->colorspace != AVCOL_SPC_UNSPECIFIED ? frame->colorspace : SWS_CS_DEFAULT;
    if (frame->color_range != AVCOL_RANGE_UNSPECIFIED) {
        srcRange = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    }
    sws_setColorspaceDetails(scaler_.get(), sws_getCoefficients(matrix), srcRange, table, 1,
                             brightness, contrast, saturation);
}

PlanesToFrame::PlanesToFrame(int width, int height, AVPixelFormat format)
    : width_(width), height_(height), scratch_(GbrpFrame(width, height))
{
    scaler_.reset(sws_getContext(width, height, AV_PIX_FMT_GBRP, width, height, format,
                                 SWS_BICUBIC | kExactFlags, nullptr, nullptr, nullptr));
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
        CopyRows(from[c], width_, scratch_->data[c], scratch_->linesize[c], width_, height_);
    }
    sws_scale(scaler_.get(), scratch_->data, scratch_->linesize, 0, height_, frame->data,
              frame->linesize);
}

} // namespace Convert
