// SPDX-License-Identifier: MIT
// Exporting a QNM animation to one of the formats of convert/ExportFormats.h.
#pragma once

#include "convert/ExportFormats.h"
#include "convert/Options.h"
#include "convert/Progress.h"

#include <cstdint>

namespace Convert {

// Returns the bytes written (every file's, for one file per frame). Throws Failure or
// Interrupted; nothing is then left under an output name.
std::int64_t Export(const Options& options, const ExportFormat& format, Progress& progress);

} // namespace Convert
