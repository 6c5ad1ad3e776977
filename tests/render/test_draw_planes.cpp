// SPDX-License-Identifier: MIT
// DrawPlanes: one blit of exactly the picture's size at its origin, whatever the frame's size.
#include "render/Dib_Related.h"
#include "render/Scaler.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace {

class FakePicture : public Dib_Related::PictureSurface, public Dib_Related::DeviceContext
{
public:
    FakePicture(int w, int h) : w_(w), h_(h) {}
    int ScaleWidth() const override { return w_; }
    int ScaleHeight() const override { return h_; }
    Dib_Related::DeviceContext& hdc() override { return *this; }

    void SetDIBitsToDevice(int xDest, int yDest, int width, int height, const void* bits,
                           const Dib_Related::BitmapInfoHeader& info) override
    {
        ++blits;
        x = xDest, y = yDest, bw = width, bh = height, header = info;
        const auto* px = static_cast<const std::uint32_t*>(bits);
        pixels.assign(px, px + std::size_t(width) * std::size_t(height));
    }

    int blits = 0, x = -1, y = -1, bw = 0, bh = 0;
    Dib_Related::BitmapInfoHeader header;
    std::vector<std::uint32_t> pixels;

private:
    int w_, h_;
};

TEST(DrawPlanes, BlitsThePictureSizeAtTheOriginWhateverTheFrameSize)
{
    struct Case
    {
        int frameW, frameH, picW, picH;
    };
    for (const Case c : {Case{2, 2, 317, 226}, Case{1000, 800, 317, 226}, Case{1, 1, 1, 1},
                         Case{640, 1, 156, 28}}) {
        SCOPED_TRACE(testing::Message() << c.frameW << "x" << c.frameH);
        const std::vector<std::uint8_t> plane(std::size_t(c.frameW) * std::size_t(c.frameH), 128);
        FakePicture pic(c.picW, c.picH);
        Dib_Related::DrawPlanes(pic, c.frameW - 1, c.frameH - 1, plane, plane, plane);
        EXPECT_EQ(pic.blits, 1);
        EXPECT_EQ(pic.x, 0);
        EXPECT_EQ(pic.y, 0);
        EXPECT_EQ(pic.bw, c.picW);
        EXPECT_EQ(pic.bh, c.picH);
        EXPECT_EQ(pic.header.biSize, 40);
        EXPECT_EQ(pic.header.biWidth, c.picW);
        EXPECT_EQ(pic.header.biHeight, -c.picH);
        EXPECT_EQ(pic.header.biPlanes, 1);
        EXPECT_EQ(pic.header.biBitCount, 32);
        EXPECT_EQ(pic.header.biCompression, Dib_Related::BI_RGB);
    }
}

TEST(DrawPlanes, ZeroPlanesDrawBlack)
{
    const std::vector<std::uint8_t> zeros(6, 0);
    FakePicture pic(9, 7);
    Dib_Related::DrawPlanes(pic, 2, 1, zeros, zeros, zeros);
    for (const std::uint32_t px : pic.pixels) {
        ASSERT_EQ(px & 0xFFFFFFu, 0u);
    }
}

TEST(DrawPlanes, AnEmptyPictureDrawsNothing)
{
    const std::vector<std::uint8_t> plane(4, 1);
    FakePicture pic(0, 50);
    Dib_Related::DrawPlanes(pic, 1, 1, plane, plane, plane);
    EXPECT_EQ(pic.blits, 0);
}

TEST(DrawPlanes, RefusesPlanesSmallerThanTheFrameAndOverflowingSizes)
{
    const std::vector<std::uint8_t> small(5, 1);
    FakePicture pic(10, 10);
    EXPECT_THROW(Dib_Related::DrawPlanes(pic, 2, 1, small, small, small), std::invalid_argument);
    EXPECT_THROW(Dib_Related::DrawPlanes(pic, 2147483647, 0, small, small, small),
                 std::overflow_error);
    EXPECT_EQ(pic.blits, 0);
}

} // namespace
