// SPDX-License-Identifier: MIT
// Proof that a lossless export is lossless: every packet the encoder makes is decoded again and
// compared with the frame it was made from. An encoder that loses pixels (FFV1 of FFmpeg 5.1 does,
// on frames 2 pixels wide or high) then fails the export instead of writing a wrong file.
#pragma once

#include "convert/Av.h"
#include "convert/PlaneScaler.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Convert {

class LosslessCheck
{
public:
    // The frame a packet's timestamp stands for: its number in the source, for messages, and its
    // red, green and blue planes one after another.
    struct Expected
    {
        std::int32_t number;
        const std::uint8_t* planes;
    };
    using Source = std::function<Expected(std::int64_t pts)>;

    // `encoder` is open. Throws Failure (named `output`) when no decoder reads its packets.
    LosslessCheck(const std::string& output, const AVCodecContext* encoder, Source source);

    // Decodes `packet` and compares each frame that comes out. Throws Failure on a difference.
    void Check(const AVPacket* packet);
    // Decodes what is left; throws Failure unless `frames` frames in all came back equal.
    void Finish(std::int64_t frames);

private:
    void Receive();
    void Compare(const AVFrame* frame);

    std::string output_;
    std::string encoderName_;
    Source source_;
    CodecPtr decoder_;
    FramePtr frame_;
    FrameToPlanes toPlanes_;
    std::vector<std::uint8_t> planes_;
    std::int64_t compared_ = 0;
};

} // namespace Convert
