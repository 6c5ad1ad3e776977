// SPDX-License-Identifier: MIT
#include "core/Y4mFrameSource.h"

#include <algorithm>

namespace Module1 {
namespace {

// Y4M says nothing of the matrix: FFmpeg's default, BT.601; the range where FFmpeg's X tag says.
RawVideo::Colour ColourOf(const Y4m::Header& header)
{
    return {RawVideo::Matrix::Bt601, header.range.value_or(RawVideo::Range::Limited)};
}

} // namespace

Y4mFrameSource::Y4mFrameSource(AnimationFile file, const Y4m::Header& header, Y4m::FrameTable table)
    : RawVideoSource(std::move(file), *header.format, ColourOf(header), header.width,
                     header.height),
      header_(header), table_(std::move(table)), frames_(ShownFrames(table_.FrameCount()))
{
}

OpenedSource Y4mFrameSource::Open(const std::string& path)
{
    AnimationFile file = AnimationFile::Open(path);
    std::vector<std::uint8_t> start(Y4m::kMaxHeaderLine);
    const std::int64_t got = file.ReadAt(0, start);
    if (got < 0) {
        throw Failure(path, "cannot read the file");
    }
    start.resize(static_cast<std::size_t>(got));
    auto parsed = Y4m::ParseHeader(start);
    if (auto* problem = std::get_if<std::string>(&parsed)) {
        return {nullptr, "damaged Y4M file: " + *problem};
    }
    const auto& header = std::get<Y4m::Header>(parsed);
    auto table = Y4m::FrameTable::Open(file, header);
    if (auto* problem = std::get_if<std::string>(&table)) {
        return {nullptr, "damaged Y4M file: " + *problem};
    }
    return {std::unique_ptr<FrameSource>(new Y4mFrameSource(
                std::move(file), header, std::move(std::get<Y4m::FrameTable>(table)))),
            {}};
}

std::int32_t Y4mFrameSource::CompleteFrames() const
{
    // The frames held in full when the file was opened; one cut since shows black when read.
    return frames_;
}

std::int64_t Y4mFrameSource::BytesAfterFrames() const
{
    if (table_.FrameCount() > frames_) {
        return 0; // frames past those shown, not a short one
    }
    const auto last = frames_ > 0 ? FrameOffset(frames_ - 1) : std::nullopt;
    const std::int64_t end = last ? *last + FrameBytes() : header_.lineLength;
    return std::max<std::int64_t>(file_.Size() - end, 0);
}

std::int64_t Y4mFrameSource::LeftoverBytes() const
{
    // The samples of a frame begun after the last whole one, its FRAME line not counted.
    const std::int64_t size = file_.Size();
    const auto last = frames_ > 0 ? FrameOffset(frames_ - 1) : std::nullopt;
    if (frames_ > 0 && !last) {
        return 0;
    }
    const std::int64_t end = last ? *last + header_.frameBytes : header_.lineLength;
    const std::int64_t line = Y4m::FrameLineAt(file_, end).value_or(0);
    return std::max<std::int64_t>(size - end - line, 0);
}

std::optional<std::int64_t> Y4mFrameSource::FrameOffset(std::int32_t k) const
{
    if (k < 0 || k >= frames_) {
        return std::nullopt;
    }
    return table_.SampleOffset(file_, k);
}

} // namespace Module1
