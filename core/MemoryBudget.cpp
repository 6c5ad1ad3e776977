// SPDX-License-Identifier: MIT
#include "core/MemoryBudget.h"

#include "core/Failure.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

namespace MemoryBudget {
namespace {

// Used by SizeText both as the unit and for its rounding.
constexpr Bytes MiB = Bytes{1} << 20;
// PictureBytes counts kPictureBuffers x kBytesPerPixel, that is 8 bytes, for each pixel.
constexpr Bytes kBytesPerPixel = 4;
constexpr Bytes kPictureBuffers = 2; // the persistent image and the pixel buffer of a draw
// Scaler tables per target row and column, with room to spare.
constexpr Bytes kTableBytesPerLine = 64;

// A function-local static, created on first use; while it is empty, Current returns the machine's
// limits.
std::optional<Limits>& TestLimits()
{
    static std::optional<Limits> limits;
    return limits;
}

// A limit file's number; "max", a missing file or anything else is no limit.
Bytes ReadLimitFile(const std::string& path)
{
    std::ifstream in(path);
    std::string text;
    // Only a non-empty run of decimal digits counts, so cgroup v2's "max" fails this check and
    // means no limit.
    if (!(in >> text) || text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return kUnlimited;
    }
    // stoull throws out_of_range for a digit string above 64 bits; that too reads as no limit.
    try {
        return std::stoull(text);
    } catch (const std::exception&) {
        return kUnlimited;
    }
}

// The smallest limit in `file` of folder `base` + `path` and of each of its parents up to `base`.
Bytes SmallestUpwards(const std::string& base, std::string path, const std::string& file)
{
    Bytes smallest = kUnlimited;
    while (true) {
        smallest = std::min(smallest, ReadLimitFile(base + path + "/" + file));
        // Example: path "/a/b" reads base/a/b/file, then base/a/file, then the empty path's
        // base/file, where no slash is left and the loop returns.
        const auto slash = path.find_last_of('/');
        if (path.empty() || slash == std::string::npos) {
            return smallest;
        }
        path.erase(slash);
    }
}

// Entries are compared whole, one comma-separated entry at a time, so "memory" does not match
// inside a longer controller name; an empty list gives false.
bool HasController(std::string_view list, std::string_view name)
{
    while (!list.empty()) {
        const auto comma = list.find(',');
        if (list.substr(0, comma) == name) {
            return true;
        }
        // With no comma left, the last entry has just been compared, so emptying the list ends the
        // loop.
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return false;
}

Bytes PhysicalMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf gives -1 when it cannot tell, which leaves memory unknown; Mul turns a product past
    // 64 bits into kUnlimited.
    return pages > 0 && pageSize > 0 ? Mul(Bytes(pages), Bytes(pageSize)) : kUnlimited;
}

Bytes AddressSpaceLimit()
{
    rlimit limit{};
    // Only the soft limit is used; a failed call or an infinite soft limit means no limit.
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return kUnlimited;
    }
    return Bytes(limit.rlim_cur);
}

} // namespace

Bytes Add(Bytes a, Bytes b)
{
    Bytes sum = 0;
    // kUnlimited doubles as overflow, so an overflowed size compares as too large for any finite
    // budget.
    return __builtin_add_overflow(a, b, &sum) ? kUnlimited : sum;
}

Bytes Mul(Bytes a, Bytes b)
{
    Bytes product = 0;
    return __builtin_mul_overflow(a, b, &product) ? kUnlimited : product;
}

Bytes Sub(Bytes a, Bytes b)
{
    return a > b ? a - b : 0;
}

Bytes CgroupLimit(std::string_view procSelfCgroup, const std::string& root)
{
    Bytes smallest = kUnlimited;
    std::istringstream lines{std::string(procSelfCgroup)};
    std::string line;
    while (std::getline(lines, line)) {
        // hierarchy-id:controllers:path
        const auto first = line.find(':');
        // A line without two colons is skipped. Example "0::/user.slice": first 1, second 2, no
        // controllers, path "/user.slice".
        const auto second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) {
            continue;
        }
        const std::string_view controllers =
            std::string_view(line).substr(first + 1, second - first - 1);
        std::string path = line.substr(second + 1);
        // Drops a trailing slash, so a path of "/" becomes "" and only the root's own file is
        // read.
        if (!path.empty() && path.back() == '/') {
            path.pop_back();
        }
        // Hierarchy 0 with no controllers is the cgroup v2 line; looking in both the root and
        // unified/ covers plain and hybrid layouts, and a file missing in one reads as no limit.
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            smallest = std::min(smallest, SmallestUpwards(root, path, "memory.max"));
            smallest = std::min(smallest, SmallestUpwards(root + "/unified", path, "memory.max"));
        } else if (HasController(controllers, "memory")) {
            smallest = std::min(smallest,
                                SmallestUpwards(root + "/memory", path, "memory.limit_in_bytes"));
        }
    }
    return smallest;
}

Limits ReadLimits()
{
    std::ifstream in("/proc/self/cgroup");
    std::ostringstream text;
    // An unreadable file gives empty text, hence no lines and no cgroup limit.
    text << in.rdbuf();
    Limits limits;
    limits.physical = PhysicalMemory();
    limits.cgroup = CgroupLimit(text.str(), "/sys/fs/cgroup");
    limits.addressSpace = AddressSpaceLimit();
    return limits;
}

const Limits& Current()
{
    // The machine's limits are read on the first call even when a test override is set.
    static const Limits machine = ReadLimits();
    return TestLimits() ? *TestLimits() : machine;
}

void SetForTesting(std::optional<Limits> limits)
{
    TestLimits() = limits;
}

Bytes Budget(const Limits& limits)
{
    // Example: 16 GiB installed, a 4 GiB cgroup and no RLIMIT_AS give 2 GiB.
    const Bytes smallest = std::min({limits.physical, limits.cgroup, limits.addressSpace});
    // kUnlimited is not halved, so TooLargeReason can still tell that no limit is known.
    return smallest == kUnlimited ? kUnlimited : smallest / 2;
}

Bytes PictureBytes(std::int64_t width, std::int64_t height)
{
    const Bytes w = Bytes(std::max<std::int64_t>(width, 0));
    const Bytes h = Bytes(std::max<std::int64_t>(height, 0));
    // Example: 1920 x 1080 gives 2073600 x 8 = 16588800 plus 3000 x 64 = 192000, 16780800 in all.
    return Add(Mul(Mul(w, h), kPictureBuffers * kBytesPerPixel),
               Mul(Add(w, h), kTableBytesPerLine));
}

Bytes Total(const Needs& needs)
{
    // A part at kUnlimited makes the total kUnlimited, which fits only an unlimited budget.
    return Add(Add(needs.newPlanes, needs.heldPlanes), needs.picture);
}

bool Fits(const Needs& needs, const Limits& limits)
{
    return Total(needs) <= Budget(limits);
}

namespace {

// Whole MiB, rounded up or down; a count under 1 MiB in bytes.
std::string SizeText(Bytes bytes, bool roundUp)
{
    if (bytes < MiB) {
        return std::to_string(bytes) + " bytes";
    }
    // Example: 1572864 bytes reads "2 MiB" rounded up and "1 MiB" rounded down.
    return std::to_string(roundUp ? Add(bytes, MiB - 1) / MiB : bytes / MiB) + " MiB";
}

} // namespace

std::string TooLargeReason(std::int64_t width, std::int64_t height, Bytes needed, Bytes budget)
{
    std::string reason = "frames of " + std::to_string(width) + " x " + std::to_string(height) +
                         " pixels are too large for this computer's memory";
    if (budget == kUnlimited) {
        return reason;
    }
    // Rounded apart, so that the figures never read as if the frames fitted.
    return reason + " (" + SizeText(needed, true) + " needed, " + SizeText(budget, false) +
           " at most)";
}

void Require(const std::string& path, std::int64_t width, std::int64_t height, Bytes needed)
{
    const Bytes budget = Budget(Current());
    if (needed > budget) {
        throw Failure(path, TooLargeReason(width, height, needed, budget));
    }
}

Size FitPicture(int width, int height, Bytes available)
{
    // A non-positive side becomes 0 and the other side is kept.
    if (width <= 0 || height <= 0 || PictureBytes(width, height) <= available) {
        return {std::max(width, 0), std::max(height, 0)};
    }
    // The pixels dominate: scale both sides by the square root of the ratio (a side of 1 stays
    // 1), then take as many rows as fit with that many columns, tables included.
    const double scale = std::sqrt(double(available) / double(PictureBytes(width, height)));
    // Example: 4000 x 3000 with 24000000 available: PictureBytes 96448000, scale about 0.49884, w
    // 1995, tables 127680, rows 23872320 / 16024 = 1489, h min(1489, 1496) = 1489.
    const int w = std::clamp(static_cast<int>(std::floor(width * scale)), 1, width);
    const Bytes tables = Mul(Bytes(w), kTableBytesPerLine);
    // The column tables alone use up the bytes, so not one row fits.
    if (tables >= available) {
        return {};
    }
    // Each row costs its pixels in both buffers plus one row's table allowance; with the column
    // tables already taken off, w x rows keeps PictureBytes within available.
    const Bytes rows =
        (available - tables) / (Bytes(w) * kPictureBuffers * kBytesPerPixel + kTableBytesPerLine);
    // The scaled height caps the rows so that the shape stays close; the result is at most height,
    // so it fits an int.
    const int h = static_cast<int>(std::min<Bytes>(
        rows, Bytes(std::clamp(static_cast<int>(std::floor(height * scale)), 1, height))));
    // rows is 0 when one row costs more than what the tables leave.
    if (h <= 0) {
        return {};
    }
    return {w, h};
}

} // namespace MemoryBudget
