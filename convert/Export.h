// SPDX-License-Identifier: MIT
// Exporting a QNM animation to one of the formats of convert/ExportFormats.h.
#pragma once

#include "convert/ExportFormats.h"
#include "convert/Options.h"
#include "convert/Progress.h"

namespace Convert {

// Throws Failure or Interrupted; nothing is then left under an output name.
void Export(const Options& options, const ExportFormat& format, Progress& progress);

} // namespace Convert
