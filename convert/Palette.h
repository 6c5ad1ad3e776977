// At most 256 colours for one frame of an animated GIF, without dithering: the frame's own
// colours when it has no more than 256 (exact), otherwise a median cut of its colours.
#pragma once

#include <array>
#include <cstdint>

namespace Convert {

// Fills `indices` (one per pixel) and `palette` (0xFFRRGGBB, unused entries black) for a frame
// of `pixels` pixels given as three planes.
void Quantize(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
              std::int64_t pixels, std::uint8_t* indices, std::array<std::uint32_t, 256>& palette);

} // namespace Convert
