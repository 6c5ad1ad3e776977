// SPDX-License-Identifier: MIT
// Exporting a QNM animation: a PNG per frame, a lossless FFV1 .mkv, an H.264 .mp4 or an
// animated GIF.
#pragma once

#include "convert/Options.h"
#include "convert/Progress.h"

#include <optional>
#include <string>

namespace Convert {

enum class Target { Qnm, Png, Mkv, Mp4, Gif };

// The kind of file a name asks for, from its extension; nothing for one we do not write.
std::optional<Target> TargetOf(const std::string& path);

// Throws Failure, Interrupted or Failure; nothing is then left under an output name.
void Export(const Options& options, Target target, Progress& progress);

} // namespace Convert
