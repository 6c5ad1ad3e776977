// SPDX-License-Identifier: MIT
#include "convert/CompareInput.h"

#include "convert/Convert.h"
#include "convert/FrameMemory.h"
#include "convert/InputFrames.h"
#include "convert/QnmSource.h"
#include "core/Failure.h"

#include <algorithm>
#include <vector>

namespace Convert {
namespace {

// The QNM side. Frames are read by index into one buffer of three planes, each PlaneSize bytes,
// one after another. The pointers that Planes returns are overwritten by the next call to Next.
class QnmInput final : public CompareInput
{
public:
    // source_ is declared before count_, so it is opened before count_ reads its frame count.
    // Reordering the members would read an unopened source. count_ is the smaller of the file's
    // frames and --frames: 100 frames with --frames 30 gives 30, with --frames 500 gives 100, and
    // without --frames value_or yields 100 itself.
    QnmInput(const std::string& path, const Options& o)
        : CompareInput(path), source_(QnmSource::Open(path)),
          count_(std::min(source_.FrameCount(), o.frames.value_or(source_.FrameCount())))
    {
        // The frame size goes through CheckFrameMemory before the three planes are allocated.
        CheckFrameMemory(path, source_.Width(), source_.Height());
        planes_.resize(3 * static_cast<std::size_t>(source_.PlaneSize()));
    }

    bool Next() override
    {
        if (next_ == count_) {
            return false;
        }
        // The missing bytes of a truncated file would compare as black: a difference that is
        // not in the frames.
        if (next_ >= source_.CompleteFrames()) {
            throw Failure(Path(),
                          "truncated: frame " + std::to_string(next_) + " is not all in the file");
        }
        // next_ moves on only after a successful read, so a throwing read leaves it at the failed
        // frame.
        source_.ReadFrame(next_++, planes_.data());
        return true;
    }

    std::int32_t Width() const override { return source_.Width(); }
    std::int32_t Height() const override { return source_.Height(); }
    std::optional<std::int32_t> Count() const override { return count_; }

    FrameDifference::Planes Planes() const override
    {
        const auto size = static_cast<std::size_t>(source_.PlaneSize());
        return {planes_.data(), planes_.data() + size, planes_.data() + 2 * size};
    }

private:
    QnmSource source_;
    std::int32_t count_;
    std::int32_t next_ = 0;
    std::vector<std::uint8_t> planes_;
};

// The side read through FFmpeg: every call is passed to the InputFrames that OpenFrames returns,
// opened with InputFrames::Damage::Fail.
class MediaInput final : public CompareInput
{
public:
    MediaInput(const std::string& path, const Options& o)
        : CompareInput(path), frames_(OpenFrames(path, o, InputFrames::Damage::Fail))
    {
    }

    bool Next() override { return frames_->Next(); }
    std::int32_t Width() const override { return frames_->Width(); }
    std::int32_t Height() const override { return frames_->Height(); }
    // Empty when only decoding every frame would tell the count.
    std::optional<std::int32_t> Count() const override { return frames_->KnownCount(); }
    FrameDifference::Planes Planes() const override
    {
        return {frames_->Plane(0), frames_->Plane(1), frames_->Plane(2)};
    }

private:
    std::unique_ptr<InputFrames> frames_;
};

} // namespace

std::unique_ptr<CompareInput> CompareInput::Open(const std::string& path, const Options& o)
{
    // The choice follows IsQnm, by the name or the first bytes; anything else goes to FFmpeg.
    if (IsQnm(path)) {
        return std::make_unique<QnmInput>(path, o);
    }
    return std::make_unique<MediaInput>(path, o);
}

} // namespace Convert
