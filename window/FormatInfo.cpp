// SPDX-License-Identifier: MIT
#include "window/FormatInfo.h"

#include "core/RawVideoSource.h"

#include <QObject>

namespace FormatInfo {
namespace {

// Gives the source only while state.LoadState is 0 and state.FileNumber holds a RawVideoSource.
// Any other source, or none, gives null, so both functions below return nothing for it.
const Module1::RawVideoSource* RawSource(const Module1::ViewerState& state)
{
    return state.LoadState == 0
               ? dynamic_cast<const Module1::RawVideoSource*>(state.FileNumber.get())
               : nullptr;
}

} // namespace

QStringList Lines(const Module1::ViewerState& state)
{
    const auto* source = RawSource(state);
    if (source == nullptr) {
        return {};
    }
    QStringList lines{QString::fromStdString(source->FormatName())};
    // The leftover count is shown against the size of one whole frame. A file that ends on a frame
    // boundary adds no second line.
    if (const std::int64_t leftover = source->LeftoverBytes(); leftover > 0) {
        lines << QObject::tr("a short last frame (%1 of %2 bytes) is left out")
                     .arg(leftover)
                     .arg(source->FrameBytes());
    }
    return lines;
}

QString Samples(const Module1::ViewerState& state, std::int32_t k, std::int32_t x, std::int32_t y)
{
    const auto* source = RawSource(state);
    const auto samples = source != nullptr ? source->SamplesAt(k, x, y) : std::nullopt;
    if (!samples) {
        return {};
    }
    QStringList parts;
    for (std::size_t i = 0; i < samples->names.size(); ++i) {
        // A null name marks a slot the format lacks, and its value is skipped. The bit depth is
        // appended once, after all named samples.
        if (samples->names[i] != nullptr) {
            parts << QString("%1 %2").arg(QLatin1String(samples->names[i])).arg(samples->values[i]);
        }
    }
    return parts.join(' ') + QString(" (%1-bit)").arg(samples->bitDepth);
}

} // namespace FormatInfo
