// SPDX-License-Identifier: MIT
// The frame scaler: three 8-bit planes in, one 32-bit top-down pixel buffer out.
#pragma once

#include <cstdint>
#include <optional>

extern "C" {

// Scales a srcWidth x srcHeight frame, given as three planes of bytes (column index fastest),
// into the targetWidth x targetHeight pixels of `target`, whose rows are `targetStride` pixels
// apart. The frame keeps its aspect ratio and is centred; every target pixel is written, the
// ones outside the frame as opaque black. Pixels are 0xFFRRGGBB.
//
// Uses an area (pixel-coverage) filter: each target pixel is the mean of the source area it
// covers, so enlarged frames keep crisp, even pixels and reduced frames do not alias. The mean is
// exact: round half up of (sum of weight x value) / (total weight), the same on every CPU.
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

// The plain per-pixel implementation of t_scale_to_dib, same arguments and results. Slow; kept as
// the yardstick for the fast paths and for frames too large for their 32-bit sums.
int ScaleReference(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
                   std::uint32_t* target, std::int32_t srcWidth, std::int32_t srcHeight,
                   std::int32_t targetWidth, std::int32_t targetHeight, std::int32_t targetStride);

// The instruction sets the fast scaler has code for. Every one gives the same output, bit for bit.
enum class Isa { Portable, Avx2 };

// Whether this CPU can run `isa`.
bool IsaAvailable(Isa isa);

// t_scale_to_dib forced onto one instruction set (which must be available); t_scale_to_dib itself
// picks the best one once. For tests and benchmarks.
int ScaleWith(Isa isa, const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
              std::uint32_t* target, std::int32_t srcWidth, std::int32_t srcHeight,
              std::int32_t targetWidth, std::int32_t targetHeight, std::int32_t targetStride);

} // namespace Scaler
