// SPDX-License-Identifier: MIT
// How a comparison of two animations is shown: the mode (see the table in CompareModes.h), the
// difference's gain and the wipe's split; and the channel shown, for A alone as well.
#pragma once

namespace Comparison {

enum class Mode { A, B, Wipe, Difference, SideBySide };

// The picture in colour, or one of its channels as grey.
enum class Channel { Colour, Red, Green, Blue };

struct Settings
{
    Mode mode = Mode::A;
    int gainLog2 = 0;
    // Wipe: the picture column where B begins, in the picture's pixels.
    int split = 0;
    Channel channel = Channel::Colour;
    bool operator==(const Settings&) const = default;
};

} // namespace Comparison
