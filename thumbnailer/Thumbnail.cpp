// SPDX-License-Identifier: MIT
#include "thumbnailer/Thumbnail.h"

#include "core/OutputFile.h"
#include "render/Scaler.h"

#include <QBuffer>
#include <QImageWriter>
#include <new>

namespace Thumbnail {
namespace {

std::int32_t CeilDiv(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int32_t>((a + b - 1) / b);
}

// A target whose long side is `size` and whose short side is rounded up, so the scaler's fit
// spans the whole long side; the frame then lands in it with at most one spare row or column.
QSize TargetFor(std::int32_t width, std::int32_t height, int size)
{
    if (width >= height) {
        return {size, CeilDiv(std::int64_t{size} * height, width)};
    }
    return {CeilDiv(std::int64_t{size} * width, height), size};
}

} // namespace

QImage Scale(const FirstFrame::Frame& frame, int size)
{
    const QSize target = TargetFor(frame.width, frame.height, size);
    QImage image(target, QImage::Format_RGB32);
    if (image.isNull()) {
        throw std::bad_alloc();
    }
    if (frame.black) {
        image.fill(Qt::black);
        return image;
    }
    const auto stride = static_cast<std::int32_t>(image.bytesPerLine() / 4);
    if (t_scale_to_dib(frame.Plane(0), frame.Plane(1), frame.Plane(2),
                       reinterpret_cast<std::uint32_t*>(image.bits()), frame.width, frame.height,
                       target.width(), target.height(), stride) != 0) {
        // The image's pixels were never written: nothing of it may reach the file.
        throw Failure(frame.path, "the frame could not be scaled");
    }
    const Scaler::FitRect fit =
        Scaler::FitInside(frame.width, frame.height, target.width(), target.height());
    if (fit.width == target.width() && fit.height == target.height()) {
        return image;
    }
    // Leave out the spare border row or column without copying: the result looks into the
    // same pixels and keeps them alive.
    const qsizetype bytesPerLine = image.bytesPerLine();
    uchar* start = image.bits() + fit.y * bytesPerLine + fit.x * 4;
    auto* owner = new QImage(std::move(image));
    return QImage(
        start, fit.width, fit.height, bytesPerLine, QImage::Format_RGB32,
        [](void* pixels) { delete static_cast<QImage*>(pixels); }, owner);
}

void WritePng(const QImage& image, const std::string& path)
{
    // Qt only encodes; the file itself is written by name as raw bytes, so a name that is not
    // valid in the locale's encoding stays exactly the name given.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) {
        throw Failure(path, "the PNG could not be encoded: " + writer.errorString().toStdString());
    }
    Output::OutputFile file = Output::OutputFile::Create(path, Output::Existing::Replace);
    file.WriteAt(0, {reinterpret_cast<const std::uint8_t*>(png.constData()),
                     static_cast<std::size_t>(png.size())});
    file.Commit();
}

} // namespace Thumbnail
