// SPDX-License-Identifier: MIT
// Reading and checking the header of an animation file: the one place that decides whether a
// file is an animation the programs can use, with one set of limits and one set of messages.
// Each caller puts its own context around the message (the viewer shows it in a message box, the
// command-line tools prefix the file's name).
#pragma once

#include "core/AnimationFile.h"
#include "core/QnmFormat.h"

#include <array>
#include <optional>
#include <span>
#include <string>

namespace QnmFormat {

// The message for a file that is not an animation at all.
inline constexpr const char* kNotAnAnimation = "not a Quenmoor animation";

// What to do with a file too short to hold even one plane of pixel data.
enum class ShortFile {
    Refuse, // a damaged file (the converter)
    Accept, // shown as it is, black where the file ends (the viewer and the thumbnailer: the
            // memory budget guards what a tiny file with a huge header would ask for)
};

// Reads the header at the start of `file` into `header` and checks it against the file's length.
// Returns why the file cannot be used ("not a Quenmoor animation" or "damaged Quenmoor animation:
// ..."), or nothing when `header` describes a usable animation (possibly with no frames). Throws
// Failure naming `path` when the read fails outright.
std::optional<std::string> ReadHeader(const Module1::AnimationFile& file, const std::string& path,
                                      Header& header, ShortFile shortFile = ShortFile::Refuse);

// Reads frame k of the animation `header` describes into its red, green and blue planes, each a
// whole plane long. Bytes past the end of the file are black, as the viewer shows a truncated
// file. Returns false when a read failed outright or k is outside the file's offsets; a plane
// whose read failed is left as it was.
bool ReadFrame(const Module1::AnimationFile& file, const Header& header, std::int32_t k,
               const std::array<std::span<std::uint8_t>, 3>& planes);

} // namespace QnmFormat
