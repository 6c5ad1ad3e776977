// SPDX-License-Identifier: MIT
// The geometry a user chose for a raw video file whose name did not settle it, remembered per
// user so that the next open needs no question. Kept in $XDG_STATE_HOME/qnmview/raw-geometry
// (~/.local/state/... without it), one line per file, keyed by the file's canonical path and its
// length: a file that changed length is asked about again.
#pragma once

#include "core/RawGeometry.h"

#include <optional>
#include <string>

namespace RawAnswers {

// The store's path; empty when neither XDG_STATE_HOME nor HOME says where it is.
std::string StorePath();

// The answer remembered for the file at `path` of `length` bytes.
std::optional<RawGeometry::Geometry> Recall(const std::string& path, std::int64_t length);

// Remembers `geometry` for the file at `path` of `length` bytes, in place of any answer before.
// False when it could not be written; the answer then only holds for this open.
bool Remember(const std::string& path, std::int64_t length, const RawGeometry::Geometry& geometry);

} // namespace RawAnswers
