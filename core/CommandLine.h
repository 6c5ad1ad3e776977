// SPDX-License-Identifier: MIT
// Reading the command line. The whole argument text, the arguments joined by single spaces, is
// the path of the animation to open; only a text that is exactly an option's name is an option.
#pragma once

#include "core/RawGeometry.h"

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace CommandLine {

enum class Action { Open, Help, Version, Misuse };

struct Request
{
    Action action = Action::Open;
    // The file to open, possibly empty (start with nothing loaded). Only set for Action::Open.
    std::string path;
    // A raw video file's geometry as --size, --format and --rate state it.
    RawGeometry::Given raw;
    // Why the arguments cannot be used (Action::Misuse): "--format: unknown pixel format xyz".
    std::string misuse;
};

// Reads the arguments after the program name:
//  - a first argument "--" is dropped and the rest is the path, even if it looks like an option,
//    so "qnmview -- --help" opens "--help" and "qnmview -- a b" opens "a b";
//  - leading pairs "--size WxH", "--format PIXFMT" and "--rate R" describe a raw video file,
//    which the rest (after an optional "--") names; a value that cannot be used, or no file, is
//    misuse;
//  - otherwise a text that is exactly "--help" or "-h" asks for help, "--version" or "-v" for
//    the version; any other text ("--help x", "-x") is the path.
Request Parse(std::span<const char* const> arguments);

// A rate as --rate takes it: "25", "29.97" (up to six decimals) or "30000/1001", above 0.
std::optional<RawGeometry::Rate> RateOf(std::string_view text);

// The arguments joined by single spaces, so an unquoted path with spaces arrives whole.
std::string Join(std::span<const char* const> arguments);

// How to call the program. The keys, which the window knows, are not in it.
std::string UsageText(std::string_view programName);
std::string VersionText(std::string_view version);

// Writes `text` to `out` and flushes it. Returns the exit status: 0, or 1 after a line on
// `errors` ("<program>: write error: No space left on device") when it could not all be
// written, as GNU tools do when their output goes to a full disk.
int WriteOut(std::string_view program, std::string_view text, std::FILE* out, std::FILE* errors);

} // namespace CommandLine
