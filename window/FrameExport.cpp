// SPDX-License-Identifier: MIT
#include "window/FrameExport.h"

#include "core/OutputFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <cstdint>

namespace FrameExport {

QImage FrameImage(const Scaler::Frame& frame, MemoryBudget::Bytes heldBytes)
{
    if (frame.width <= 0 || frame.height <= 0) {
        return {};
    }
    // Everything held stays while the image is made, written and put on the clipboard.
    const MemoryBudget::Bytes pixels =
        MemoryBudget::Mul(static_cast<MemoryBudget::Bytes>(frame.width),
                          static_cast<MemoryBudget::Bytes>(frame.height));
    if (MemoryBudget::Add(heldBytes, MemoryBudget::Mul(pixels, 4)) >
        MemoryBudget::Budget(MemoryBudget::Current())) {
        return {};
    }
    QImage image(frame.width, frame.height, QImage::Format_RGB32);
    if (image.isNull()) {
        return {};
    }
    if (frame.Black()) {
        image.fill(Qt::black);
        return image;
    }
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        const std::size_t start =
            static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.stride);
        for (int x = 0; x < image.width(); ++x) {
            const std::size_t i = start + static_cast<std::size_t>(x);
            row[x] = 0xFF000000u | std::uint32_t{frame.red[i]} << 16 |
                     std::uint32_t{frame.green[i]} << 8 | frame.blue[i];
        }
    }
    return image;
}

QString ProposedPath(const Module1::ViewerState& state, const QString& tag, int frame)
{
    const QFileInfo file(QFile::decodeName(QByteArray::fromStdString(state.FilePath)));
    const QString middle = tag.isEmpty() ? QString("-") : '-' + tag + '-';
    return file.absoluteDir().filePath(file.completeBaseName() + middle + QString::number(frame) +
                                       ".png");
}

std::optional<QString> SavePng(const QImage& image, const QString& path)
{
    // Encoded in memory first, then written through the converter's output file: every write is
    // checked (a full disk shows on the write that fails, not only on a close), the file gets
    // its name only when complete, and a symbolic link to nothing is refused rather than
    // followed to create a file elsewhere.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) {
        return writer.errorString();
    }
    try {
        Output::OutputFile file = Output::OutputFile::Create(QFile::encodeName(path).toStdString(),
                                                             Output::Existing::Replace);
        file.WriteAt(0, {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                         static_cast<std::size_t>(bytes.size())});
        file.Commit();
    } catch (const Failure& e) {
        // what() is "<path>: <reason>"; the caller names the path itself.
        const std::string text = e.what();
        const std::string prefix = QFile::encodeName(path).toStdString() + ": ";
        return QString::fromLocal8Bit(text.starts_with(prefix) ? text.substr(prefix.size()) : text);
    }
    return std::nullopt;
}

} // namespace FrameExport
