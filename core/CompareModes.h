// SPDX-License-Identifier: MIT
// The ways a comparison can be shown, as one table: what each mode is called, how it draws, whose
// pixels the picture's coordinates refer to, whether it follows the pointer or takes the gain.
// The window asks the row of the mode in force and never tests for a particular mode; a new mode
// is a row here and its key.
#pragma once

#include "core/CompareSettings.h"
#include "core/Module1.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Comparison {

class Scratch;

// The two animations compared: A, the loaded one, and B.
struct Pair
{
    const Module1::ViewerState& a;
    const Module1::ViewerState& b;
};

enum class Side { A, B };

struct ModeRow
{
    Mode mode;
    // What the info box calls it: "wipe: A left, B right".
    std::string (*name)(const Settings& settings);
    // Whose frame the picture's coordinates (zoom, pan, readout) refer to.
    Side reference;
    // What flipping between A and B shows next.
    Mode flip;
    // The wipe's split follows the pointer.
    bool followsPointer;
    // The difference gain ([ and ]) applies.
    bool gainApplies;
    // Frames of two sizes cannot be shown this way; the info box says so instead of their sizes,
    // calling the mode this ("no difference: it needs frames of one size").
    bool needsOneSize;
    std::string_view noun;
    // How many frames the composed frame holds side by side: its width is the frames' times this,
    // and the picture's coordinates (zoom, pan, readout) refer to it.
    int across;
    // In the name proposed for a saved frame: "walk-<tag>-12.png"; empty for A.
    std::string_view fileTag;
    // The picture's corner says this while the info box is off.
    std::string_view mark;
    // The frame of the animations' own size that the mode shows, made in `scratch` when it joins
    // the two; nothing for frames of two sizes joined in the picture. `picture` gives the view
    // the wipe's split is measured in.
    std::optional<Scaler::Frame> (*compose)(const Pair& pair, Scratch& scratch,
                                            const Settings& settings,
                                            const Dib_Related::PictureSurface& picture);
    // How the mode draws frames of two sizes, which have no composed frame.
    void (*drawTwoSizes)(Dib_Related::PictureSurface& picture, const Pair& pair,
                         const Settings& settings);
};

// Every mode, A first.
std::span<const ModeRow> Modes();
const ModeRow& RowOf(Mode mode);

} // namespace Comparison
