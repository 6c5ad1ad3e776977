// SPDX-License-Identifier: MIT
#include "core/QnmFrameSource.h"

#include "core/QnmReader.h"
#include "core/RawFrameSource.h"
#include "core/Y4mFrameSource.h"
#include "core/Y4mHeader.h"

#include <array>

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
    return OpenSource(path, RawSettling{});
}

OpenedSource OpenSource(const std::string& path, const RawSettling& raw)
{
    // What a file says of itself comes first; a raw file has no header, only its name.
    std::array<std::uint8_t, 10> start{};
    const AnimationFile file = AnimationFile::Open(path);
    const std::int64_t got = file.ReadAt(0, start);
    const std::span<const std::uint8_t> first(
        start.data(), static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
    if (Y4m::HasMagic(first)) {
        return Y4mFrameSource::Open(path);
    }
    if (!QnmFormat::HasMagic(first) && HasRawExtension(path)) {
        return RawFrameSource::OpenSettled(path, raw);
    }
    return QnmFrameSource::Open(path);
}

} // namespace Module1
