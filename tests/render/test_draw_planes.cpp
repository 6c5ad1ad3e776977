// SPDX-License-Identifier: MIT
// DrawPlanes: one blit of exactly the picture's size at its origin, whatever the frame's size; or,
// where the device offers its pixels, the same picture drawn straight into them.
#include "render/Dib_Related.h"
#include "render/Scaler.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace {

// FakePicture stands in for both the picture surface and its device context, since hdc() returns
// itself. It records the arguments and the pixels of each SetDIBitsToDevice call so the tests can
// check what DrawPlanes blitted.
class FakePicture : public Dib_Related::PictureSurface, public Dib_Related::DeviceContext
{
public:
    FakePicture(int w, int h) : w_(w), h_(h) {}
    int ScaleWidth() const override { return w_; }
    int ScaleHeight() const override { return h_; }
    Dib_Related::DeviceContext& hdc() override { return *this; }

    // Copies exactly width x height 32-bit pixels from bits, so the blit's buffer must hold at
    // least that many, packed with no row padding. Each call replaces the previous record and
    // counts one more blit.
    void SetDIBitsToDevice(int xDest, int yDest, int width, int height, const void* bits,
                           const Dib_Related::BitmapInfoHeader& info) override
    {
        ++blits;
        x = xDest, y = yDest, bw = width, bh = height, header = info;
        const auto* px = static_cast<const std::uint32_t*>(bits);
        pixels.assign(px, px + std::size_t(width) * std::size_t(height));
    }

    // x and y start at -1 so that a test where nothing was blitted cannot pass as a blit at the
    // origin.
    int blits = 0, x = -1, y = -1, bw = 0, bh = 0;
    Dib_Related::BitmapInfoHeader header;
    std::vector<std::uint32_t> pixels;

private:
    int w_, h_;
};

// A device that keeps its own pixels, rows `stride` apart, filled with something no frame has.
class DirectPicture : public FakePicture
{
public:
    static constexpr std::uint32_t kStale = 0x5EADBEEFu;

    // The image holds stride x h pixels, all kStale, so any pixel the draw leaves alone can still
    // be recognised afterwards. That includes the stride - w padding pixels at the end of each
    // row.
    DirectPicture(int w, int h, std::ptrdiff_t stride)
        : FakePicture(w, h), imageW_(w), imageH_(h), stride_(stride),
          image(std::size_t(stride) * std::size_t(h), kStale)
    {
    }

    // Draws only when the requested size equals the image's own size. Otherwise it returns false
    // and leaves both the image and directDraws untouched; the OtherSize test expects DrawPlanes
    // then to fall back to a blit.
    bool DrawDirect(int width, int height, const PixelWriter& draw) override
    {
        if (width != imageW_ || height != imageH_) {
            return false;
        }
        draw(image.data(), stride_);
        ++directDraws;
        return true;
    }

    // The width x height pixels, without the row padding.
    std::vector<std::uint32_t> Visible() const
    {
        std::vector<std::uint32_t> out;
        // Walks ScaleWidth() and ScaleHeight() rather than imageW_ and imageH_, so a subclass that
        // overrides them changes what counts as visible.
        for (int row = 0; row < ScaleHeight(); ++row) {
            const auto at = image.begin() + row * stride_;
            out.insert(out.end(), at, at + ScaleWidth());
        }
        return out;
    }

    int imageW_, imageH_;
    std::ptrdiff_t stride_;
    std::vector<std::uint32_t> image;
    int directDraws = 0;
};

// DrawPlanes takes the frame's last column and row index, not its size. For a 2x2 frame it gets 1,
// 1 with planes of 4 bytes.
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
        // A 40-byte header with a negative height describes top-down 32-bit uncompressed rows.
        EXPECT_EQ(pic.header.biSize, 40);
        EXPECT_EQ(pic.header.biWidth, c.picW);
        EXPECT_EQ(pic.header.biHeight, -c.picH);
        EXPECT_EQ(pic.header.biPlanes, 1);
        EXPECT_EQ(pic.header.biBitCount, 32);
        EXPECT_EQ(pic.header.biCompression, Dib_Related::BI_RGB);
    }
}

// Six zeros make up the 3x2 frame given by indices 2, 1. Only the low 24 bits are compared, so the
// alpha byte is left unconstrained.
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
    // A zero-width picture must yield no blit, even though its height is 50 and the planes are
    // valid.
    FakePicture pic(0, 50);
    Dib_Related::DrawPlanes(pic, 1, 1, plane, plane, plane);
    EXPECT_EQ(pic.blits, 0);
}

TEST(DrawPlanes, RefusesPlanesSmallerThanTheFrameAndOverflowingSizes)
{
    const std::vector<std::uint8_t> small(5, 1);
    FakePicture pic(10, 10);
    // A frame of 3x2 needs 6 bytes per plane, so the 5-byte planes are refused with
    // std::invalid_argument.
    EXPECT_THROW(Dib_Related::DrawPlanes(pic, 2, 1, small, small, small), std::invalid_argument);
    // A last index of 2147483647 implies a width one past what an int holds, so DrawPlanes is
    // expected to throw std::overflow_error.
    EXPECT_THROW(Dib_Related::DrawPlanes(pic, 2147483647, 0, small, small, small),
                 std::overflow_error);
    EXPECT_EQ(pic.blits, 0);
}

TEST(DrawPlanes, DrawingStraightIntoTheDevicesPixelsShowsWhatTheBufferShows)
{
    struct Case
    {
        const char* what;
        int frameW, frameH, picW, picH;
    };
    const Case cases[] = {
        {"letterboxed reduction", 640, 360, 317, 226},
        {"pillarboxed enlargement", 20, 30, 301, 119},
        {"whole-number enlargement", 16, 9, 64, 36},
        {"exact fit", 33, 21, 33, 21},
        {"one pixel", 1, 1, 1, 1},
        {"thin frame, strong reduction", 5000, 2, 97, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> r, g, b;
        // frameW x frameH bytes per plane, with differing patterns per channel (red wraps every
        // 256/7 steps, blue counts down), so a misplaced source pixel changes the result.
        for (int i = 0; i < c.frameW * c.frameH; ++i) {
            r.push_back(std::uint8_t(i * 7));
            g.push_back(std::uint8_t(i / 3));
            b.push_back(std::uint8_t(255 - i));
        }
        FakePicture buffered(c.picW, c.picH);
        Dib_Related::DrawPlanes(buffered, c.frameW - 1, c.frameH - 1, r, g, b);
        // Padded rows: the padding past each row stays as it was.
        DirectPicture direct(c.picW, c.picH, c.picW + 3);
        Dib_Related::DrawPlanes(direct, c.frameW - 1, c.frameH - 1, r, g, b);
        // A device whose pixels match the picture size must be drawn into directly, never blitted.
        EXPECT_EQ(direct.blits, 0);
        EXPECT_EQ(direct.directDraws, 1);
        EXPECT_EQ(direct.Visible(), buffered.pixels);
        // Columns picW to picW + 2 of every row are padding, and they must still hold kStale. This
        // shows the scaler honours the stride.
        for (int row = 0; row < c.picH; ++row) {
            for (int pad = c.picW; pad < c.picW + 3; ++pad) {
                ASSERT_EQ(direct.image[std::size_t(row * (c.picW + 3) + pad)],
                          DirectPicture::kStale);
            }
        }
    }
}

// The image is 10x8, but ScaleWidth reports 12, so DrawDirect(12, 8) declines. DrawPlanes must
// then blit at width 12.
TEST(DrawPlanes, ADeviceWhosePixelsDoNotFitGetsTheBuffer)
{
    // A device that keeps pixels of another size (a capped image) declines; the blit clips.
    class OtherSize : public DirectPicture
    {
    public:
        OtherSize() : DirectPicture(10, 8, 10) {}
        int ScaleWidth() const override { return 12; }
    } picture;
    const std::vector<std::uint8_t> plane(4, 200);
    Dib_Related::DrawPlanes(picture, 1, 1, plane, plane, plane);
    EXPECT_EQ(picture.directDraws, 0);
    EXPECT_EQ(picture.blits, 1);
    EXPECT_EQ(picture.bw, 12);
}

TEST(DrawPlanes, DevicePixelsTheScalerCannotWriteAreRefusedUntouched)
{
    // Rows closer together than the picture is wide would overlap: refused, nothing written.
    DirectPicture narrow(10, 4, 9);
    const std::vector<std::uint8_t> plane(4, 200);
    EXPECT_THROW(Dib_Related::DrawPlanes(narrow, 1, 1, plane, plane, plane), std::invalid_argument);
    // 36 pixels is stride 9 times height 4, the whole image, all still stale after the refusal.
    EXPECT_EQ(narrow.image, std::vector<std::uint32_t>(36, DirectPicture::kStale));
}

} // namespace
