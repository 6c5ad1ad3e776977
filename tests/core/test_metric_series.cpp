// SPDX-License-Identifier: MIT
// The per-frame figures of a whole pair for the viewer's strip: pairing by offset, frames B
// lacks (past its ends, or cut off in its file), the ranking J and Shift+J walk, progress on a
// thread of its own and cancelling. That its figures are the converter's is tested with it.
#include "core/MetricSeries.h"
#include "tests/support/Fixtures.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

using FrameMetrics::MetricSeries;

std::unique_ptr<Module1::FrameSource> Open(const std::string& path)
{
    Module1::OpenedSource opened = Module1::OpenSource(path);
    EXPECT_FALSE(opened.rejection) << *opened.rejection;
    return std::move(opened.source);
}

QnmWriter::Rgb Base(int k, int x, int y)
{
    return {static_cast<std::uint8_t>(13 * x + 40 * k), static_cast<std::uint8_t>(21 * y + 7 * k),
            static_cast<std::uint8_t>(200 - 5 * x - 3 * y)};
}

class MetricSeriesTest : public ::testing::Test
{
protected:
    // A: 6 frames of 16 x 16. B: A's frames with pixelsOff[k] pixels of frame k changed in red.
    void Write(const std::vector<int>& pixelsOff)
    {
        a_ = dir_.Write("a.qnm", QnmWriter::Encode(16, 16, 6, Base));
        b_ = dir_.Write(
            "b.qnm",
            QnmWriter::Encode(16, 16, static_cast<int>(pixelsOff.size()), [&](int k, int x, int y) {
                QnmWriter::Rgb c = Base(k, x, y);
                if (y == 0 && x < pixelsOff[k]) {
                    c.r = static_cast<std::uint8_t>(c.r ^ 0x40);
                }
                return c;
            }));
    }

    // Measured on a thread of its own, as the viewer runs it.
    std::unique_ptr<MetricSeries> Run(std::int32_t offset, const std::string& b = {})
    {
        auto series = std::make_unique<MetricSeries>(Open(a_), Open(b.empty() ? b_ : b), offset);
        std::thread worker([&] { series->Run(); });
        worker.join();
        return series;
    }

    Fixtures::ScratchDir dir_;
    std::string a_, b_;
};

// J and Shift+J: from the lowest PSNR up, the first of equals first, identical frames last.
TEST_F(MetricSeriesTest, RanksFramesFromWorstToBest)
{
    Write({2, 0, 5, 2, 5, 1});
    MetricSeries series(Open(a_), Open(b_), 0);
    series.Run();
    ASSERT_TRUE(series.Finished());
    EXPECT_EQ(series.WorstFrame(), 2);
    std::vector<std::int32_t> walk{series.WorstFrame()};
    while (walk.back() >= 0) {
        walk.push_back(series.NextWorse(walk.back()));
    }
    EXPECT_EQ(walk, (std::vector<std::int32_t>{2, 4, 0, 3, 5, 1, -1}));
    EXPECT_TRUE(std::isinf(series.At(1)->Psnr()));
    EXPECT_EQ(series.At(1)->ssim.overall, 1);
}

// B's frame k + offset goes with A's frame k; frames with no partner, or with one not wholly in
// B's file, have no figures and are left out of the ranking.
TEST_F(MetricSeriesTest, PairsByOffsetAndLeavesOutWhatBLacks)
{
    Write({0, 3, 1, 0, 2, 4});
    struct Case
    {
        std::int32_t offset;
        std::vector<bool> measured;
    };
    const Case cases[] = {{0, {true, true, true, true, true, true}},
                          {2, {true, true, true, true, false, false}},
                          {-1, {false, true, true, true, true, true}},
                          {7, {false, false, false, false, false, false}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        const auto series = Run(c.offset);
        EXPECT_EQ(series->FramesDone(), 6);
        for (std::int32_t k = 0; k < 6; ++k) {
            EXPECT_EQ(series->At(k).has_value(), c.measured[static_cast<std::size_t>(k)]) << k;
        }
    }
    // Offset 0 pairs frame k with frame k; a B a frame behind lines up at offset 1, not -1.
    const auto same = Run(0);
    for (std::int32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(same->At(k)->difference.differingPixels,
                  std::vector<int>({0, 3, 1, 0, 2, 4})[static_cast<std::size_t>(k)]);
    }
    const std::string behind =
        dir_.Write("behind.qnm", QnmWriter::Encode(16, 16, 6, [](int k, int x, int y) {
                       return Base(k == 0 ? 9 : k - 1, x, y);
                   }));
    const auto lined = Run(1, behind);
    for (std::int32_t k = 0; k < 5; ++k) {
        EXPECT_TRUE(lined->At(k)->difference.Identical()) << k;
    }
    EXPECT_FALSE(lined->At(5).has_value());
    EXPECT_FALSE(Run(-1, behind)->At(1)->difference.Identical());

    // B cut inside its last frame: that frame has no figures.
    std::vector<std::uint8_t> bytes = QnmWriter::Encode(16, 16, 6, Base);
    bytes.pop_back();
    const auto cut = Run(0, dir_.Write("cut->qnm", bytes));
    EXPECT_TRUE(cut->At(4).has_value());
    EXPECT_FALSE(cut->At(5).has_value());
    EXPECT_EQ(cut->FramesDone(), 6);
}

TEST_F(MetricSeriesTest, ReportsProgressAndStopsWhenCancelled)
{
    Write({1, 1, 1, 1, 1, 1});
    MetricSeries cancelled(Open(a_), Open(b_), 0);
    cancelled.Cancel();
    cancelled.Run();
    EXPECT_EQ(cancelled.FramesDone(), 0);
    EXPECT_FALSE(cancelled.Finished());
    EXPECT_EQ(cancelled.WorstFrame(), -1);
    EXPECT_FALSE(cancelled.At(0).has_value());

    const auto done = Run(0);
    EXPECT_EQ(done->FrameCount(), 6);
    EXPECT_TRUE(done->Finished());

    // Frames of different sizes are not measured, and say why.
    const std::string small = dir_.Write("small.qnm", QnmWriter::Encode(8, 16, 6, Base));
    const auto mismatched = Run(0, small);
    EXPECT_TRUE(mismatched->Failure().has_value());
    EXPECT_FALSE(mismatched->At(0).has_value());
}

} // namespace
