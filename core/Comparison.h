// SPDX-License-Identifier: MIT
// Comparing the loaded animation, A, with a second one, B: loading B through the same reader and
// memory budget, reading B's frame with A's frame number, and making the planes a comparison
// shows (a wipe of A and B, their difference) from the planes in memory, plus the texts that
// say what is shown. The window decides the mode and draws; nothing here draws.
#pragma once

#include "core/FrameDifference.h"
#include "core/Module1.h"
#include "core/Toolkit.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Comparison {

// Opens `path` as B next to A. The same header check and messages as A's loading; B's planes
// must fit the memory budget together with A's, the B they replace, the picture and, when A and
// B have the same size, the planes of a wipe or difference. Returns 0 when B is loaded, -1 when
// the file was rejected (after telling the user why). Throws Failure when the file
// cannot be opened or its header read. Whenever B is not loaded, A and the previous B are exactly
// as they were.
std::int16_t LoadB(const Module1::ViewerState& a, Module1::ViewerState& b,
                   Toolkit::MainWindow& window, const std::string& path);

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

private:
    Module1::Plane red_, green_, blue_;
};

// A wipe of two frames of width x height pixels: the columns left of `split` from A, the others
// from B (split is clamped to 0..width).
void Wipe(const FrameDifference::Planes& a, const FrameDifference::Planes& b,
          const FrameDifference::MutablePlanes& out, std::int32_t width, std::int32_t height,
          std::int32_t split);

// The texts of the overlay.
std::string NoFrameText(std::int32_t k); // "no frame k in B"
std::string StatsText(const FrameDifference::Stats& stats);
std::string GainText(int gainLog2); // "gain 4", "gain 1/2"
std::string SizesText(const Module1::ViewerState& a, const Module1::ViewerState& b);
std::string NoDifferenceText(const Module1::ViewerState& a, const Module1::ViewerState& b);

} // namespace Comparison
