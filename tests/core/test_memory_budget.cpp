// SPDX-License-Identifier: MIT
// The memory budget: its arithmetic (no wrap-around on hostile sizes), the limits it reads from a
// cgroup tree, the picture size it allows, and planes that cost nothing until they are read.
#include "core/Failure.h"
#include "core/MemoryBudget.h"
#include "core/Plane.h"
#include "tests/support/Fixtures.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace MemoryBudget;

namespace {

// Both constants are `Bytes` values built by shifting, so products such as `16 * GiB` and `3 *
// GiB` are computed in `Bytes` and not in `int`.
constexpr Bytes GiB = Bytes{1} << 30;
constexpr Bytes MiB = Bytes{1} << 20;

// Each case expects half of the smallest of the three limits. For example, {16 GiB, 4 GiB, 1 GiB}
// gives 512 MiB, and a cgroup limit of 3 bytes gives 1 because the halving rounds down. With every
// limit `kUnlimited` the budget stays `kUnlimited`.
TEST(MemoryBudget, IsHalfOfTheSmallestLimit)
{
    struct Case
    {
        const char* name;
        Limits limits;
        Bytes budget;
    };
    const Case cases[] = {
        {"nothing known", {}, kUnlimited},
        {"installed memory only", {16 * GiB, kUnlimited, kUnlimited}, 8 * GiB},
        {"cgroup smaller", {16 * GiB, 4 * GiB, kUnlimited}, 2 * GiB},
        {"RLIMIT_AS smallest", {16 * GiB, 4 * GiB, 1 * GiB}, GiB / 2},
        {"RLIMIT_AS infinite, cgroup \"max\"", {24 * GiB, kUnlimited, kUnlimited}, 12 * GiB},
        {"odd byte count rounds down", {kUnlimited, 3, kUnlimited}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Budget(c.limits), c.budget);
    }
}

// The three amounts in `Needs` are held together, so a load fits only when their total is at most
// the 2 GiB budget. For example, 1 GiB + 512 MiB + 512 MiB is exactly 2 GiB and fits, while one
// byte more does not.
TEST(MemoryBudget, ALoadFitsWhenEverythingHeldAtOnceFits)
{
    const Limits limits{4 * GiB, kUnlimited, kUnlimited}; // budget 2 GiB
    struct Case
    {
        const char* name;
        Needs needs;
        bool fits;
    };
    const Case cases[] = {
        {"small", {3 * MiB, 0, PictureBytes(317, 225)}, true},
        {"exactly the budget", {GiB, GiB / 2, GiB / 2}, true},
        {"one byte over", {GiB, GiB / 2, GiB / 2 + 1}, false},
        {"new planes alone too large", {3 * GiB, 0, 0}, false},
        {"fits alone, not with the planes still held", {GiB + GiB / 2, GiB, 0}, false},
        {"fits alone, not with a huge picture", {GiB, 0, PictureBytes(16384, 16384)}, false},
        {"sums that would wrap", {kUnlimited - 5, 10, 10}, false},
        {"planes of 2^62 bytes", {Mul(3, Bytes{1} << 62), 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Fits(c.needs, limits), c.fits);
    }
    // With no limit known the allocation itself decides.
    EXPECT_TRUE(Fits({kUnlimited, kUnlimited, kUnlimited}, Limits{}));
}

// `Add` and `Mul` stop at `kUnlimited` where the true value would not fit, and `Sub` stops at zero
// instead of wrapping below it.
TEST(MemoryBudget, ArithmeticStopsAtTheTopInsteadOfWrapping)
{
    EXPECT_EQ(Add(kUnlimited, 1), kUnlimited);
    EXPECT_EQ(Add(kUnlimited - 1, 1), kUnlimited);
    EXPECT_EQ(Add(2, 3), 5u);
    EXPECT_EQ(Mul(3, Bytes{1} << 63), kUnlimited);
    EXPECT_EQ(Mul(Bytes{1} << 32, Bytes{1} << 32), kUnlimited);
    EXPECT_EQ(Mul(3, 7), 21u);
    EXPECT_EQ(Sub(5, 7), 0u);
    EXPECT_EQ(Sub(7, 5), 2u);
    // Two 4-byte buffers a pixel plus 64 bytes of tables a row and a column.
    EXPECT_EQ(PictureBytes(317, 225), 317u * 225 * 8 + (317 + 225) * 64);
    // With no columns only the per-row tables remain, 500 × 64 bytes.
    EXPECT_EQ(PictureBytes(0, 500), 500u * 64);
    // Negative sides count as an empty picture instead of wrapping to huge unsigned sizes.
    EXPECT_EQ(PictureBytes(-4, -4), 0u);
    EXPECT_EQ(PictureBytes(INT64_MAX, INT64_MAX), kUnlimited);
    EXPECT_EQ(PictureBytes(INT_MAX, INT_MAX), kUnlimited); // 8 x (2^31 - 1)^2 passes 2^64
}

// `TooLargeReason` rounds the needed figure up and the budget down to whole MiB, and it gives
// plain bytes below a MiB. For example, 3 MiB against 2.5 MiB reads "2 MiB at most". A budget of
// `kUnlimited` means the allocation itself failed, so no figures are added.
TEST(MemoryBudget, RefusalsNameTheFramesAndTheFiguresRoundedApart)
{
    struct Case
    {
        const char* name;
        Bytes needed, budget;
        const char* figures;
    };
    const Case cases[] = {
        {"whole MiB", 768 * MiB, 512 * MiB, " (768 MiB needed, 512 MiB at most)"},
        // One byte over must not read as "512 needed, 512 at most".
        {"one byte over", 512 * MiB + 1, 512 * MiB, " (513 MiB needed, 512 MiB at most)"},
        {"budget not a whole MiB", 3 * MiB, 2 * MiB + MiB / 2, " (3 MiB needed, 2 MiB at most)"},
        {"under a MiB", 1200, 1000, " (1200 bytes needed, 1000 bytes at most)"},
        {"no budget: the allocation failed", 3 * GiB, kUnlimited, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TooLargeReason(70000, 3, c.needed, c.budget),
                  std::string("frames of 70000 x 3 pixels are too large for this computer's "
                              "memory") +
                      c.figures);
    }

    // The cgroup limit of 2 GiB halves to a 1 GiB budget. Exactly `GiB` therefore passes and `GiB
    // + 1` is refused with the same text `TooLargeReason` builds.
    SetForTesting(Limits{kUnlimited, 2 * GiB, kUnlimited}); // budget 1 GiB
    EXPECT_NO_THROW(Require("a.qnm", 1, 1, GiB));
    try {
        Require("dir/a.qnm", 20000, 20000, GiB + 1);
        // This is reached only if `Require` returns instead of throwing a `Failure`.
        ADD_FAILURE() << "not refused";
    } catch (const Failure& e) {
        EXPECT_EQ(e.Path(), "dir/a.qnm");
        EXPECT_EQ(e.Reason(), TooLargeReason(20000, 20000, GiB + 1, GiB));
    }
    // `std::nullopt` puts the machine's own limits back, so later tests do not run under this
    // test's limits.
    SetForTesting(std::nullopt);
}

// `FitPicture` shrinks a picture to a size no larger on either side whose `PictureBytes` fits
// within `available`. The last case, 32767 × 32767 with almost everything available, already fits
// and comes back unchanged.
TEST(MemoryBudget, PictureTooLargeGetsTheLargestSizeOfItsShapeThatFits)
{
    struct Case
    {
        int width, height;
        Bytes available;
    };
    const Case cases[] = {
        {32767, 32767, 2 * GiB}, {32763, 32735, 2 * GiB}, {30000, 500, 64 * MiB},
        {1, 100000, 100 * 1024}, {3840, 2160, 10 * MiB},  {32767, 32767, kUnlimited - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " in " << c.available);
        const Size fit = FitPicture(c.width, c.height, c.available);
        ASSERT_GT(fit.width, 0);
        ASSERT_GT(fit.height, 0);
        EXPECT_LE(fit.width, c.width);
        EXPECT_LE(fit.height, c.height);
        EXPECT_LE(PictureBytes(fit.width, fit.height), c.available);
        // The checks that follow only make sense for a picture that was shrunk.
        if (fit.width == c.width && fit.height == c.height) {
            continue;
        }
        // Largest: one more row and column would not fit; the shape is kept within 2 % (the
        // tables take a little more off the rows), unless a side of one pixel cannot shrink.
        EXPECT_GT(PictureBytes(fit.width + 1, fit.height + 1), c.available);
        // A side of one pixel cannot shrink with the other, so the shape may drift far from the
        // original.
        if (fit.width == 1 || fit.height == 1) {
            continue;
        }
        const double shape = double(c.width) / c.height;
        EXPECT_NEAR(double(fit.width) / fit.height, shape, shape * 0.02);
    }
    EXPECT_EQ(FitPicture(317, 225, PictureBytes(317, 225)).width, 317);
    // Even 1 × 1 costs 8 + 2 × 64 = 136 bytes, more than 50, so nothing fits and both sides are 0.
    const Size none = FitPicture(32767, 32767, 50);
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.height, 0);
    // A picture with no width comes back as it is, height included, even though its row tables
    // alone cost 225 × 64 bytes and nothing is available.
    const Size empty = FitPicture(0, 225, 0);
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, 225);
}

// The fixture builds a fake cgroup tree in a scratch folder and hands that folder to `CgroupLimit`
// as the root, so the machine's own cgroups are never read.
class CgroupTree : public testing::Test
{
protected:
    // An empty `folder` writes the file at the root itself, as the namespaced case needs.
    void Limit(const std::string& folder, const std::string& file, const std::string& text)
    {
        std::filesystem::create_directories(root_ + folder);
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before any `Read`.
        std::ofstream(root_ + folder + "/" + file) << text << "\n";
    }
    // `procSelfCgroup` is text in the form of `/proc/self/cgroup`, one "id:controllers:path" line
    // per hierarchy.
    Bytes Read(const std::string& procSelfCgroup) { return CgroupLimit(procSelfCgroup, root_); }

    Fixtures::ScratchDir dir_;
    // This member must stay declared after `dir_`, because members are initialised in declaration
    // order and `root_` asks `dir_` for its path.
    std::string root_ = dir_.Path("cgroup");
};

// The lower levels say "max", which must not lift the 8 GiB set on "/user.slice". Once
// "/user.slice/app" says 1 GiB, the smaller value wins.
TEST_F(CgroupTree, V2TakesTheSmallestMemoryMaxOfTheGroupAndItsParents)
{
    Limit("/user.slice", "memory.max", "8589934592");
    Limit("/user.slice/app", "memory.max", "max");
    Limit("/user.slice/app/viewer", "memory.max", "max");
    EXPECT_EQ(Read("0::/user.slice/app/viewer\n"), 8 * GiB);
    Limit("/user.slice/app", "memory.max", "1073741824");
    EXPECT_EQ(Read("0::/user.slice/app/viewer\n"), GiB);
    // A namespaced cgroup: the process sits at "/", whose own memory.max is the limit.
    Limit("", "memory.max", "536870912");
    EXPECT_EQ(Read("0::/\n"), GiB / 2);
}

// Values that cannot be read as a byte count, such as "-1" or a number past 64 bits, are treated
// like "max", not as zero or a wrapped value.
TEST_F(CgroupTree, NoLimitWhenEveryLevelSaysMaxOrNothingIsThere)
{
    Limit("/a", "memory.max", "max");
    EXPECT_EQ(Read("0::/a\n"), kUnlimited);
    EXPECT_EQ(Read("0::/not/there\n"), kUnlimited);
    EXPECT_EQ(Read(""), kUnlimited);
    EXPECT_EQ(Read("garbage without colons\n"), kUnlimited);
    Limit("/b", "memory.max", "-1");
    Limit("/c", "memory.max", "99999999999999999999999"); // does not fit 64 bits
    EXPECT_EQ(Read("0::/b\n"), kUnlimited);
    EXPECT_EQ(Read("0::/c\n"), kUnlimited);
}

// Limits from the v1 "memory" hierarchy and the v2 "unified" one are both applied, and the smaller
// wins. In the first read, the v1 job's 2 GiB beats its parent's huge value and the v2 "max".
TEST_F(CgroupTree, V1MemoryHierarchyAndHybridLayout)
{
    // cgroup v1 says "no limit" with a huge number, which the other limits then undercut.
    Limit("/memory/box", "memory.limit_in_bytes", "9223372036854771712");
    Limit("/memory/box/job", "memory.limit_in_bytes", "2147483648");
    Limit("/unified/job", "memory.max", "max");
    const std::string hybrid = "9:name=systemd:/\n"
                               "4:cpu,memory:/box/job\n"
                               "1:cpu:/\n"
                               "0::/job\n";
    EXPECT_EQ(Read(hybrid), 2 * GiB);
    Limit("/unified/job", "memory.max", "1073741824");
    EXPECT_EQ(Read(hybrid), GiB);
    // The line's controllers do not include memory, so its path is not looked up.
    EXPECT_EQ(Read("4:cpuacct:/box/job\n"), kUnlimited); // not the memory controller
}

// `ReadLimits` reads the real machine, whose installed memory is expected to be known and above 64
// MiB.
TEST(MemoryBudget, TheMachineHasLimitsAndATestMayReplaceThem)
{
    const Limits machine = ReadLimits();
    EXPECT_NE(machine.physical, kUnlimited);
    EXPECT_GT(machine.physical, 64 * MiB);
    // The smallest of {1 GiB, 5, 7} is 5, and half of that, rounded down, is 2.
    SetForTesting(Limits{GiB, 5, 7});
    EXPECT_EQ(Current().cgroup, 5u);
    EXPECT_EQ(Budget(Current()), 2u);
    SetForTesting(std::nullopt);
    EXPECT_EQ(Current().physical, machine.physical);
}

// Resident memory of this process, from /proc/self/statm.
Bytes Resident()
{
    // The first two fields of `statm` are counted in pages: the total size, then the resident
    // part. If the file cannot be read, both stay 0.
    std::ifstream statm("/proc/self/statm");
    Bytes size = 0, resident = 0;
    statm >> size >> resident;
    return resident * Bytes(::sysconf(_SC_PAGESIZE));
}

// A 1 GiB plane that grows residency by less than 16 MiB shows that its pages are not committed
// when it is created.
TEST(Plane, ReadsAsZerosAndCostsNothingUntilWritten)
{
    const Bytes before = Resident();
    Module1::Plane plane(std::size_t{1} << 30);
    ASSERT_EQ(plane.size(), std::size_t{1} << 30);
    // The `std::min` keeps the unsigned difference from wrapping if residency drops below
    // `before`.
    EXPECT_LT(Resident() - std::min(Resident(), before), 16 * MiB);
    // A few bytes through it, all zero; only the pages read are touched.
    for (std::size_t at = 0; at < plane.size(); at += plane.size() / 64) {
        // Only 64 evenly spaced bytes are read, so only a handful of pages are touched.
        ASSERT_EQ(plane[at], 0);
    }
    EXPECT_EQ(plane[plane.size() - 1], 0);
    EXPECT_LT(Resident() - std::min(Resident(), before), 16 * MiB);

    // After the move the source must hold no memory: size 0 and a null `data()`.
    Module1::Plane moved = std::move(plane);
    // The moved-from plane is what is checked here.
    EXPECT_EQ(plane.size(), 0u); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(plane.data(), nullptr);
    EXPECT_EQ(moved.size(), std::size_t{1} << 30);
    Module1::Plane small(5);
    EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_TRUE(Module1::Plane().empty());
}

TEST(Plane, AnImpossibleSizeThrowsBadAlloc)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer ends the program on a failed allocation instead";
#endif
    // `SIZE_MAX / 2` bytes cannot be provided, so the constructor must report it as
    // `std::bad_alloc`.
    EXPECT_THROW(Module1::Plane(SIZE_MAX / 2), std::bad_alloc);
}

} // namespace
