// The converter holds a frame's three planes (plus what FFmpeg holds): a frame too large for
// this computer is refused up front, before gigabytes are zero-filled.
#pragma once

#include <cstdint>
#include <string>

namespace Convert {

// Throws Failure naming `file` when three planes of width x height bytes exceed half of the
// physical memory.
void CheckFrameMemory(const std::string& file, std::int32_t width, std::int32_t height);

} // namespace Convert
