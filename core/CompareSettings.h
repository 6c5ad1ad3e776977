// SPDX-License-Identifier: MIT
// How a comparison of two animations is shown: the mode (see the table in CompareModes.h), the
// difference's gain and the wipe's split.
#pragma once

namespace Comparison {

enum class Mode { A, B, Wipe, Difference };

struct Settings
{
    Mode mode = Mode::A;
    int gainLog2 = 0;
    // Wipe: the picture column where B begins, in the picture's pixels.
    int split = 0;
    bool operator==(const Settings&) const = default;
};

} // namespace Comparison
