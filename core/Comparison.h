// SPDX-License-Identifier: MIT
// Comparing the loaded animation, A, with a second one, B: loading B through the same load path
// and memory budget, reading B's frame with A's frame number, and drawing what a comparison shows
// (the modes of CompareModes.h) from the planes in memory, plus the texts that say what is shown.
// The window decides the mode; the picture's zoom and pan apply to every mode.
#pragma once

#include "core/CompareModes.h"
#include "core/CompareSettings.h"
#include "core/FrameDifference.h"
#include "core/Module1.h"
#include "core/Toolkit.h"
#include "render/View.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Comparison {

// Opens `path` as B next to A. The same load path, checks and messages as A's; B's planes must
// fit the memory budget together with A's, the B they replace, `scratchBytes` held for drawing,
// the picture and, when A and B have the same size, the planes of a wipe or difference. Returns 0
// when B is loaded, -1 when the file was rejected (after telling the user why). Throws Failure
// when the file cannot be opened or its header read. Whenever B is not loaded, A and the previous
// B are exactly as they were.
std::int16_t LoadB(const Module1::ViewerState& a, Module1::ViewerState& b,
                   Toolkit::MainWindow& window, const std::string& path,
                   std::uint64_t scratchBytes = 0);

// Closes B and frees its planes.
void CloseB(Module1::ViewerState& b);

// Puts frame k of B into B's planes, read as A's frames are (the file is not read again while
// the planes hold it). Returns false, with the planes black, when B has no frame k.
bool ReadB(Module1::ViewerState& b, std::int32_t k);

// The frame's planes of a state, and its size.
FrameDifference::Planes PlanesOf(const Module1::ViewerState& state);
std::size_t Pixels(const Module1::ViewerState& state);
bool SameSize(const Module1::ViewerState& a, const Module1::ViewerState& b);

// Three planes of one frame size, made once and reused while the size stays.
class Scratch
{
public:
    // Throws std::bad_alloc.
    FrameDifference::MutablePlanes For(std::size_t pixels);
    void Release();
    std::uint64_t Bytes() const { return 3 * std::uint64_t{red_.size()}; }

private:
    Module1::Plane red_, green_, blue_;
};

// A wipe of two frames of width x height pixels: the columns left of `split` from A, the others
// from B (split is clamped to 0..width).
void Wipe(const FrameDifference::Planes& a, const FrameDifference::Planes& b,
          const FrameDifference::MutablePlanes& out, std::int32_t width, std::int32_t height,
          std::int32_t split);

// The texts of the overlay.
std::string NoFrameText(std::int32_t k);                   // "no frame k in B"
std::string PairText(std::int32_t k, std::int32_t offset); // "A 12 ↔ B 11"
std::string LengthsText(const Module1::ViewerState& a, const Module1::ViewerState& b);
// "identical", or the PSNR line and the count of differing pixels.
std::vector<std::string> StatsLines(const FrameDifference::Stats& stats);
std::string GainText(int gainLog2); // "gain 4", "gain 1/2"
std::string SizesText(const Module1::ViewerState& a, const Module1::ViewerState& b);
// "no difference: it needs frames of one size (...)", for a mode that needs them.
std::string NotOneSizeText(std::string_view noun, const Module1::ViewerState& a,
                           const Module1::ViewerState& b);

// The frame whose pixels the picture's coordinates (zoom, pan, pointer) refer to, as the mode's
// row says: B's while B is shown alone, A's otherwise.
std::optional<Scaler::Frame> ReferenceFrame(const Module1::ViewerState& a,
                                            const Module1::ViewerState& b,
                                            const Settings& settings);

// The frame column where B begins when a frame of `frameWidth` columns is drawn with `view` and
// the split lies at picture column `split`: the nearest column boundary, 0 to frameWidth.
std::int32_t SplitColumn(const Scaler::View& view, std::int32_t frameWidth, int split);

// The view a frame is drawn with into the picture as it is now (zoomed, or fitted).
Scaler::View ViewOf(const Dib_Related::PictureSurface& picture, const Scaler::Frame& frame);

// Draws the frames A's and B's planes hold, as `settings` say, with the picture's own view (zoom
// and pan): A or B alone; a wipe (frames of one size joined at the split's frame column, then
// drawn as one frame; frames of different sizes each drawn into the picture and joined at the
// split's picture column); the difference |A-B| times the gain, or, for frames of different
// sizes, a black picture; in colour or one channel as grey. Returns the frame of the animations'
// own size it drew, in colour (held in `scratch` when it joins the two), or nothing for frames of
// two sizes. Throws what drawing throws (std::bad_alloc, ...).
std::optional<Scaler::Frame> Draw(Dib_Related::PictureSurface& picture,
                                  const Module1::ViewerState& a, const Module1::ViewerState& b,
                                  Scratch& scratch, const Settings& settings);

// What the info box says about the comparison of frame k: the files, the mode, and how the frames
// differ (`stats` of same-sized frames, when B has frame k), or why nothing can be said.
// B's frame k + offset is compared with A's frame k.
std::vector<std::string> InfoLines(const Module1::ViewerState& a, const Module1::ViewerState& b,
                                   const Settings& settings, std::int32_t k, std::int32_t offset,
                                   const std::optional<FrameDifference::Stats>& stats);

// B's frames its file holds in full; frames from there on are missing and get no measure.
std::int32_t CompleteFramesOfB(const Module1::ViewerState& b);

} // namespace Comparison
