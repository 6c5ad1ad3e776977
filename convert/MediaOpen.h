// SPDX-License-Identifier: MIT
// The first stages of decoding an input, one function each: the file opened with its streams
// found, then the decoder of its video stream.
#pragma once

#include "convert/Av.h"
#include "convert/DecodeBudget.h"

#include <string>

namespace Convert {

// The input, opened as a local file: the name goes to FFmpeg's file protocol exactly as given
// (a name such as "http://x" or "concat:a|b" is a file of that name, never a URL or a recipe).
// `literal`: a file of a list, whose name is never read as a numbered pattern. Throws Failure.
InputPtr OpenInput(const std::string& path, bool literal);

// The decoder of the input's best video stream, whose index goes to `streamIndex`; the other
// streams are discarded. Its frames are allocated through `budget`. Throws Failure.
CodecPtr OpenDecoder(const std::string& path, AVFormatContext* input, int& streamIndex,
                     DecodeBudget& budget);

} // namespace Convert
