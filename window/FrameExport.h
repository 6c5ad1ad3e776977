// SPDX-License-Identifier: MIT
// The frame on screen as a picture of the animation's own size, made from its planes rather than
// from the scaled picture, for saving and copying.
#pragma once

#include "core/MemoryBudget.h"
#include "core/Module1.h"

#include <QImage>
#include <QString>
#include <optional>

namespace FrameExport {

// Whether a frame has been read into the planes: an animation with frames is loaded.
bool HasFrame(const Module1::ViewerState& state);

// The planes as a 32-bit image of (MaxX + 1) x (MaxY + 1) pixels; a null image when there is no
// frame, or when the image would take the viewer past its memory budget with the planes and
// `pictureBytes` (what the picture area holds) still held, or cannot be had at all.
QImage FrameImage(const Module1::ViewerState& state, MemoryBudget::Bytes pictureBytes = 0);

// "<file name>-<frame>.png" in the animation's folder: "/films/walk.qnm" and 12 give
// "/films/walk-12.png".
QString ProposedPath(const Module1::ViewerState& state, int frame);

// Writes `image` as a PNG to `path` through an unnamed file that replaces `path` only once all
// of it is written, so a failure (a full disk included) leaves no partial file and an older file
// as it was. Returns why it failed, or nothing. Only a regular file (or none) is replaced, and a
// symbolic link to nothing is refused.
std::optional<QString> SavePng(const QImage& image, const QString& path);

} // namespace FrameExport
