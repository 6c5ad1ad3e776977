// SPDX-License-Identifier: MIT
// Reading frame 0 of an animation file for a thumbnail, as the viewer reads it: bytes missing
// from a truncated file are black, and an animation with no frames has no planes.
#pragma once

#include "core/Failure.h"
#include "core/MemoryBudget.h"

#include <cstdint>
#include <string>
#include <vector>

namespace FirstFrame {

struct Frame
{
    std::string path; // the file it came from, for messages
    std::int32_t width = 0;
    std::int32_t height = 0;
    // The red, green and blue planes one after the other, width x height bytes each.
    std::vector<std::uint8_t> planes;
    // An animation with no frames: no planes, shown black as the viewer shows it.
    bool noFrames = false;

    const std::uint8_t* Plane(int channel) const;
};

// Reads the header and frame 0. Allocates nothing but the frame's three planes, and only after
// the header has been checked and the planes found to fit the memory budget beside `alsoHeld`
// bytes (the thumbnail's image). Throws Failure when the file is missing, unreadable, not an
// animation, has an impossible header, cannot be read or is too large.
Frame Read(const std::string& path, MemoryBudget::Bytes alsoHeld);

} // namespace FirstFrame
