// SPDX-License-Identifier: MIT
// Scaling frame 0 to a thumbnail and writing it as a PNG.
#pragma once

#include "thumbnailer/FirstFrame.h"

#include <QImage>
#include <string>

namespace Thumbnail {

constexpr int kMaxSize = 4096;

// The frame scaled with the viewer's scaler so that its longest side is `size` pixels (aspect
// kept); black for an animation with no frames. Throws Failure when the scaler refuses the frame,
// std::bad_alloc when the image cannot be had.
QImage Scale(const FirstFrame::Frame& frame, int size);

// Writes `image` as a PNG to `path`, a file name as raw bytes. The file appears only complete: a
// failed write leaves nothing, an existing regular file is replaced only on success, and anything
// else (a FIFO, a device, a folder) is never touched. Throws Failure.
void WritePng(const QImage& image, const std::string& path);

} // namespace Thumbnail
