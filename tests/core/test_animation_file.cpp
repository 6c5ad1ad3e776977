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
