// SPDX-License-Identifier: MIT
#include "core/Y4mFrames.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

namespace Y4m {
namespace {

// Every frame begins with this tag. The tag plus its newline, 6 bytes, is the shortest FRAME line
// there can be, and Open uses that length for a file that holds only its header.
constexpr std::string_view kFrameTag = "FRAME";

// Fits a 64-bit count into the 32-bit frame counts: a negative count becomes 0, and a count above
// INT32_MAX is held at INT32_MAX.
std::int32_t ClampFrames(std::int64_t frames)
{
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(frames, 0, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

std::optional<std::int64_t> FrameLineAt(const Module1::AnimationFile& file, std::int64_t offset)
{
    std::array<std::uint8_t, kMaxFrameLine> bytes{};
    const std::int64_t got = file.ReadAt(offset, bytes);
    if (got <= 0) {
        return std::nullopt;
    }
    const std::string_view line(reinterpret_cast<const char*>(bytes.data()),
                                static_cast<std::size_t>(got));
    // The tag must be followed by a newline, or by a space before parameters, so a word such as
    // FRAMES is refused. A bare FRAME at the very end of the file, with nothing after it, is
    // refused too.
    if (!line.starts_with(kFrameTag) || line.size() <= kFrameTag.size() ||
        (line[kFrameTag.size()] != '\n' && line[kFrameTag.size()] != ' ')) {
        return std::nullopt;
    }
    const auto newline = line.find('\n');
    if (newline == std::string_view::npos) {
        return std::nullopt;
    }
    // The length includes the newline, so a bare "FRAME\n" gives 6.
    return static_cast<std::int64_t>(newline) + 1;
}

std::variant<FrameTable, std::string> FrameTable::Open(const Module1::AnimationFile& file,
                                                       const Header& header,
                                                       const ScanProgress& progress)
{
    const std::int64_t size = file.Size();
    if (size <= header.lineLength) {
        // A file no longer than its header has no frames yet, but the table still needs a line
        // length for its arithmetic.
        return FrameTable(header, kFrameTag.size() + 1); // the header alone: no frames yet
    }
    const auto first = FrameLineAt(file, header.lineLength);
    if (!first) {
        return "no FRAME line at byte " + std::to_string(header.lineLength) +
               ": the header's size or colour space does not match the frames";
    }
    FrameTable table(header, *first);
    // One whole frame is its line plus its samples. For example, a 40-byte header, a 6-byte line,
    // 100 frame bytes and a 352-byte file give (352-40)/106 = 2 frames with 100 bytes left over.
    const std::int64_t stride = *first + header.frameBytes;
    table.frameCount_ = ClampFrames((size - header.lineLength) / stride);
    // The last whole frame in its place and nothing but a short frame after it: every line is
    // taken to have the first one's length, and each read checks its own.
    const std::int64_t rest = (size - header.lineLength) % stride;
    // ConstantOffset gives where the samples start, so subtracting the first line's length lands
    // on the last frame's FRAME line. That line must be as long as the first one.
    const bool lastInPlace =
        table.frameCount_ == 0 ||
        FrameLineAt(file, table.ConstantOffset(table.frameCount_ - 1) - *first) == *first;
    // The leftover bytes must begin with a FRAME line or be too short to hold the tag. Any other
    // leftover means the lines vary in length, and the file is scanned.
    const bool tailInPlace = rest == 0 || FrameLineAt(file, size - rest).has_value() ||
                             rest < static_cast<std::int64_t>(kFrameTag.size());
    if (!lastInPlace || !tailInPlace) {
        table.BuildIndex(file, progress);
        // After a scan, the count is the number of frames the scan found whole.
        table.frameCount_ =
            ClampFrames(static_cast<std::int64_t>(table.index_->lineOffsets.size()));
    }
    return table;
}

bool FrameTable::Indexed() const
{
    const std::lock_guard guard(index_->lock);
    return index_->built;
}

std::int64_t FrameTable::ConstantOffset(std::int32_t k) const
{
    // For example, with a 40-byte header, 6-byte lines and 100 frame bytes, frame 2's samples
    // start at 40 + 2*106 + 6 = 258.
    return headerLength_ + std::int64_t{k} * (firstLine_ + frameBytes_) + firstLine_;
}

void FrameTable::BuildIndex(const Module1::AnimationFile& file, const ScanProgress& progress) const
{
    const std::lock_guard guard(index_->lock);
    // Once the index is built, later calls do nothing, so the file is scanned at most once.
    if (index_->built) {
        return;
    }
    std::vector<std::int64_t> offsets;
    const std::int64_t size = file.Size();
    for (std::int64_t at = headerLength_;
         at < size && offsets.size() < static_cast<std::size_t>(kMaxIndexedFrames);) {
        const auto line = FrameLineAt(file, at);
        // The scan stops at the first offset that has no FRAME line or has too few bytes for a
        // whole frame. The frames before that point stay in the index.
        if (!line || at + *line + frameBytes_ > size) {
            break; // damage, or a short last frame
        }
        offsets.push_back(at);
        at += *line + frameBytes_;
        if (progress && offsets.size() % 256 == 0) {
            progress(at, size);
        }
    }
    index_->lineOffsets = std::move(offsets);
    index_->built = true;
}

std::optional<std::int64_t> FrameTable::SampleOffset(const Module1::AnimationFile& file,
                                                     std::int32_t k) const
{
    // A frame the file does not hold in full is not shown in part.
    auto whole = [&](std::int64_t offset) -> std::optional<std::int64_t> {
        if (offset + frameBytes_ > file.Size()) {
            return std::nullopt;
        }
        return offset;
    };
    if (k < 0) {
        return std::nullopt;
    }
    if (!Indexed()) {
        const std::int64_t offset = ConstantOffset(k);
        const auto line = FrameLineAt(file, offset - firstLine_);
        // Comparing the optional with firstLine_ is false both when there is no line and when the
        // line's length differs, so both cases fall through.
        if (line == firstLine_) {
            return whole(offset);
        }
        if (offset - firstLine_ >= file.Size()) {
            return std::nullopt; // past the end: black, and no reason to scan
        }
        // One line out of place switches this read, and every later one, to the scan's offsets.
        BuildIndex(file, {});
    }
    const std::lock_guard guard(index_->lock);
    if (static_cast<std::size_t>(k) >= index_->lineOffsets.size()) {
        return std::nullopt;
    }
    // The file may have changed since the scan: the line is checked as in the constant case.
    const std::int64_t start = index_->lineOffsets[static_cast<std::size_t>(k)];
    const auto line = FrameLineAt(file, start);
    return line ? whole(start + *line) : std::nullopt;
}

} // namespace Y4m
