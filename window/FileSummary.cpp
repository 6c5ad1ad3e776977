// SPDX-License-Identifier: MIT
#include "window/FileSummary.h"

#include <QFile>
#include <QFileInfo>

namespace FileSummary {

// Compares how many frames the file reports as complete with the count its header gives. With 40
// complete out of 48, this returns 40, the first incomplete frame counting from 0.
std::optional<std::int32_t> TruncatedFrom(const Module1::ViewerState& state)
{
    const std::int32_t whole = state.FileNumber->CompleteFrames();
    if (whole >= state.FrameCount) {
        return std::nullopt;
    }
    return whole;
}

QString Text(const Module1::ViewerState& state)
{
    if (state.LoadState != 0) {
        return QObject::tr("No animation loaded");
    }
    // FilePath holds the name's bytes as the file system has them. They are decoded for display,
    // and only the file name is kept, not the folder.
    QString text =
        QFileInfo(QFile::decodeName(QByteArray::fromStdString(state.FilePath))).fileName();
    const QString frames = state.FrameCount == 1 ? QObject::tr("1 frame")
                                                 : QObject::tr("%1 frames").arg(state.FrameCount);
    // Widened to 64 bits before adding 1, so that the largest coordinate cannot wrap when it
    // becomes a size.
    text += '\n' + QObject::tr("%1 x %2 pixels, %3")
                       .arg(std::int64_t{state.MaxX} + 1)
                       .arg(std::int64_t{state.MaxY} + 1)
                       .arg(frames);
    // An animation with no frames never gets a truncation line.
    if (state.FrameCount > 0) {
        if (const auto from = TruncatedFrom(state)) {
            text += '\n' + QObject::tr("truncated from frame %1").arg(*from);
        }
    }
    return text;
}

QString Folder(const Module1::ViewerState& state)
{
    // An empty path gives an empty folder, so the dialog opens at its own default place.
    if (state.FilePath.empty()) {
        return {};
    }
    return QFileInfo(QFile::decodeName(QByteArray::fromStdString(state.FilePath))).absolutePath();
}

} // namespace FileSummary
