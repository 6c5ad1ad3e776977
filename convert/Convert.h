// SPDX-License-Identifier: MIT
// The whole of qnm-convert behind its thin main: options in, exit status out.
#pragma once

#include <string>

namespace Convert {

// Exit statuses.
// kDamaged: a QNM file was made, but frames of the input could not be decoded and are missing
// from it.
constexpr int kDone = 0, kFailed = 1, kUsage = 2, kDamaged = 3, kInterrupted = 130;

// Whether a file holds a QNM animation, by its name or its first bytes.
bool IsQnm(const std::string& path);

int Run(int argc, const char* const* argv);

} // namespace Convert
