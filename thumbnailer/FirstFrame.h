// SPDX-License-Identifier: MIT
// Reading frame 0 of an animation file for a thumbnail, through the viewer's own load path: bytes
// missing from a truncated file are black, and a frame with no byte in the file (an animation
// with no frames, or a header alone) is black without planes, so a file's header alone never
// costs memory or time.
#pragma once

#include "core/Failure.h"
#include "core/MemoryBudget.h"
#include "core/Plane.h"

#include <array>
#include <cstdint>
#include <string>

namespace FirstFrame {

struct Frame
{
    std::string path; // the file it came from, for messages
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Frame 0's red, green and blue planes, width x height bytes each; none while it is black.
    std::array<Module1::Plane, 3> planes;
    // No frames, or frame 0 wholly past the end of the file: black, with no planes.
    bool black = false;

    const std::uint8_t* Plane(int channel) const;
};

// Reads the header and frame 0. Allocates nothing but the frame's three planes, and only after
// the header has been checked and the planes found to fit the memory budget beside `alsoHeld`
// bytes (the thumbnail's image). Throws Failure when the file is missing, unreadable, not an
// animation, has an impossible header, cannot be read or is too large.
Frame Read(const std::string& path, MemoryBudget::Bytes alsoHeld);

} // namespace FirstFrame
