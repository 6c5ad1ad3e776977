// SPDX-License-Identifier: MIT
#include "core/RawFrameSource.h"

#include "core/RawAnswers.h"
#include "core/RawNameClues.h"

namespace Module1 {

bool HasRawExtension(const std::string& path)
{
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // A dot before the last slash belongs to a folder name: "/clips.v2/take" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return false;
    }
    // The extension is passed without its dot; "clip." passes an empty one.
    return RawGeometry::IsRawExtension(std::string_view(path).substr(dot + 1));
}

RawFrameSource::RawFrameSource(AnimationFile file, const RawGeometry::Geometry& geometry,
                               const RawVideo::Colour& colour)
    : RawVideoSource(std::move(file), *geometry.format, colour, geometry.width, geometry.height),
      geometry_(geometry), frames_(0)
{
    const std::int64_t size = file_.Size();
    // Fixed at open from the whole frames the file then holds; zero-byte frames or an empty file
    // give 0 to ShownFrames.
    frames_ = ShownFrames(FrameBytes() > 0 && size > 0 ? size / FrameBytes() : 0);
}

std::unique_ptr<RawFrameSource> RawFrameSource::Open(const std::string& path,
                                                     const RawGeometry::Geometry& geometry,
                                                     const RawVideo::Colour& colour)
{
    return std::unique_ptr<RawFrameSource>(
        new RawFrameSource(AnimationFile::Open(path), geometry, colour));
}

OpenedSource RawFrameSource::OpenByName(const std::string& path)
{
    return OpenSettled(path, {});
}

OpenedSource RawFrameSource::OpenSettled(const std::string& path, const RawSettling& raw)
{
    AnimationFile file = AnimationFile::Open(path);
    const std::int64_t length = file.Size();
    const RawGeometry::Guess guess = RawGeometry::FromName(path, length, raw.given);
    std::optional<RawGeometry::Geometry> geometry;
    // The rate is the user's only when given outright, remembered or answered; a rate read from
    // the name leaves this false.
    bool rateChosen = raw.given.rate.has_value();
    // Order of precedence: a settled name, then a remembered answer, then the ask callback, else a
    // refusal naming the reason.
    if (guess.settled) {
        geometry = guess.best;
    } else if (auto remembered = raw.remember ? RawAnswers::Recall(path, length) : std::nullopt) {
        geometry = remembered;
        rateChosen = true;
    } else if (raw.ask) {
        geometry = raw.ask(path, guess);
        if (!geometry) {
            // An empty message with no source tells callers the user declined, not that opening
            // failed.
            return {nullptr, std::string()}; // declined: the user knows why
        }
        rateChosen = true;
        if (raw.remember) {
            // Remember's result is ignored: when the store cannot be written the file still opens
            // with this answer.
            RawAnswers::Remember(path, length, *geometry);
        }
    } else {
        return {nullptr, "cannot tell the frame size of this raw video: " + guess.reason};
    }
    auto source =
        std::unique_ptr<RawFrameSource>(new RawFrameSource(std::move(file), *geometry, {}));
    source->rateChosen_ = rateChosen;
    return {std::move(source), {}};
}

std::int64_t RawFrameSource::LeftoverBytes() const
{
    const std::int64_t size = file_.Size();
    // Bytes after the last whole frame: a 1000-byte file of 300-byte frames leaves 100.
    return FrameBytes() > 0 && size > 0 ? size % FrameBytes() : 0;
}

std::int32_t RawFrameSource::CompleteFrames() const
{
    const std::int64_t size = file_.Size();
    // The lesser of the count at open and the whole frames now held, so a file cut since opening
    // reports fewer.
    return std::min(frames_, ShownFrames(size > 0 ? size / FrameBytes() : 0));
}

std::optional<std::int64_t> RawFrameSource::FrameOffset(std::int32_t k) const
{
    if (k < 0 || k >= frames_) {
        return std::nullopt;
    }
    // Widened before multiplying so large frames at high indices do not overflow 32 bits.
    const std::int64_t offset = std::int64_t{k} * FrameBytes();
    if (offset + FrameBytes() > file_.Size()) {
        return std::nullopt; // cut since it was opened: black, not a part frame
    }
    return offset;
}

} // namespace Module1
