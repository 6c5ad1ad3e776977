// SPDX-License-Identifier: MIT
// The memory budget of decoding: a frame whose decoding and planes would not fit is refused
// before the decoder allocates it.
#pragma once

#include "convert/Av.h"
#include "convert/Options.h"
#include "core/MemoryBudget.h"

#include <mutex>
#include <optional>
#include <string>

namespace Convert {

// Refuses a frame whose decoding and planes would not fit the memory budget before the decoder
// allocates it: the decoder asks for every frame's buffers through GetBuffer, from its own
// threads too.
class DecodeBudget
{
public:
    DecodeBudget(const std::string& path, const Options& o) : path_(path), o_(o) {}

    // What importing frames like `frame` holds: the planes, the scaler's scratch frame and a
    // frame for each decoding thread and one more.
    MemoryBudget::Bytes Needed(const AVCodecContext* decoder, const AVFrame* frame) const;

    // Throws Failure naming the input when frames like `frame` do not fit, or FFmpeg cannot hold
    // frames of the size they are written at.
    void Check(const AVCodecContext* decoder, const AVFrame* frame) const;

    // The pixel aspect the frames are expected to have, for their displayed size.
    AVRational sar{1, 1};

    // The refusal GetBuffer made, if any: the budget's, or memory the allocator would not give.
    void ThrowIfRefused() const;

    // The refusal for frames like `frame` when an allocation inside FFmpeg failed: the budget's
    // message with its figures, and, when the frames alone would have fitted, that FFmpeg's own
    // buffers did not.
    // Frames of the decoder's size when `frame` has none.
    Failure RanOut(const AVCodecContext* decoder, const AVFrame* frame = nullptr) const;

    // The decoder's get_buffer2, with the budget as the decoder's opaque pointer.
    static int GetBuffer(AVCodecContext* decoder, AVFrame* frame, int flags);

private:
    MemoryBudget::Bytes Needed(const AVCodecContext* decoder, int width, int height,
                               int format) const;
    // The budget's reason for frames of `width` x `height`, naming the size written when --size
    // asks for one.
    std::string TooLarge(int width, int height, MemoryBudget::Bytes needed,
                         MemoryBudget::Bytes budget) const;

    std::string path_;
    const Options& o_;
    mutable std::mutex mutex_;
    std::optional<Failure> refusal_;
};

} // namespace Convert
