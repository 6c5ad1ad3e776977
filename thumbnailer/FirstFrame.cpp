// SPDX-License-Identifier: MIT
#include "thumbnailer/FirstFrame.h"

#include "core/AnimationFile.h"
#include "core/QnmFormat.h"
#include "core/QnmReader.h"

#include <optional>
#include <span>
#include <string>

namespace FirstFrame {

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
    // Read as the viewer reads it: a file shorter than its header promises shows as far as it
    // goes, black after its end.
    if (const auto problem =
            QnmFormat::ReadHeader(file, path, header, QnmFormat::ShortFile::Accept)) {
        throw Failure(path, *problem);
    }
    Frame frame{path, header.MaxX + 1, header.MaxY + 1, {}, header.FrameCount == 0};
    if (frame.noFrames) {
        return frame;
    }
    // The header's sizes are bounded by nothing but the budget: a short or sparse file can claim
    // frames of any size.
    const auto planeSize =
        static_cast<std::size_t>(*QnmFormat::PlaneSize(header.MaxX, header.MaxY));
    MemoryBudget::Require(path, frame.width, frame.height,
                          MemoryBudget::Add(MemoryBudget::Mul(3, planeSize), alsoHeld));
    frame.planes.resize(3 * planeSize);
    std::uint8_t* const bytes = frame.planes.data();
    if (!QnmFormat::ReadFrame(file, header, 0,
                              {std::span(bytes, planeSize), std::span(bytes + planeSize, planeSize),
                               std::span(bytes + 2 * planeSize, planeSize)})) {
        throw Failure(path, "frame 0 could not be read");
    }
    return frame;
}

} // namespace FirstFrame
