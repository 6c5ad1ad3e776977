// Scaling frame 0 to a thumbnail and writing it as a PNG.
#pragma once

#include "thumbnailer/FirstFrame.h"

#include <QImage>
#include <QString>

namespace Thumbnail {

constexpr int kMaxSize = 4096;

// The frame scaled with the viewer's scaler so that its longest side is `size` pixels (aspect
// kept). Throws std::bad_alloc when the image cannot be had.
QImage Scale(const FirstFrame::Frame& frame, int size);

// Writes `image` as a PNG. The file appears only complete: a failed write leaves nothing, and an
// existing file is replaced only on success. Returns false on failure.
bool WritePng(const QImage& image, const QString& path);

} // namespace Thumbnail
