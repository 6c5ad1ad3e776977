// SPDX-License-Identifier: MIT
#include "thumbnailer/FirstFrame.h"

#include "core/AnimationFile.h"
#include "core/QnmFormat.h"
#include "core/QnmReader.h"

#include <optional>
#include <span>
#include <string>

namespace FirstFrame {
namespace {

// Why a header the shared reader accepts still gives no thumbnail, or nothing when it does.
std::optional<std::string> ThumbnailProblem(const QnmFormat::Header& header)
{
    if (header.FrameCount < 1) {
        return "the animation has no frames";
    }
    return std::nullopt;
}

} // namespace

const std::uint8_t* Frame::Plane(int channel) const
{
    if (planes.empty()) {
        return nullptr;
    }
    return planes.data() + static_cast<std::size_t>(channel) * static_cast<std::size_t>(width) *
                               static_cast<std::size_t>(height);
}

Frame Read(const std::string& path, MemoryBudget::Bytes alsoHeld)
{
    const auto file = Module1::AnimationFile::Open(path);
    QnmFormat::Header header;
    std::optional<std::string> problem = QnmFormat::ReadHeader(file, path, header);
    if (!problem) {
        problem = ThumbnailProblem(header);
    }
    if (problem) {
        throw Failure(path, *problem);
    }
    // The header check has bounded the plane by the file's length, but a sparse file can be as
    // long as its header claims without holding a byte.
    const auto planeSize =
        static_cast<std::size_t>(*QnmFormat::PlaneSize(header.MaxX, header.MaxY));
    MemoryBudget::Require(path, header.MaxX + std::int64_t{1}, header.MaxY + std::int64_t{1},
                          MemoryBudget::Add(MemoryBudget::Mul(3, planeSize), alsoHeld));
    Frame frame{path, header.MaxX + 1, header.MaxY + 1, std::vector<std::uint8_t>(3 * planeSize)};
    for (int c = 0; c < 3; ++c) {
        const auto offset = QnmFormat::PlaneOffset(header.MaxX, header.MaxY, header.FrameCount,
                                                   static_cast<QnmFormat::Channel>(c), 0);
        const std::span<std::uint8_t> plane(frame.planes.data() + c * planeSize, planeSize);
        if (!offset || file.ReadAt(*offset, plane) != static_cast<std::int64_t>(planeSize)) {
            throw Failure(path, "the file ends inside frame 0");
        }
    }
    return frame;
}

} // namespace FirstFrame
