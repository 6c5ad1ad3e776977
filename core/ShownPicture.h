// SPDX-License-Identifier: MIT
// What the picture shows after a draw: the one key of the redraw cache, for a frame alone and for
// a comparison alike. A draw from the same planes' fillings, with the same comparison settings
// and views, into a picture of the same size that nothing drew into since, gives the same pixels,
// so a playback tick's second draw keeps the picture. The views are also the ones the readout
// maps the pointer through, so it reads the pixels on screen even after a resize.
#pragma once

#include "core/CompareSettings.h"
#include "render/View.h"

#include <cstdint>
#include <optional>

namespace Module1 {

struct ShownPicture
{
    std::int32_t frame = -1;
    // The fillings of A's and B's planes drawn (0: no B).
    std::uint64_t fillA = 0, fillB = 0;
    Comparison::Settings settings;
    int width = 0, height = 0;
    // How A's and B's frames were laid into the picture (zoom and pan); nothing while the
    // picture has no area, or for a frame that was not drawn.
    std::optional<Scaler::View> viewA, viewB;
    // The picture's image stamp after the draw.
    std::optional<std::uint64_t> image;
    bool operator==(const ShownPicture&) const = default;
};

} // namespace Module1
