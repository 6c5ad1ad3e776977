// SPDX-License-Identifier: MIT
// The load path on this machine's own limits, run by ctest under a real address-space cap
// (prlimit --as=1 GiB, so the budget is 512 MiB): files whose planes would not fit are refused
// with the message before anything is allocated, files that fit are shown, and a regression
// ends in a failed test or a refused allocation rather than in a machine out of memory.
#include "core/MemoryBudget.h"
#include "tests/support/FakeWindow.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr MemoryBudget::Bytes MiB = MemoryBudget::Bytes{1} << 20;
constexpr MemoryBudget::Bytes kCap = 1024 * MiB;

class Capped : public testing::Test
{
protected:
    void SetUp() override
    {
        // Without the cap these cases would test nothing, or exhaust the machine: a failure,
        // never a skip that reads as a pass.
        if (MemoryBudget::Current().addressSpace != kCap) {
            FAIL() << "run under prlimit --as=" << kCap << " (ctest does)";
        }
        window_.picture.Resize(317, 225);
    }

    // A one-frame animation whose pixel data is a hole: the header claims it, nothing is written.
    std::string Sparse(const std::string& name, std::int64_t width, std::int64_t height)
    {
        std::string path = dir_.Write(
            name, QnmWriter::Header(std::int32_t(width - 1), std::int32_t(height - 1), 1));
        EXPECT_EQ(::truncate(path.c_str(), 20 + 3 * width * height), 0);
        return path;
    }

    void Load(const std::string& path)
    {
        std::ostringstream errors;
        window_.messages.clear();
        window_.caption.clear();
        Module1::Form_Load(state_, window_, path, errors);
        EXPECT_EQ(errors.str(), "");
    }

    static long PeakRssMiB()
    {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss / 1024;
    }

    Fixtures::ScratchDir dir_;
    Module1::ViewerState state_;
    FakeWindow::Window window_{state_};
};

TEST_F(Capped, FramesTooLargeForTheBudgetAreRefusedBeforeAnythingIsAllocated)
{
    struct Case
    {
        const char* name;
        std::int64_t width, height;
    };
    // 14.7 GB of planes; and 588 MB, which the address space would hold but the budget not.
    for (const Case c :
         {Case{"70000 x 70000", 70000, 70000}, Case{"14000 x 14000", 14000, 14000}}) {
        SCOPED_TRACE(c.name);
        Load(Sparse("big.qnm", c.width, c.height));
        ASSERT_EQ(window_.messages.size(), 1u);
        EXPECT_NE(window_.messages[0].find("too large for this computer's memory"),
                  std::string::npos);
        EXPECT_EQ(state_.LoadState, -1);
        EXPECT_TRUE(state_.RedPlane.empty());
        EXPECT_LT(PeakRssMiB(), 128);
    }
}

TEST_F(Capped, ThinFramesAreShown)
{
    for (const auto& [width, height] : {std::pair{10'000'000, 1}, std::pair{1, 10'000'000}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        Load(Sparse("thin.qnm", width, height));
        EXPECT_TRUE(window_.messages.empty());
        EXPECT_EQ(state_.LoadState, 0);
        EXPECT_EQ(window_.caption, "0");
    }
}

TEST_F(Capped, ThePlanesStillHeldCountUntilTheSwitch)
{
    // 271 MB of planes fit the 512 MiB budget alone, not beside another such animation.
    Load(Sparse("first.qnm", 9500, 9500));
    ASSERT_EQ(state_.LoadState, 0);
    EXPECT_EQ(window_.caption, "0");
    Load(Sparse("second.qnm", 9500, 9500));
    ASSERT_EQ(window_.messages.size(), 1u);
    EXPECT_EQ(state_.LoadState, 0); // the first one stays
    EXPECT_EQ(state_.MaxX, 9499);
    // A small one fits beside them.
    Load(dir_.WriteFlat("small.qnm", 4, 4, 2));
    EXPECT_TRUE(window_.messages.empty());
    EXPECT_EQ(state_.LoadState, 0);
}

} // namespace
