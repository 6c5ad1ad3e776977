// SPDX-License-Identifier: MIT
#include "convert/DecodeBudget.h"

#include "convert/DisplayGeometry.h"
#include "convert/FrameMemory.h"

#include <algorithm>

namespace Convert {

MemoryBudget::Bytes DecodeBudget::Needed(const AVCodecContext* decoder, const AVFrame* frame) const
{
    std::int32_t width = 0, height = 0;
    TargetSize(o_, frame->width, frame->height, sar, width, height);
    return ImportBytes(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                       std::max(decoder->thread_count, 1) + 1, width, height);
}

void DecodeBudget::Check(const AVCodecContext* decoder, const AVFrame* frame) const
{
    MemoryBudget::Require(path_, frame->width, frame->height, Needed(decoder, frame));
}

void DecodeBudget::ThrowIfRefused() const
{
    const std::lock_guard lock(mutex_);
    if (refusal_) {
        throw *refusal_;
    }
}

int DecodeBudget::GetBuffer(AVCodecContext* decoder, AVFrame* frame, int flags)
{
    auto* self = static_cast<DecodeBudget*>(decoder->opaque);
    try {
        self->Check(decoder, frame);
    } catch (const Failure& refusal) {
        const std::lock_guard lock(self->mutex_);
        self->refusal_.emplace(refusal);
        return AVERROR(ENOMEM);
    }
    return avcodec_default_get_buffer2(decoder, frame, flags);
}

} // namespace Convert
