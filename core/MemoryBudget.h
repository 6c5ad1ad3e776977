// How much memory the viewer lets itself hold at once. The planes of an animation being loaded,
// the planes of the one still open until the switch, and the picture's persistent image and
// per-draw pixel buffer must together stay within half of the smallest of installed memory, the
// cgroup's memory limit and the address-space limit (RLIMIT_AS). The other half is left for the
// program itself, the window system's buffers and everything else on the machine.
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

bool Fits(const Needs& needs, const Limits& limits);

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
