// SPDX-License-Identifier: MIT
// --info of an input that is not a QNM file: what making a QNM file of it would read.
#pragma once

#include "convert/MediaFrames.h"
#include "convert/Options.h"

#include <string>

namespace Convert {

std::string MediaInfoText(const std::string& path, const MediaFacts& facts, const Options& o);

} // namespace Convert
