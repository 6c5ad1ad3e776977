// SPDX-License-Identifier: MIT
// What the picture's tooltip tells about the loaded animation.
#pragma once

#include "core/Module1.h"

#include <QString>
#include <optional>

namespace FileSummary {

// The first frame whose pixels the file does not hold in full (its header promises more than
// the file has), or nothing when every frame is there.
std::optional<std::int32_t> TruncatedFrom(const Module1::ViewerState& state);

// "walk.qnm", "320 x 240 pixels, 48 frames" and, for a short file, "truncated from frame 40",
// one per line; "No animation loaded" when nothing is.
QString Text(const Module1::ViewerState& state);

// The folder of the open animation, where the file dialogs start; empty when none is open.
QString Folder(const Module1::ViewerState& state);

} // namespace FileSummary
