// SPDX-License-Identifier: MIT
// What the info box says of a raw video file (Y4M or raw YUV and RGB): its format with the matrix
// and range the frames are shown with, a short last frame left out, and the file's own samples
// under the pointer. A QNM file's box stays as it was: its samples are the R G B shown.
#pragma once

#include "core/Module1.h"

#include <QString>
#include <QStringList>

namespace FormatInfo {

// "Y4M 4:2:0 10-bit, BT.709 limited" or "raw yuv420p, BT.601 limited" and, when the file ends in
// part of a frame, "a short last frame (1234 bytes) is left out"; nothing for QNM.
QStringList Lines(const Module1::ViewerState& state);

// The file's own samples at pixel (x, y) of frame k: "Y 512 Cb 600 Cr 400 (10-bit)", "R 1 G 2
// B 3 (rgb24)"; empty where they are no more than the R G B shown (QNM) or the frame has none.
QString Samples(const Module1::ViewerState& state, std::int32_t k, std::int32_t x, std::int32_t y);

} // namespace FormatInfo
