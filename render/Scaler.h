// SPDX-License-Identifier: MIT
// The frame scaler: three 8-bit planes in, one 32-bit top-down pixel buffer out.
#pragma once

#include "render/View.h"

#include <cstdint>
#include <optional>
#include <vector>

extern "C" {

// Scales a srcWidth x srcHeight frame, given as three planes of bytes (column index fastest),
// into the targetWidth x targetHeight pixels of `target`, whose rows are `targetStride` pixels
// apart. The frame keeps its aspect ratio and is centred; every target pixel is written, the
// ones outside the frame as opaque black. Pixels are 0xFFRRGGBB.
//
// Uses an area (pixel-coverage) filter: each target pixel is the mean of the source area it
// covers, so enlarged frames keep crisp, even pixels and reduced frames do not alias. The mean is
// exact: round half up of (sum of weight x value) / (total weight), the same on every CPU.
// Big frames are scaled in slices on a few threads, with the same result. Safe to call from
// several threads at once.
//
// Returns 0 on success, -1 when an argument is out of range (non-positive source size, negative
// target size, a stride narrower than the target, or a null pointer); `target` is then untouched.
// An empty target (width or height 0) is a successful no-op.
int t_scale_to_dib(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
                   std::uint32_t* target, std::int32_t srcWidth, std::int32_t srcHeight,
                   std::int32_t targetWidth, std::int32_t targetHeight, std::int32_t targetStride);
}

namespace Scaler {

// Where the frame lands inside the target: the largest rectangle of the frame's aspect ratio
// that fits, centred (any odd leftover pixel goes to the right or bottom border).
struct FitRect
{
    std::int32_t x, y, width, height;
};
FitRect FitInside(std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t targetWidth,
                  std::int32_t targetHeight);

constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

// What t_scale_to_dib returns without drawing anything: -1 for arguments out of range, 0 for an
// empty target; nothing when the frame is to be drawn.
std::optional<int> ResultWithoutDrawing(const std::uint8_t* red, const std::uint8_t* green,
                                        const std::uint8_t* blue, const std::uint32_t* target,
                                        std::int32_t srcWidth, std::int32_t srcHeight,
                                        std::int32_t targetWidth, std::int32_t targetHeight,
                                        std::int32_t targetStride);

// The plain per-pixel implementation of t_scale_to_dib, same arguments and results, in constant
// memory. Slow; kept as the yardstick for the fast paths and for frames whose vertical sums
// would not fit 32 bits (more than about 16.8 million rows that share no factor with the output).
int ScaleReference(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
                   std::uint32_t* target, std::int32_t srcWidth, std::int32_t srcHeight,
                   std::int32_t targetWidth, std::int32_t targetHeight, std::int32_t targetStride);

// The instruction sets (Highway targets, e.g. AVX2, SSE4, NEON, EMU128 for plain C++) the fast
// scaler is built for and this CPU runs, best first. Every one gives the same output, bit for bit.
std::vector<std::int64_t> Targets();
const char* TargetName(std::int64_t target);

// How t_scale_to_dib is to run, for tests and benchmarks.
struct Options
{
    std::int64_t target = 0; // one of Targets(); 0: the best one
    int threads = 0;         // slices at most (1: the calling thread only); 0: as it sees fit
};

// t_scale_to_dib run as `options` say; t_scale_to_dib itself is ScaleWith({}, ...).
int ScaleWith(const Options& options, const std::uint8_t* red, const std::uint8_t* green,
              const std::uint8_t* blue, std::uint32_t* target, std::int32_t srcWidth,
              std::int32_t srcHeight, std::int32_t targetWidth, std::int32_t targetHeight,
              std::int32_t targetStride);

// The one drawing core behind t_scale_to_dib and every zoomed or panned picture: `frame` scaled
// as `view` says into `target`. Every target pixel is written; those the scaled frame does not
// cover are opaque black. Scaled to a whole multiple of its size, each frame pixel becomes an
// exact block of its own colour (at 1:1 the frame's bytes as they are); otherwise each target
// pixel is the exact area mean of t_scale_to_dib, for the frame scaled to the view's size.
// Returns 0, or -1 when an argument is out of range (a null plane, a non-positive frame or view
// size, a stride narrower than its row, a negative target size, a null target); `target` is
// then untouched. An empty target is a successful no-op.
int Draw(const Options& options, const Frame& frame, const Target& target, const View& view);

// Draw's plain per-pixel form, the yardstick for the fast one.
int DrawReference(const Frame& frame, const Target& target, const View& view);

// What Draw returns without drawing anything, as ResultWithoutDrawing does for t_scale_to_dib.
std::optional<int> ViewWithoutDrawing(const Frame& frame, const Target& target, const View& view);

// How many slices t_scale_to_dib cuts a frame of this size into (1: it stays on the caller).
int SlicesFor(std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t width,
              std::int32_t height);

} // namespace Scaler
