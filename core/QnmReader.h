// SPDX-License-Identifier: MIT
// Reading and checking the header of an animation file: the one place that decides whether a
// file is an animation the programs can use, with one set of limits and one set of messages.
// Each caller puts its own context around the message (the viewer shows it in a message box, the
// command-line tools prefix the file's name).
#pragma once

#include "core/AnimationFile.h"
#include "core/QnmFormat.h"

#include <optional>
#include <string>

namespace QnmFormat {

// The message for a file that is not an animation at all.
inline constexpr const char* kNotAnAnimation = "not a Quenmoor animation";

// What to do with a file too short to hold even one plane of pixel data.
enum class ShortFile {
    Refuse, // a damaged file (the converter and the thumbnailer)
    Accept, // shown as it is, black where the file ends (the viewer: the memory budget guards
            // what a tiny file with a huge header would ask for)
};

// Reads the header at the start of `file` into `header` and checks it against the file's length.
// Returns why the file cannot be used ("not a Quenmoor animation" or "damaged Quenmoor animation:
// ..."), or nothing when `header` describes a usable animation (possibly with no frames). Throws
// Failure naming `path` when the read fails outright.
std::optional<std::string> ReadHeader(const Module1::AnimationFile& file, const std::string& path,
                                      Header& header, ShortFile shortFile = ShortFile::Refuse);

} // namespace QnmFormat
