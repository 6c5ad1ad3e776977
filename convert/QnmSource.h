// SPDX-License-Identifier: MIT
// A QNM animation read for export or --info, through the same header check as the viewer.
#pragma once

#include "core/AnimationFile.h"
#include "core/QnmFormat.h"
#include "core/QnmReader.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Convert {

class QnmSource
{
public:
    // Opens `path` and checks its header. Throws Failure with the shared reader's message. A
    // file too short for one plane is refused, unless `shortFile` accepts it (--info, which
    // reads no plane and says how much is missing, as the viewer shows such a file).
    static QnmSource Open(const std::string& path,
                          QnmFormat::ShortFile shortFile = QnmFormat::ShortFile::Refuse);

    std::int32_t Width() const { return header_.MaxX + 1; }
    std::int32_t Height() const { return header_.MaxY + 1; }
    std::int32_t FrameCount() const { return header_.FrameCount; }
    std::int64_t PlaneSize() const { return planeSize_; }
    // The length the header asks for, saturated at INT64_MAX; and the file's length now.
    std::int64_t ExpectedLength() const;
    std::int64_t ActualLength() const { return file_.Size(); }
    // Frames 0 to this minus one have every byte in the file; FrameCount() when complete.
    std::int32_t CompleteFrames() const;
    // The first frame with a plane past the format's 32-bit offset limit; nothing when none is.
    std::optional<std::int32_t> FirstFramePastOffsetLimit() const
    {
        return QnmFormat::FirstFramePastOffsetLimit(header_);
    }

    // Reads frame k into `planes` (red, green then blue, PlaneSize() bytes each). Bytes past the
    // end of a truncated file are black, as the viewer shows them. Throws Failure when a read
    // fails.
    void ReadFrame(std::int32_t k, std::uint8_t* planes) const;

private:
    std::string path_;
    Module1::AnimationFile file_;
    QnmFormat::Header header_;
    std::int64_t planeSize_ = 0;
};

// The report --info prints: frame size, frame count, expected and actual length, whether the
// file is complete, truncated (from which frame on) or has trailing bytes, and whether it passes
// the format's 32-bit offset limit.
std::string InfoText(const std::string& path, const QnmSource& source);

} // namespace Convert
