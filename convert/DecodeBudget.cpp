// SPDX-License-Identifier: MIT
#include "convert/DecodeBudget.h"

#include "convert/DisplayGeometry.h"
#include "convert/FrameMemory.h"

#include <algorithm>

namespace Convert {

MemoryBudget::Bytes DecodeBudget::Needed(const AVCodecContext* decoder, const AVFrame* frame) const
{
    // Both overloads size frames the same way; this one takes the size and pixel format from the
    // frame the decoder asks for.
    return Needed(decoder, frame->width, frame->height, frame->format);
}

MemoryBudget::Bytes DecodeBudget::Needed(const AVCodecContext* decoder, int width, int height,
                                         int format) const
{
    // The planes are counted at the size written, after the display stretch and --size. The
    // decoder frames are counted as max(thread_count, 1) + 1: 2 for thread_count 0, 9 for 8
    // threads.
    std::int32_t targetWidth = 0, targetHeight = 0;
    TargetSize(o_, width, height, sar, targetWidth, targetHeight);
    return ImportBytes(width, height, static_cast<AVPixelFormat>(format),
                       std::max(decoder->thread_count, 1) + 1, targetWidth, targetHeight);
}

void DecodeBudget::Check(const AVCodecContext* decoder, const AVFrame* frame) const
{
    std::int32_t width = 0, height = 0;
    // Frames FFmpeg cannot hold at the size written are refused first, with that message, before
    // the budget is compared.
    TargetSize(o_, frame->width, frame->height, sar, width, height);
    RequireFrameSize(path_, o_, width, height);
    const MemoryBudget::Bytes needed = Needed(decoder, frame);
    // The budget is taken again at each call, from the memory available now.
    const MemoryBudget::Bytes budget = MemoryBudget::Budget(MemoryBudget::Current());
    if (needed > budget) {
        throw Failure(path_, TooLarge(frame->width, frame->height, needed, budget));
    }
}

std::string DecodeBudget::TooLarge(int width, int height, MemoryBudget::Bytes needed,
                                   MemoryBudget::Bytes budget) const
{
    const std::string asked = SizeAsked(o_);
    // Without --size the figures are the decoded frame's. With it, the message begins with the
    // --size asked and gives the size written.
    if (asked.empty()) {
        return MemoryBudget::TooLargeReason(width, height, needed, budget);
    }
    // The frames written are what --size makes too large, and what the user can change.
    std::int32_t targetWidth = 0, targetHeight = 0;
    TargetSize(o_, width, height, sar, targetWidth, targetHeight);
    return asked + MemoryBudget::TooLargeReason(targetWidth, targetHeight, needed, budget);
}

void DecodeBudget::ThrowIfRefused() const
{
    // The mutex is needed because GetBuffer records refusals from the decoder's own threads.
    const std::lock_guard lock(mutex_);
    if (refusal_) {
        throw *refusal_;
    }
}

Failure DecodeBudget::RanOut(const AVCodecContext* decoder, const AVFrame* frame) const
{
    // Some decoders ask for buffers of no size yet (H.264's first picture).
    const bool sized = frame != nullptr && frame->width > 0 && frame->height > 0;
    const int width = sized ? frame->width : decoder->width;
    const int height = sized ? frame->height : decoder->height;
    const MemoryBudget::Bytes needed =
        Needed(decoder, width, height, sized ? frame->format : decoder->pix_fmt);
    const MemoryBudget::Bytes budget = MemoryBudget::Budget(MemoryBudget::Current());
    // When the frames would have fitted, the budget was not the cause, so the message says
    // FFmpeg's own allocation failed.
    return Failure(path_, TooLarge(width, height, needed, budget) +
                              (needed > budget ? "" : " and FFmpeg's own buffers did not fit"));
}

int DecodeBudget::GetBuffer(AVCodecContext* decoder, AVFrame* frame, int flags)
{
    // decoder->opaque must point to the DecodeBudget that installed this callback.
    auto* self = static_cast<DecodeBudget*>(decoder->opaque);
    std::optional<Failure> refusal;
    try {
        // Check throws rather than returns, so its Failure is kept here and turned into an error
        // code; an exception must not pass back through FFmpeg's C code.
        self->Check(decoder, frame);
    } catch (const Failure& tooLarge) {
        refusal.emplace(tooLarge);
    }
    // A decoder may turn a failed allocation into "invalid data" (H.264 does): the refusal
    // kept here tells it from damage.
    const int e = refusal ? AVERROR(ENOMEM) : avcodec_default_get_buffer2(decoder, frame, flags);
    if (e == AVERROR(ENOMEM) && !refusal) {
        refusal.emplace(self->RanOut(decoder, frame));
    }
    if (refusal) {
        const std::lock_guard lock(self->mutex_);
        // Only the first refusal is kept, since several threads can each fail on their own frame;
        // ThrowIfRefused later reports that one.
        if (!self->refusal_) {
            self->refusal_.emplace(*refusal);
        }
    }
    return e;
}

} // namespace Convert
