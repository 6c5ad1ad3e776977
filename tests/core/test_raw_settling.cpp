// SPDX-License-Identifier: MIT
// How a raw video file gets its geometry when its name may not settle it: what is given outright
// wins, then an answer remembered for that file (by canonical path and length), then the name;
// otherwise the user is asked, and a declined question refuses the file without a message.
#include "core/Module1.h"
#include "core/RawAnswers.h"
#include "core/RawFrameSource.h"
#include "tests/support/Fixtures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

const RawVideo::SampleFormat& Format(const char* name)
{
    return *RawVideo::FindFormat(name);
}

RawGeometry::Geometry Geometry(int width, int height, const char* format, std::int64_t rate = 25)
{
    return {width, height, &Format(format), {rate, 1}, 0};
}

// Answers are kept under a scratch XDG_STATE_HOME, never the user's own.
class RawSettling : public ::testing::Test
{
protected:
    void SetUp() override { ::setenv("XDG_STATE_HOME", dir_.Path("state").c_str(), 1); }
    void TearDown() override { ::unsetenv("XDG_STATE_HOME"); }

    // Opens `path` as the viewer would, counting the questions and answering with `answer`.
    Module1::OpenedSource Open(const std::string& path, std::optional<RawGeometry::Geometry> answer,
                               const RawGeometry::Given& given = {})
    {
        Module1::RawSettling settling;
        settling.given = given;
        settling.remember = true;
        settling.ask = [this, answer](const std::string&, const RawGeometry::Guess& guess) {
            ++questions_;
            lastReason_ = guess.reason;
            return answer;
        };
        return Module1::OpenSource(path, settling);
    }

    static const Module1::RawFrameSource& Raw(const Module1::OpenedSource& opened)
    {
        return dynamic_cast<const Module1::RawFrameSource&>(*opened.source);
    }

    Fixtures::ScratchDir dir_;
    int questions_ = 0;
    std::string lastReason_;
};

TEST_F(RawSettling, AnAnswerIsRememberedUntilTheFileChangesLength)
{
    // 4:2:0 at 8 x 4 is 48 bytes: 96 bytes are two frames, and fit 1920x1080 nothing.
    const std::string path = dir_.Write("take.yuv", Bytes(96, 0x80));
    const auto answer = Geometry(8, 4, "yuv420p", 50);

    auto first = Open(path, answer);
    ASSERT_TRUE(first.source) << first.rejection.value_or("");
    EXPECT_EQ(questions_, 1);
    EXPECT_EQ(lastReason_, "the name gives no frame size");
    EXPECT_EQ(first.source->Width(), 8);
    EXPECT_EQ(first.source->FrameCount(), 2);
    EXPECT_TRUE(Raw(first).RateChosen());

    // Reached by another name (a link), the file is the same one: no question.
    const std::string link = dir_.Path("link.yuv");
    std::filesystem::create_symlink(path, link);
    auto again = Open(link, std::nullopt);
    ASSERT_TRUE(again.source);
    EXPECT_EQ(questions_, 1);
    EXPECT_EQ(Raw(again).Geometry().rate, (RawGeometry::Rate{50, 1}));
    EXPECT_EQ(again.source->Height(), 4);

    // Another length is another file: asked again, and a cancel refuses it without a word.
    dir_.Write("take.yuv", Bytes(144, 0x80));
    auto changed = Open(path, std::nullopt);
    EXPECT_EQ(questions_, 2);
    EXPECT_FALSE(changed.source);
    EXPECT_EQ(changed.rejection, std::string());
    EXPECT_FALSE(RawAnswers::Recall(path, 144)) << "a declined question remembers nothing";
}

TEST_F(RawSettling, WhatIsGivenWinsAndANameThatSettlesAsksNothing)
{
    const std::string named = dir_.Write("clip_8x4_gray.raw", Bytes(64, 0x10)); // two frames
    RawGeometry::Given size;
    size.size = std::pair{16, 4};
    RawGeometry::Given whole = size;
    whole.format = &Format("yuv420p");
    whole.rate = RawGeometry::Rate{30000, 1001};

    auto byName = Open(named, Geometry(1, 1, "gray"));
    ASSERT_TRUE(byName.source);
    EXPECT_EQ(byName.source->Width(), 8);
    EXPECT_FALSE(Raw(byName).RateChosen()) << "the name's rate is a guess";
    // The size alone replaces the name's; the name's format stays.
    auto sized = Open(named, std::nullopt, size);
    ASSERT_TRUE(sized.source);
    EXPECT_EQ(Raw(sized).Format().name, "gray");
    EXPECT_EQ(sized.source->Width(), 16);
    // Size and format: opened whatever the length, the short last frame left out.
    auto given = Open(named, std::nullopt, whole);
    ASSERT_TRUE(given.source);
    EXPECT_EQ(given.source->FrameCount(), 0); // 96 bytes a frame
    EXPECT_EQ(Raw(given).LeftoverBytes(), 64);
    EXPECT_TRUE(Raw(given).RateChosen());
    EXPECT_EQ(questions_, 0);

    // A remembered answer does not outweigh what is given.
    const std::string other = dir_.Write("other.yuv", Bytes(192, 1));
    ASSERT_TRUE(RawAnswers::Remember(other, 192, Geometry(8, 4, "yuv420p")));
    auto overridden = Open(other, std::nullopt, whole);
    ASSERT_TRUE(overridden.source);
    EXPECT_EQ(overridden.source->Width(), 16);
    EXPECT_EQ(overridden.source->FrameCount(), 2);
    EXPECT_EQ(questions_, 0);
}

TEST_F(RawSettling, WithoutAQuestionAnUnsettledFileIsRefusedAndTheStoreSurvivesDamage)
{
    const std::string path = dir_.Write("take.yuv", Bytes(96, 0x80));
    const auto refused = Module1::OpenSource(path, Module1::RawSettling{});
    EXPECT_FALSE(refused.source);
    EXPECT_EQ(refused.rejection,
              "cannot tell the frame size of this raw video: the name gives no frame size");

    // Damaged lines, and answers nothing can be made of, are passed over; the good ones stay.
    ASSERT_TRUE(RawAnswers::Remember(path, 96, Geometry(8, 4, "yuv420p")));
    {
        std::ofstream store(RawAnswers::StorePath(), std::ios::app);
        store << "garbage\n96\t0\t4\tyuv420p\t25\t1\t/x.yuv\n96\t8\t4\tyuv999\t25\t1\t/y.yuv\n";
    }
    const auto recalled = RawAnswers::Recall(path, 96);
    ASSERT_TRUE(recalled);
    EXPECT_EQ(recalled->frames, 2);
    EXPECT_FALSE(RawAnswers::Recall(path, 97));
    EXPECT_FALSE(RawAnswers::Recall(dir_.Path("missing.yuv"), 96));

    // Nowhere to keep answers: the answer holds for this open only.
    ::setenv("XDG_STATE_HOME", "/proc/no-such-place", 1);
    EXPECT_FALSE(RawAnswers::Remember(path, 96, Geometry(8, 4, "yuv420p")));
    auto opened = Open(path, Geometry(8, 4, "yuv420p"));
    EXPECT_TRUE(opened.source);
}

TEST_F(RawSettling, AY4mShortLastFrameIsLeftOutAndCounted)
{
    // 2 x 2 4:2:0: 6 bytes a frame, each after a 6-byte FRAME line; then 4 samples of a third.
    std::string text = "YUV4MPEG2 W2 H2 F25:1 C420jpeg\n";
    for (int k = 0; k < 2; ++k) {
        text += "FRAME\n" + std::string(6, static_cast<char>(0x40 + k));
    }
    text += "FRAME\nabcd";
    const std::string path = dir_.Write("short.y4m", Bytes(text.begin(), text.end()));
    const auto opened = Module1::OpenSource(path);
    ASSERT_TRUE(opened.source);
    EXPECT_EQ(opened.source->FrameCount(), 2);
    EXPECT_EQ(dynamic_cast<const Module1::RawVideoSource&>(*opened.source).LeftoverBytes(), 4);
}

} // namespace
