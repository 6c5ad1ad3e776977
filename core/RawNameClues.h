// SPDX-License-Identifier: MIT
// What a raw video file's name says of its geometry, word by word: sizes ("1920x1080", "cif",
// "1080p"), a rate ("25fps", "50Hz"), a bit depth ("10bit", "_10b") and FFmpeg's pixel format
// names. Nothing here knows the file's length; RawGeometry weighs the clues against it.
#pragma once

#include "render/SampleFormat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace RawGeometry {

struct NameClues
{
    std::vector<std::pair<std::int32_t, std::int32_t>> sizes; // in the order the name gives them
    std::vector<const RawVideo::SampleFormat*> formats;
    std::optional<std::pair<std::int64_t, std::int64_t>> rate; // num, den
    std::optional<int> bitDepth;

    bool Empty() const { return sizes.empty() && formats.empty() && !rate && !bitDepth; }
};

// The clues of one name (a file name without its extension, or a folder's name).
NameClues CluesOf(std::string_view name);

// The format an extension stands for (".rgb": rgb24, ".nv12": nv12); nothing for ".yuv" and
// ".raw", which say only that the file is raw.
const RawVideo::SampleFormat* FormatOfExtension(std::string_view extension);

// Whether the extension marks a raw video file.
bool IsRawExtension(std::string_view extension);

// Every extension IsRawExtension accepts, in lower case without the dot ("yuv", "nv12"), for a
// file dialog's filter.
std::vector<std::string> RawExtensions();

} // namespace RawGeometry
