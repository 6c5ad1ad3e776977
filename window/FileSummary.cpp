#include "window/FileSummary.h"

#include "core/QnmFormat.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace FileSummary {

std::optional<std::int32_t> TruncatedFrom(const Module1::ViewerState& state)
{
    // The blue planes come last, so frame k is whole when its blue plane ends inside the file.
    const auto plane = QnmFormat::PlaneSize(state.MaxX, state.MaxY);
    const auto blue = QnmFormat::PlaneOffset(state.MaxX, state.MaxY, state.FrameCount,
                                             QnmFormat::Channel::Blue, 0);
    const std::int64_t size = state.FileNumber.Size();
    if (!plane || *plane == 0 || !blue || size < 0) {
        return 0;
    }
    const std::int64_t whole = size < *blue ? 0 : (size - *blue) / *plane;
    if (whole >= state.FrameCount) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(whole);
}

QString Text(const Module1::ViewerState& state)
{
    if (state.LoadState != 0) {
        return QObject::tr("No animation loaded");
    }
    QString text =
        QFileInfo(QFile::decodeName(QByteArray::fromStdString(state.FilePath))).fileName();
    const QString frames = state.FrameCount == 1 ? QObject::tr("1 frame")
                                                 : QObject::tr("%1 frames").arg(state.FrameCount);
    text += '\n' + QObject::tr("%1 x %2 pixels, %3")
                       .arg(std::int64_t{state.MaxX} + 1)
                       .arg(std::int64_t{state.MaxY} + 1)
                       .arg(frames);
    if (state.FrameCount > 0) {
        if (const auto from = TruncatedFrom(state)) {
            text += '\n' + QObject::tr("truncated from frame %1").arg(*from);
        }
    }
    return text;
}

} // namespace FileSummary
