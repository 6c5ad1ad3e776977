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

// The frame as a 32-bit image of its own size (black for a frame without planes); a null image
// when the image would take the viewer past its memory budget with `heldBytes` (everything the
// viewer holds: planes, the picture, the window) still held, or cannot be had at all.
QImage FrameImage(const Scaler::Frame& frame, MemoryBudget::Bytes heldBytes);

// "<file name>-<frame>.png" in the animation's folder: "/films/walk.qnm" and 12 give
// "/films/walk-12.png"; with a tag ("B", "diff") "/films/walk-B-12.png".
QString ProposedPath(const Module1::ViewerState& state, const QString& tag, int frame);

// Writes `image` as a PNG to `path` through an unnamed file that replaces `path` only once all
// of it is written, so a failure (a full disk included) leaves no partial file and an older file
// as it was. Returns why it failed, or nothing. Only a regular file (or none) is replaced, and a
// symbolic link to nothing is refused.
std::optional<QString> SavePng(const QImage& image, const QString& path);

} // namespace FrameExport
