// SPDX-License-Identifier: MIT
// How much memory every program lets itself hold at once: half of the smallest of installed
// memory, the cgroup's memory limit and the address-space limit (RLIMIT_AS). The other half is
// left for the program itself, its libraries' own buffers and everything else on the machine.
// The viewer counts the planes of an animation being loaded, the planes of the one still open
// until the switch, and the picture's persistent image and per-draw pixel buffer; the converter
// and the thumbnailer count their planes and what their decoders, encoders and images hold.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace MemoryBudget {

using Bytes = std::uint64_t;
constexpr Bytes kUnlimited = std::numeric_limits<Bytes>::max();

// Every limit is kUnlimited when there is none or it cannot be told.
struct Limits
{
    Bytes physical = kUnlimited;
    Bytes cgroup = kUnlimited;
    Bytes addressSpace = kUnlimited;
};

// The limits of this process on this machine.
Limits ReadLimits();

// The smallest memory limit of the cgroup that `procSelfCgroup` (the text of /proc/self/cgroup)
// names and of its parents, looked up under `root` (normally /sys/fs/cgroup): memory.max of
// cgroup v2 ("max" is none), also in a hybrid layout's unified/ folder, and memory.limit_in_bytes
// of a cgroup v1 memory hierarchy under memory/.
Bytes CgroupLimit(std::string_view procSelfCgroup, const std::string& root);

// The limits in force: those set for a test, or else this machine's, read once.
const Limits& Current();
// Replaces the machine's limits until called again with nothing. For tests.
void SetForTesting(std::optional<Limits> limits);

// Half of the smallest limit; kUnlimited when no limit is known.
Bytes Budget(const Limits& limits);

// Sums and products that stop at kUnlimited instead of wrapping.
Bytes Add(Bytes a, Bytes b);
Bytes Mul(Bytes a, Bytes b);
// a - b, or 0 when b is larger.
Bytes Sub(Bytes a, Bytes b);

// What a picture area of width x height pixels holds: its persistent image and the pixel buffer
// of a draw, 4 bytes a pixel each, and an allowance for the scaler's tables, which grow with the
// target's rows and columns. Negative sizes count as 0.
Bytes PictureBytes(std::int64_t width, std::int64_t height);

// What a load needs at its peak, just before the switch.
struct Needs
{
    Bytes newPlanes = 0;  // the three planes of the animation being loaded
    Bytes heldPlanes = 0; // the three planes of the one still open
    Bytes picture = 0;    // PictureBytes of the picture area as it stands
};

// All of it at once.
Bytes Total(const Needs& needs);
bool Fits(const Needs& needs, const Limits& limits);

// The one reason every program gives when frames do not fit: "frames of W x H pixels are too
// large for this computer's memory (N MiB needed, M MiB at most)", without the figures when the
// budget is unlimited (the allocation itself failed).
std::string TooLargeReason(std::int64_t width, std::int64_t height, Bytes needed, Bytes budget);

// Throws Failure(path, TooLargeReason(...)) when `needed` bytes for frames of width x height
// pixels exceed the budget of the limits in force.
void Require(const std::string& path, std::int64_t width, std::int64_t height, Bytes needed);

struct Size
{
    int width = 0;
    int height = 0;
};

// The picture size to use for an area of width x height pixels when `available` bytes may be
// spent on it: the whole area when it fits, else the largest size of about the same shape whose
// PictureBytes fit, else 0 x 0.
Size FitPicture(int width, int height, Bytes available);

} // namespace MemoryBudget
