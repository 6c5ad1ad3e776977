// SPDX-License-Identifier: MIT
// The converter holds a frame's three planes (plus what FFmpeg holds): a frame too large for
// the memory budget is refused up front, before gigabytes are zero-filled.
#pragma once

#include <cstdint>
#include <string>

namespace Convert {

// Throws Failure naming `file` when three planes of width x height bytes exceed the memory
// budget.
void CheckFrameMemory(const std::string& file, std::int32_t width, std::int32_t height);

} // namespace Convert
