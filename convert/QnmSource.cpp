// SPDX-License-Identifier: MIT
#include "convert/QnmSource.h"

#include "core/Failure.h"
#include "core/QnmReader.h"

#include <algorithm>
#include <limits>
#include <span>

namespace Convert {
namespace {

// Wraps a QNM file for the converter: Open checks the header through QnmFormat, keeps the open
// file and works out the plane size once, and the getters and ReadFrame then use that header and
// file without reading the header again. InfoText builds the --info report by comparing the length
// the header asks for with the file's current length, and says whether the file is complete, has
// trailing bytes or is truncated and from which frame. kMaxLength is both the value ExpectedLength
// saturates to and the marker InfoText prints as "more than 2^63".
constexpr std::int64_t kMaxLength = std::numeric_limits<std::int64_t>::max();

} // namespace

QnmSource QnmSource::Open(const std::string& path, QnmFormat::ShortFile shortFile)
{
    QnmSource source;
    source.path_ = path;
    source.file_ = Module1::AnimationFile::Open(path);
    // ReadHeader returns a problem text when the header is refused; `shortFile` decides whether a
    // file too short for one plane still passes.
    if (auto problem = QnmFormat::ReadHeader(source.file_, path, source.header_, shortFile)) {
        throw Failure(path, *problem);
    }
    // Reached only after ReadHeader accepted the header, and PlaneSize's result is dereferenced
    // directly.
    source.planeSize_ = *QnmFormat::PlaneSize(source.header_.MaxX, source.header_.MaxY);
    return source;
}

std::int64_t QnmSource::ExpectedLength() const
{
    // A length that does not fit int64 comes back empty and becomes kMaxLength, which InfoText
    // recognises by equality.
    return QnmFormat::FileLength(header_).value_or(kMaxLength);
}

std::int32_t QnmSource::CompleteFrames() const
{
    return QnmFormat::CompleteFrames(header_, ActualLength());
}

void QnmSource::ReadFrame(std::int32_t k, std::uint8_t* planes) const
{
    // `planes` must hold 3 * planeSize_ bytes back to back; e.g. with 64000-byte planes, green
    // starts at byte 64000 and blue at 128000.
    const auto size = static_cast<std::size_t>(planeSize_);
    if (!QnmFormat::ReadFrame(file_, header_, k,
                              {std::span(planes, size), std::span(planes + size, size),
                               std::span(planes + 2 * size, size)})) {
        throw Failure(path_, "frame " + std::to_string(k) + " could not be read");
    }
}

std::string InfoText(const std::string& path, const QnmSource& source)
{
    const std::int64_t expected = source.ExpectedLength();
    const std::int64_t actual = source.ActualLength();
    std::string text = path + ": QNM animation\n";
    text += "frame size: " + std::to_string(source.Width()) + " x " +
            std::to_string(source.Height()) + " pixels (" + std::to_string(source.PlaneSize()) +
            " bytes per plane)\n";
    text += "frames: " + std::to_string(source.FrameCount()) + "\n";
    text += "expected length: " +
            (expected == kMaxLength ? std::string("more than 2^63") : std::to_string(expected)) +
            " bytes\n";
    text += "actual length: " + std::to_string(actual) + " bytes\n";
    if (actual == expected) {
        text += "complete\n";
    } else if (actual > expected) {
        text += "trailing bytes: " + std::to_string(actual - expected) +
                " after the last frame (ignored)\n";
    } else {
        // Reached only when actual < expected; e.g. complete = 3 means frames 0 to 2 are whole and
        // pixels are missing from frame 3 on.
        const std::int32_t complete = source.CompleteFrames();
        text += "truncated: " + std::to_string(expected - actual) +
                " bytes missing; pixels are missing from frame " + std::to_string(complete) +
                " on (" +
                (complete == 0 ? std::string("no frame is complete")
                               : "frames 0 to " + std::to_string(complete - 1) + " are complete") +
                ")\n";
    }
    if (const auto past = source.FirstFramePastOffsetLimit()) {
        text += "past the 32-bit offset limit: frames from " + std::to_string(*past) +
                " on have planes beyond byte " + std::to_string(QnmFormat::kMaxPlaneOffset) +
                " (qnmview reads them; readers that seek with 32-bit offsets do not)\n";
    }
    return text;
}

} // namespace Convert
