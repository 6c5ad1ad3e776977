// SPDX-License-Identifier: MIT
// QNM files as a frame source: the header checked once, each frame's three planes read in place
// with pread at their offsets.
#pragma once

#include "core/FrameSource.h"
#include "core/QnmFormat.h"

namespace Module1 {

class QnmFrameSource final : public FrameSource
{
public:
    // A file shorter than one plane is accepted and shown as far as it goes, black after its end;
    // the memory budget guards what a tiny file with a huge header would ask for. Throws Failure
    // when the file cannot be opened or its header read.
    static OpenedSource Open(const std::string& path);

    std::string FormatName() const override { return "QNM"; }
    std::int32_t Width() const override { return header_.MaxX + 1; }
    std::int32_t Height() const override { return header_.MaxY + 1; }
    std::int32_t FrameCount() const override { return header_.FrameCount; }
    std::int32_t CompleteFrames() const override;
    bool HasBytes(std::int32_t k) const override;
    bool ReadFrame(std::int32_t k, const PlaneSpans& planes) const override;
    AnimationFile::Version CurrentVersion() const override { return file_.CurrentVersion(); }

private:
    QnmFrameSource(AnimationFile file, const QnmFormat::Header& header)
        : file_(std::move(file)), header_(header)
    {
    }

    AnimationFile file_;
    QnmFormat::Header header_;
};

} // namespace Module1
