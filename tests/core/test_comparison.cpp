// SPDX-License-Identifier: MIT
// Loading B next to A and the planes a comparison shows, driven through the toolkit-free window.
#include "core/Comparison.h"
#include "core/Failure.h"
#include "core/MemoryBudget.h"
#include "tests/support/FakeWindow.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

namespace {

using Module1::ViewerState;
using QnmWriter::Rgb;

// Each channel mixes frame k with position, so every frame and pixel of A differs. For the 6 x 4
// frames used here, red stays at most 52, green at most 62 and blue at least 163, so no cast
// wraps.
Rgb PixelA(int k, int x, int y)
{
    return {static_cast<std::uint8_t>(10 * x + k), static_cast<std::uint8_t>(20 * y + k),
            static_cast<std::uint8_t>(200 - 7 * x - k)};
}

// B differs from A by a known amount per channel: red +3, green -100 (saturating), blue 0.
Rgb PixelB(int k, int x, int y)
{
    const Rgb a = PixelA(k, x, y);
    return {static_cast<std::uint8_t>(a.r + 3), static_cast<std::uint8_t>(std::max(a.g - 100, 0)),
            a.b};
}

// Builds one channel of frame k in row-major order, picking the channel through the member
// pointer. For example, Plane(6, 4, 1, &Rgb::r, PixelA) yields 24 bytes whose first row is 1, 11,
// 21, 31, 41, 51.
std::vector<std::uint8_t> Plane(int width, int height, int k, std::uint8_t Rgb::*channel,
                                Rgb (*pixel)(int, int, int))
{
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bytes.push_back(pixel(k, x, y).*channel);
        }
    }
    return bytes;
}

// Copies exactly n bytes, so a plane compares with EXPECT_EQ against the kW x kH pixels only.
std::vector<std::uint8_t> Bytes(const std::uint8_t* p, std::size_t n)
{
    return {p, p + n};
}

// A is loaded with 3 frames and B is written with 2, so frames 0 and 1 exist in both and frame 2
// exists only in A.
class ComparisonTest : public ::testing::Test
{
protected:
    static constexpr int kW = 6, kH = 4;

    void SetUp() override
    {
        pathA_ = dir_.Write("a.qnm", QnmWriter::Encode(kW, kH, 3, PixelA));
        pathB_ = dir_.Write("b.qnm", QnmWriter::Encode(kW, kH, 2, PixelB));
        // The picture gets its size before A loads, and the budget test counts these 40 x 30
        // picture bytes.
        window_.picture.Resize(40, 30);
        Module1::LoadSequence(a_, window_, pathA_);
        // A failed ASSERT here stops the test before its body runs. Every test therefore starts
        // with A loaded.
        ASSERT_EQ(a_.LoadState, 0);
    }
    // Clears the budget override, so a limit set by one test never carries into the next.
    void TearDown() override { MemoryBudget::SetForTesting(std::nullopt); }

    Fixtures::ScratchDir dir_;
    std::string pathA_, pathB_;
    ViewerState a_, b_;
    // Members are built in declaration order, so a_ exists before window_ takes it. Moving window_
    // above a_ would hand it an unbuilt state.
    FakeWindow::Window window_{a_};
};

TEST_F(ComparisonTest, BShowsTheFrameWithAsNumberAndBlackPastItsEnd)
{
    ASSERT_EQ(Comparison::LoadB(a_, b_, window_, pathB_), 0);
    EXPECT_TRUE(window_.messages.empty());
    // n is 6 x 4 = 24 bytes per plane.
    const std::size_t n = kW * kH;
    for (int k : {1, 0}) {
        ASSERT_TRUE(Comparison::ReadB(b_, k));
        EXPECT_EQ(Bytes(b_.RedPlane.data(), n), Plane(kW, kH, k, &Rgb::r, PixelB));
        EXPECT_EQ(Bytes(b_.GreenPlane.data(), n), Plane(kW, kH, k, &Rgb::g, PixelB));
    }
    // Frame 2 lies past B's two frames. ReadB reports false and blanks the planes, which the blue
    // check shows.
    EXPECT_FALSE(Comparison::ReadB(b_, 2));
    EXPECT_EQ(Bytes(b_.BluePlane.data(), n), std::vector<std::uint8_t>(n, 0));
    EXPECT_EQ(Comparison::NoFrameText(2), "no frame 2 in B");
    // A is untouched: its file, planes and title.
    EXPECT_EQ(a_.FilePath, pathA_);
    EXPECT_EQ(window_.caption, "0");
    EXPECT_EQ(Bytes(a_.RedPlane.data(), n), Plane(kW, kH, 0, &Rgb::r, PixelA));

    // Closing returns B to the same state it had before any load: state -1, no file and empty
    // planes.
    Comparison::CloseB(b_);
    EXPECT_EQ(b_.LoadState, -1);
    EXPECT_EQ(b_.FileNumber, nullptr);
    EXPECT_TRUE(b_.RedPlane.empty());
}

TEST_F(ComparisonTest, BShorterThanOnePlaneIsShownAsAWouldBe)
{
    // The header and the first 5 bytes of frame 0's red plane: the rest reads as black.
    std::vector<std::uint8_t> bytes = QnmWriter::Encode(kW, kH, 2, PixelB);
    // Header takes the largest coordinates, so kW - 1 and kH - 1 give the same header as the kW x
    // kH file. Adding 5 keeps only the first 5 red bytes of frame 0.
    bytes.resize(QnmWriter::Header(kW - 1, kH - 1, 2).size() + 5);
    const std::string path = dir_.Write("short.qnm", bytes);
    ASSERT_EQ(Comparison::LoadB(a_, b_, window_, path), 0);
    EXPECT_TRUE(window_.messages.empty());
    ASSERT_TRUE(Comparison::ReadB(b_, 0));
    const std::size_t n = kW * kH;
    std::vector<std::uint8_t> red(n, 0);
    const std::vector<std::uint8_t> full = Plane(kW, kH, 0, &Rgb::r, PixelB);
    // Expected red is 5 real bytes followed by 19 zeros.
    std::copy_n(full.begin(), 5, red.begin());
    EXPECT_EQ(Bytes(b_.RedPlane.data(), n), red);
    EXPECT_EQ(Bytes(b_.GreenPlane.data(), n), std::vector<std::uint8_t>(n, 0));
    // Frame 1 lies wholly past the end of the cut file, yet it still reads, as black.
    ASSERT_TRUE(Comparison::ReadB(b_, 1));
    EXPECT_EQ(Bytes(b_.RedPlane.data(), n), std::vector<std::uint8_t>(n, 0));
}

TEST_F(ComparisonTest, AFailedLoadLeavesAAndTheOldB)
{
    // B is loaded and left on frame 1, so each failed load below can be checked against this exact
    // state.
    ASSERT_EQ(Comparison::LoadB(a_, b_, window_, pathB_), 0);
    ASSERT_TRUE(Comparison::ReadB(b_, 1));
    const std::size_t n = kW * kH;
    dir_.Write("text.qnm", {'h', 'e', 'l', 'l', 'o', '\n'});
    dir_.Write("damaged.qnm", QnmWriter::Header(-2, kH - 1, 5));
    dir_.Write("big.qnm", QnmWriter::Encode(64, 64, 1, PixelA));
    // B's own planes, A's, and a wipe's fit; 64 x 64 frames beside them do not.
    const MemoryBudget::Bytes needed =
        9 * n + MemoryBudget::PictureBytes(40, 30) + 3 * n; // A + new B + scratch + old B
    struct Case
    {
        std::string file, message; // an empty message: the open itself fails
    };
    const Case cases[] = {
        {"missing.qnm", ""},
        {"text.qnm", "not a Quenmoor animation"},
        {"damaged.qnm", "damaged Quenmoor animation: invalid frame size"},
        {"big.qnm", "cannot show this animation: its frames of 64 x 64 pixels are too large"},
    };
    // The limit is given as twice the needed bytes. The end of the test shows that lowering it by
    // 2 refuses the same B.
    MemoryBudget::SetForTesting(MemoryBudget::Limits{2 * needed});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        window_.messages.clear();
        // A missing file throws Failure from the open. The other cases return -1 and post exactly
        // one message.
        if (c.message.empty()) {
            EXPECT_THROW(Comparison::LoadB(a_, b_, window_, dir_.Path(c.file)), Failure);
        } else {
            EXPECT_EQ(Comparison::LoadB(a_, b_, window_, dir_.Path(c.file)), -1);
            ASSERT_EQ(window_.messages.size(), 1u);
            EXPECT_NE(window_.messages[0].find(c.message), std::string::npos)
                << window_.messages[0];
        }
        EXPECT_EQ(a_.FilePath, pathA_);
        EXPECT_NE(a_.FileNumber, nullptr);
        EXPECT_EQ(b_.FilePath, pathB_);
        // PlanesFrame is still 1 from the read above, so a failed load did not touch B's planes.
        EXPECT_EQ(b_.PlanesFrame, 1);
        EXPECT_EQ(Bytes(b_.RedPlane.data(), n), Plane(kW, kH, 1, &Rgb::r, PixelB));
        // Reading both frames proves the old B's file stays usable after the refused file was
        // tried.
        ASSERT_TRUE(Comparison::ReadB(b_, 0)); // B still reads
        ASSERT_TRUE(Comparison::ReadB(b_, 1));
    }
    // The same B again fits exactly, counting A's planes, the old B's and the wipe's: one byte less
    // of budget refuses it.
    EXPECT_EQ(Comparison::LoadB(a_, b_, window_, pathB_), 0);
    MemoryBudget::SetForTesting(MemoryBudget::Limits{2 * needed - 2});
    EXPECT_EQ(Comparison::LoadB(a_, b_, window_, pathB_), -1);
}

TEST(ComparisonPlanes, WipeAndDifferenceArePixelExact)
{
    // Two 5 x 2 frames; each plane's pixels in order.
    const std::vector<std::uint8_t> ar{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, ag(10, 200), ab(10, 7);
    const std::vector<std::uint8_t> br{9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, bg(10, 100), bb(10, 7);
    const FrameDifference::Planes a{ar.data(), ag.data(), ab.data()};
    const FrameDifference::Planes b{br.data(), bg.data(), bb.data()};
    std::vector<std::uint8_t> r(10), g(10), bl(10);
    const FrameDifference::MutablePlanes out{r.data(), g.data(), bl.data()};

    // With a split at column 2, each row takes x < 2 from A and the rest from B. Row 0 gives 0, 1,
    // 9, 9, 9 and row 1 gives 5, 6, 9, 9, 9.
    Comparison::Wipe(a, b, out, 5, 2, 2);
    EXPECT_EQ(r, (std::vector<std::uint8_t>{0, 1, 9, 9, 9, 5, 6, 9, 9, 9}));
    EXPECT_EQ(g, (std::vector<std::uint8_t>{200, 200, 100, 100, 100, 200, 200, 100, 100, 100}));
    // A split of zero or below shows only B, and a split past the width (99) shows only A.
    for (int split : {-3, 0}) {
        Comparison::Wipe(a, b, out, 5, 2, split);
        EXPECT_EQ(r, br);
    }
    Comparison::Wipe(a, b, out, 5, 2, 99);
    EXPECT_EQ(r, ar);

    struct Case
    {
        int gainLog2;
        std::vector<std::uint8_t> red; // |A - B| of red, scaled
        std::uint8_t green;            // |200 - 100| scaled
    };
    // Each value is |A - B| times 2^gainLog2, capped at 255. At gain -1, 9/2 = 4.5 becomes 5 and
    // 7/2 = 3.5 becomes 4, so halves round up.
    const Case cases[] = {
        {0, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, 100},
        {1, {18, 16, 14, 12, 10, 8, 6, 4, 2, 0}, 200},
        {2, {36, 32, 28, 24, 20, 16, 12, 8, 4, 0}, 255}, // saturates
        {-1, {5, 4, 4, 3, 3, 2, 2, 1, 1, 0}, 50},        // halves, rounded to nearest (up)
        {20, {255, 255, 255, 255, 255, 255, 255, 255, 255, 0}, 255}, // clamped to the top gain
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gainLog2);
        // Render takes the pixel count (10), not a width and height.
        FrameDifference::Render(a, b, out, 10, c.gainLog2);
        EXPECT_EQ(r, c.red);
        EXPECT_EQ(g, std::vector<std::uint8_t>(10, c.green));
        // Blue is equal in A and B, so its difference is 0 at every gain.
        EXPECT_EQ(bl, std::vector<std::uint8_t>(10, 0));
    }
    // Positive gains print as the power of two (2 gives 4), and negative ones print as a fraction.
    EXPECT_EQ(Comparison::GainText(2), "gain 4");
    EXPECT_EQ(Comparison::GainText(-1), "gain 1/2");
}

} // namespace
