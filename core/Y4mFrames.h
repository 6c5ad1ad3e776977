// SPDX-License-Identifier: MIT
// Where each frame's samples start in a Y4M file. Every frame is a FRAME line and then the
// header's frame bytes; when every FRAME line is as long as the first, frame k is found by
// arithmetic (and its line checked on every read). Otherwise, or as soon as a check fails, the
// file is scanned once for the lines' offsets: the index holds offsets, never samples.
#pragma once

#include "core/AnimationFile.h"
#include "core/Y4mHeader.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Y4m {

// A FRAME line may carry parameters; one longer than this is taken for damage.
constexpr std::int64_t kMaxFrameLine = 256;
// The index stops here: 8 MiB of offsets, whatever the file's length.
constexpr std::int32_t kMaxIndexedFrames = 1 << 20;

// Told how far a scan has come, in bytes of the file.
using ScanProgress = std::function<void(std::int64_t done, std::int64_t total)>;

class FrameTable
{
public:
    // Checks that the first frame starts with a FRAME line where the header ends, and learns
    // how the frames lie. Gives why not ("no FRAME line at byte 52: the header's size or colour
    // space does not match the frames") when the header lies about them.
    static std::variant<FrameTable, std::string> Open(const Module1::AnimationFile& file,
                                                      const Header& header,
                                                      const ScanProgress& progress = {});

    // The frames held in full when the file was opened; a short last frame is not counted. A
    // scan started later by a failed check leaves it as it was.
    std::int32_t FrameCount() const { return frameCount_; }
    bool Indexed() const;
    // Where frame k's samples start, its FRAME line checked now; nothing when it lies past the
    // end of the file or where the scan stopped at damage.
    std::optional<std::int64_t> SampleOffset(const Module1::AnimationFile& file,
                                             std::int32_t k) const;

private:
    struct Index
    {
        std::mutex lock;
        bool built = false;
        std::vector<std::int64_t> lineOffsets; // where each FRAME line starts
    };

    FrameTable(const Header& header, std::int64_t firstLine)
        : headerLength_(header.lineLength), frameBytes_(header.frameBytes), firstLine_(firstLine),
          index_(std::make_unique<Index>())
    {
    }
    std::int64_t ConstantOffset(std::int32_t k) const;
    void BuildIndex(const Module1::AnimationFile& file, const ScanProgress& progress) const;

    std::int64_t headerLength_;
    std::int64_t frameBytes_;
    std::int64_t firstLine_; // the first FRAME line with its newline
    std::int32_t frameCount_ = 0;
    std::unique_ptr<Index> index_;
};

// The length of the FRAME line at `offset` with its newline; nothing when there is none.
std::optional<std::int64_t> FrameLineAt(const Module1::AnimationFile& file, std::int64_t offset);

} // namespace Y4m
