// SPDX-License-Identifier: MIT
#include "core/QnmFrameSource.h"

#include "core/QnmReader.h"

namespace Module1 {

OpenedSource QnmFrameSource::Open(const std::string& path)
{
    AnimationFile file = AnimationFile::Open(path);
    QnmFormat::Header header;
    if (auto rejection = QnmFormat::ReadHeader(file, path, header, QnmFormat::ShortFile::Accept)) {
        return {nullptr, std::move(rejection)};
    }
    return {std::unique_ptr<FrameSource>(new QnmFrameSource(std::move(file), header)), {}};
}

std::int32_t QnmFrameSource::CompleteFrames() const
{
    return QnmFormat::CompleteFrames(header_, file_.Size());
}

bool QnmFrameSource::HasBytes(std::int32_t k) const
{
    // The red plane comes first of a frame's three; past the end of the file, so are the others.
    const auto red = QnmFormat::PlaneOffset(header_.MaxX, header_.MaxY, header_.FrameCount,
                                            QnmFormat::Channel::Red, k);
    const std::int64_t size = file_.Size();
    // A frame whose offset cannot even be computed counts as held by any file longer than its
    // header: its planes are then budgeted as any others.
    return size < 0 || (red ? *red < size : size > QnmFormat::kHeaderSize);
}

bool QnmFrameSource::ReadFrame(std::int32_t k, const PlaneSpans& planes) const
{
    return QnmFormat::ReadFrame(file_, header_, k, planes);
}

OpenedSource OpenSource(const std::string& path)
{
    // The one format so far; another one is tried here before QNM's "not a Quenmoor animation".
    return QnmFrameSource::Open(path);
}

} // namespace Module1
