// SPDX-License-Identifier: MIT
// Opening and reading the animation file: refusals that must not block, reads past the end.
#include "core/AnimationFile.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using Module1::AnimationFile;

namespace {

TEST(AnimationFile, RefusesWhatIsNotARegularFileWithoutBlocking)
{
    Fixtures::ScratchDir dir;
    const std::string fifo = dir.Path("pipe.qnm");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string cases[] = {dir.Path("missing.qnm"), "", dir.Path(""), fifo, "/dev/null"};
    for (const auto& path : cases) {
        SCOPED_TRACE(path);
        try {
            AnimationFile::Open(path);
            ADD_FAILURE() << "opened";
        } catch (const Failure& e) {
            EXPECT_EQ(e.Path(), path);
            EXPECT_FALSE(e.Reason().empty());
            EXPECT_EQ(e.what(), path + ": " + e.Reason());
        }
    }
}

TEST(AnimationFile, ReadsPastTheEndGiveZeros)
{
    Fixtures::ScratchDir dir;
    const auto file = AnimationFile::Open(dir.Write("five.bin", {1, 2, 3, 4, 5}));
    std::vector<std::uint8_t> buf(4, 0xAA);
    EXPECT_EQ(file.ReadAt(0, buf), 4);
    EXPECT_EQ(buf, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(file.ReadAt(3, buf), 2);
    EXPECT_EQ(buf, (std::vector<std::uint8_t>{4, 5, 0, 0}));
    buf.assign(4, 0xAA);
    EXPECT_EQ(file.ReadAt(1000, buf), 0);
    EXPECT_EQ(buf, (std::vector<std::uint8_t>(4, 0)));
}

TEST(AnimationFile, AFailedReadLeavesTheBufferAlone)
{
    std::vector<std::uint8_t> buf(3, 7);
    AnimationFile closed;
    EXPECT_EQ(closed.ReadAt(0, buf), -1);
    Fixtures::ScratchDir dir;
    const auto file = AnimationFile::Open(dir.Write("one.bin", {9}));
    EXPECT_EQ(file.ReadAt(-1, buf), -1);
    EXPECT_EQ(buf, (std::vector<std::uint8_t>(3, 7)));
}

TEST(AnimationFile, AFileThatShrinksWhileOpenReadsAsZeros)
{
    Fixtures::ScratchDir dir;
    const std::string path = dir.Write("shrinks.bin", std::vector<std::uint8_t>(4096, 0x55));
    const auto file = AnimationFile::Open(path);
    ASSERT_EQ(::truncate(path.c_str(), 100), 0);
    std::vector<std::uint8_t> buf(200, 0xAA);
    EXPECT_EQ(file.ReadAt(0, buf), 100);
    EXPECT_EQ(buf[99], 0x55);
    EXPECT_EQ(buf[100], 0);
    EXPECT_EQ(file.Size(), 100);
}

} // namespace

// A version vouches for the file's bytes only when a later change is sure to get another change
// time: the coarsest file-system step (2 s) and the kernel clock's lag lie between.
TEST(AnimationFile, AVersionIsSettledOnlyOnceItsChangeTimeIsSecondsOld)
{
    struct Case
    {
        std::int64_t changedSeconds, changedNanoseconds;
        bool settled;
    };
    const std::int64_t now = 1'800'000'000, nowNs = 500'000'000;
    const Case cases[] = {
        {now, nowNs, false},          // changed this very moment
        {now, nowNs + 1, false},      // stamped ahead of the clock
        {now - 1, nowNs, false},      // within one 2-second step
        {now - 2, 0, false},          // a 2-second step may still hand out this time
        {now - 3, nowNs + 1, false},  // just short of the margin
        {now - 3, nowNs, true},       // the margin exactly
        {now - 4, 999'999'999, true}, // past it
        {0, 0, true},                 // long ago
        {now + 3600, 0, false},       // in the future (a clock set back since)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.changedSeconds) + "." + std::to_string(c.changedNanoseconds));
        EXPECT_EQ(AnimationFile::Settled(c.changedSeconds, c.changedNanoseconds, now, nowNs),
                  c.settled);
    }
}

TEST(AnimationFile, AFileJustWrittenIsNotSettled)
{
    Fixtures::ScratchDir dir;
    const AnimationFile file = AnimationFile::Open(dir.Write("new.qnm", {1, 2, 3}));
    const AnimationFile::Version version = file.CurrentVersion();
    EXPECT_EQ(version.size, 3);
    EXPECT_FALSE(version.settled);
}
