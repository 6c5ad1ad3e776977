#include "window/FrameExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <cstdint>

namespace FrameExport {

bool HasFrame(const Module1::ViewerState& state)
{
    return state.LoadState == 0 && state.FrameCount > 0;
}

QImage FrameImage(const Module1::ViewerState& state, MemoryBudget::Bytes pictureBytes)
{
    if (!HasFrame(state)) {
        return {};
    }
    const std::int64_t width = std::int64_t{state.MaxX} + 1;
    const std::int64_t height = std::int64_t{state.MaxY} + 1;
    const auto size = static_cast<std::size_t>(width * height);
    if (width > INT32_MAX || height > INT32_MAX || state.RedPlane.size() != size ||
        state.GreenPlane.size() != size || state.BluePlane.size() != size) {
        return {};
    }
    // The planes and the picture stay while the image is made, written and put on the clipboard.
    const MemoryBudget::Bytes held = MemoryBudget::Add(MemoryBudget::Mul(size, 3), pictureBytes);
    if (MemoryBudget::Add(held, MemoryBudget::Mul(size, 4)) >
        MemoryBudget::Budget(MemoryBudget::Current())) {
        return {};
    }
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    if (image.isNull()) {
        return {};
    }
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        const std::size_t start = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < image.width(); ++x) {
            const std::size_t i = start + static_cast<std::size_t>(x);
            row[x] = 0xFF000000u | std::uint32_t{state.RedPlane[i]} << 16 |
                     std::uint32_t{state.GreenPlane[i]} << 8 | state.BluePlane[i];
        }
    }
    return image;
}

QString ProposedPath(const Module1::ViewerState& state, int frame)
{
    const QFileInfo file(QFile::decodeName(QByteArray::fromStdString(state.FilePath)));
    return file.absoluteDir().filePath(file.completeBaseName() + '-' + QString::number(frame) +
                                       ".png");
}

std::optional<QString> SavePng(const QImage& image, const QString& path)
{
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isFile()) {
        return QObject::tr("not a regular file");
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    QImageWriter writer(&file, "png");
    if (!writer.write(image)) {
        file.cancelWriting();
        return writer.errorString();
    }
    if (!file.commit()) {
        return file.errorString();
    }
    return std::nullopt;
}

} // namespace FrameExport
