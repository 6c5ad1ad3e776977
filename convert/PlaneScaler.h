// SPDX-License-Identifier: MIT
// Between FFmpeg's frames and the three tightly packed 8-bit planes of a QNM frame.
//
// libswscale reads and writes whole vectors at a time, past the end of a row and of a plane, so it
// only ever sees frames FFmpeg allocated with its own stride and padding; the tight planes are
// copied from or to those, row by row. A frame one pixel wide is as safe as a wide one.
#pragma once

#include "convert/Av.h"
#include "convert/ExportFormats.h"
#include "convert/Options.h"

#include <cstdint>
#include <string>

namespace Convert {

// The red, green and blue planes of one frame, each `width` x `height` bytes, rows one after
// another.
struct TightPlanes
{
    std::uint8_t* red;
    std::uint8_t* green;
    std::uint8_t* blue;
};
struct ConstTightPlanes
{
    const std::uint8_t* red;
    const std::uint8_t* green;
    const std::uint8_t* blue;
};

// Decoded frames of any size and pixel format to planes of `width` x `height`. Frames with
// transparency are composited over `background` at their own size, then scaled: the colours
// under fully transparent pixels never show, nor bleed into their neighbours.
class FrameToPlanes
{
public:
    FrameToPlanes(int width, int height, Colour background = {});

    // Throws Failure (named `file`) when swscale cannot convert the frame's format.
    void Convert(const AVFrame* frame, TightPlanes planes, const std::string& file);

private:
    void MakeScaler(const AVFrame* frame, const std::string& file);
    std::string Unscalable(AVPixelFormat format) const;
    void UseColourDetails(SwsContext* scaler, const AVFrame* frame);
    void Flatten();

    int width_, height_;
    Colour background_;
    FramePtr scratch_; // gbrp, FFmpeg's stride and padding
    ScalerPtr scaler_;
    // Frames with transparency: to gbrap at their own size, composited into gbrp, then scaled.
    ScalerPtr toGbrap_;
    FramePtr gbrap_, flat_;
    int srcWidth_ = 0, srcHeight_ = 0, srcFormat_ = -1;
};

// Planes of `width` x `height` to frames of an encoder's YUV format (BT.709, limited range) and
// size, at least the planes' own: columns and rows past the planes repeat their last ones.
class PlanesToFrame
{
public:
    PlanesToFrame(int width, int height, const EncodedFrame& frame);

    // `frame` has the encoder's format and size and its buffers allocated.
    void Convert(ConstTightPlanes planes, AVFrame* frame);

private:
    int width_, height_;
    EncodedFrame frame_;
    FramePtr scratch_; // gbrp, FFmpeg's stride and padding
    ScalerPtr scaler_;
};

// Allocates `frame`'s buffers for its format, width and height, with FFmpeg's alignment.
void AllocateBuffers(AVFrame* frame);

} // namespace Convert
