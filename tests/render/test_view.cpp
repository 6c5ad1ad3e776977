// SPDX-License-Identifier: MIT
// Drawing a frame through a view (zoomed, reduced, panned, fitted) against exact references of
// what the target must hold: 1:1 the planes' bytes, N:1 square blocks, reduced the designed area
// mean of the whole frame at that size, cut at the window; black wherever the frame is not.
#include "render/Scaler.h"
#include "render/View.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Planes inside rows wider than the frame (stride > width), so a draw that takes the width for
// the stride reads the wrong bytes.
struct Planes
{
    int width, height, stride;
    std::vector<std::uint8_t> r, g, b;

    Scaler::Frame Frame() const { return {r.data(), g.data(), b.data(), width, height, stride}; }
    std::uint32_t Pixel(int x, int y) const
    {
        const auto at = static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) +
                        static_cast<std::size_t>(x);
        return 0xFF000000u | std::uint32_t{r[at]} << 16 | std::uint32_t{g[at]} << 8 | b[at];
    }
};

Planes Busy(int width, int height)
{
    Planes p{width, height, width + 3, {}, {}, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < p.stride; ++x) {
            const bool pad = x >= width;
            p.r.push_back(pad ? 7 : static_cast<std::uint8_t>((x * 37 + y * 11) % 256));
            p.g.push_back(pad ? 7 : (((x / 3 + y / 2) & 1) ? 255 : 0));
            p.b.push_back(pad ? 7 : static_cast<std::uint8_t>((x * x + 3 * y * y + x * y) % 256));
        }
    }
    return p;
}

constexpr std::uint32_t kUntouched = 0x12345678u;
constexpr std::uint32_t kBlack = 0xFF000000u;

struct Canvas
{
    int width, height, stride;
    std::vector<std::uint32_t> pixels;

    Canvas(int w, int h)
        : width(w), height(h), stride(w + 2),
          pixels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(h), kUntouched)
    {
    }
    Scaler::Target Target() { return {pixels.data(), width, height, stride}; }
    std::uint32_t At(int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) +
                      static_cast<std::size_t>(x)];
    }
};

Canvas DrawOn(const Planes& p, int tw, int th, const Scaler::View& view, int threads = 0)
{
    Canvas c(tw, th);
    EXPECT_EQ(Scaler::Draw({0, threads}, p.Frame(), c.Target(), view), 0);
    return c;
}

// The first pixel that differs from `want(x, y)`, for a readable failure; the padding past each
// row must stay untouched.
template <typename Want> void ExpectPixels(const Canvas& c, Want want)
{
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.stride; ++x) {
            const std::uint32_t expected = x < c.width ? want(x, y) : kUntouched;
            if (c.At(x, y) != expected) {
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << c.At(x, y)
                              << " instead of " << expected;
                return;
            }
        }
    }
}

struct ZoomCase
{
    int width, height; // frame
    int tw, th;        // target
    int num, den;      // scale
    int x, y;          // the target's top-left in the scaled frame
};

// Magnified and 1:1: every target pixel shows one frame pixel, picked by whole division.
const ZoomCase kWhole[] = {
    {37, 23, 31, 17, 1, 1, 3, 2},      // 1:1, a window inside
    {37, 23, 50, 40, 1, 1, -6, -8},    // 1:1, frame smaller than the target: centred in black
    {37, 23, 31, 17, 2, 1, 5, 7},      // 2:1 starting half way into a block
    {37, 23, 64, 40, 3, 1, 13, 1},     // 3:1
    {20, 10, 100, 70, 8, 1, 37, 9},    // 8:1, partial blocks on every side
    {5, 4, 97, 61, 32, 1, 31, 63},     // 32:1
    {4, 4, 300, 300, 32, 1, -10, 3},   // 32:1, black on the left
    {3000, 7, 64, 32, 4, 1, 11980, 1}, // the far right of a wide frame
};

TEST(DrawView, OneToOneShowsTheBytesAndMagnifiedShowsSquareBlocks)
{
    for (const auto& z : kWhole) {
        SCOPED_TRACE(testing::Message() << z.width << "x" << z.height << " at " << z.num << ":1 +"
                                        << z.x << "," << z.y << " in " << z.tw << "x" << z.th);
        const Planes p = Busy(z.width, z.height);
        const Scaler::View view{z.width * z.num, z.height * z.num, z.x, z.y};
        const auto want = [&](int tx, int ty) {
            const int u = tx + z.x, v = ty + z.y;
            if (u < 0 || v < 0 || u >= view.width || v >= view.height) {
                return kBlack;
            }
            return p.Pixel(u / z.num, v / z.num);
        };
        ExpectPixels(DrawOn(p, z.tw, z.th, view), want);
        ExpectPixels(DrawOn(p, z.tw, z.th, view, 2), want);
    }
}

// Reduced (and non-whole enlargements): the window of the frame drawn whole at the view's size.
const ZoomCase kReduced[] = {
    {400, 300, 90, 70, 1, 2, 40, 30},  // 1:2 in the middle
    {400, 300, 90, 70, 1, 4, 10, -5},  // 1:4, black along the top
    {401, 299, 123, 77, 1, 2, 77, 74}, // odd sizes: blocks of unequal weights
    {3000, 40, 200, 20, 1, 16, 3, 0},  // the wide path
    {64, 48, 150, 120, 3, 2, 11, 22},  // 3:2, no whole multiple
    {2100, 60, 500, 30, 1, 2, 250, 0}, // more columns than one tile
};

TEST(DrawView, ReducedIsTheDesignedAreaMeanCutAtTheWindow)
{
    for (const auto& z : kReduced) {
        SCOPED_TRACE(testing::Message() << z.width << "x" << z.height << " at " << z.num << "/"
                                        << z.den << " +" << z.x << "," << z.y);
        const Planes p = Busy(z.width, z.height);
        const Scaler::View view{z.width * z.num / z.den, z.height * z.num / z.den, z.x, z.y};
        // The whole frame at the view's size, as the fitted picture draws a frame that fills it.
        Canvas whole(view.width, view.height);
        ASSERT_EQ(Scaler::Draw({}, p.Frame(), whole.Target(), {view.width, view.height, 0, 0}), 0);
        const auto want = [&](int tx, int ty) {
            const int u = tx + z.x, v = ty + z.y;
            if (u < 0 || v < 0 || u >= view.width || v >= view.height) {
                return kBlack;
            }
            return whole.At(u, v);
        };
        ExpectPixels(DrawOn(p, z.tw, z.th, view), want);
        ExpectPixels(DrawOn(p, z.tw, z.th, view, 2), want);
        Canvas reference(z.tw, z.th);
        ASSERT_EQ(Scaler::DrawReference(p.Frame(), reference.Target(), view), 0);
        ExpectPixels(reference, want);
    }
}

TEST(DrawView, TheFittedViewIsTheDesignedScalerCall)
{
    const Planes p = Busy(101, 67);
    Planes packed = p;
    packed.stride = p.width; // t_scale_to_dib's planes have no padding
    packed.r.clear(), packed.g.clear(), packed.b.clear();
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const auto at = static_cast<std::size_t>(y) * static_cast<std::size_t>(p.stride) +
                            static_cast<std::size_t>(x);
            packed.r.push_back(p.r[at]);
            packed.g.push_back(p.g[at]);
            packed.b.push_back(p.b[at]);
        }
    }
    for (const auto& [tw, th] : {std::pair{317, 226}, {50, 300}, {101, 67}, {404, 268}}) {
        Canvas designed(tw, th);
        ASSERT_EQ(t_scale_to_dib(packed.r.data(), packed.g.data(), packed.b.data(),
                                 designed.pixels.data(), p.width, p.height, tw, th,
                                 designed.stride),
                  0);
        const Canvas viewed = DrawOn(p, tw, th, Scaler::FitView(p.width, p.height, tw, th));
        EXPECT_EQ(viewed.pixels, designed.pixels) << tw << "x" << th;
    }
}

TEST(DrawView, RefusesWhatItCannotDrawAndLeavesTheTargetAlone)
{
    const Planes p = Busy(8, 8);
    Canvas c(4, 4);
    const Scaler::View fine{8, 8, 0, 0};
    Scaler::Frame narrow = p.Frame();
    narrow.stride = 7;
    Scaler::Frame noPlane = p.Frame();
    noPlane.green = nullptr;
    EXPECT_EQ(Scaler::Draw({}, narrow, c.Target(), fine), -1);
    EXPECT_EQ(Scaler::Draw({}, noPlane, c.Target(), fine), -1);
    EXPECT_EQ(Scaler::Draw({}, p.Frame(), c.Target(), {0, 8, 0, 0}), -1);
    EXPECT_EQ(Scaler::Draw({}, p.Frame(), {nullptr, 4, 4, 4}, fine), -1);
    EXPECT_EQ(Scaler::Draw({}, p.Frame(), {nullptr, 0, 4, 4}, fine), 0);
    ExpectPixels(c, [](int, int) { return kUntouched; });
    // A view that misses the target entirely draws it black.
    EXPECT_EQ(Scaler::Draw({}, p.Frame(), c.Target(), {8, 8, 100, 0}), 0);
    ExpectPixels(c, [](int, int) { return kBlack; });
}

TEST(DrawView, SourcePixelUnderATargetPixel)
{
    struct Case
    {
        Scaler::View view;
        int x, y;
        bool inside;
        int column, row;
    };
    const Case cases[] = {
        {{40, 30, 0, 0}, 5, 7, true, 5, 7},     // 1:1
        {{320, 240, 17, 9}, 0, 0, true, 2, 1},  // 8:1: (17 / 8, 9 / 8)
        {{320, 240, 17, 9}, 6, 6, true, 2, 1},  // still in the same block
        {{320, 240, 17, 9}, 7, 7, true, 3, 2},  // the next one
        {{20, 15, 0, 0}, 19, 14, true, 39, 29}, // 1:2: the pixel holding the centre
        {{40, 30, -5, -5}, 2, 2, false, 0, 0},  // in the black around the frame
        {{40, 30, 0, 0}, 40, 0, false, 0, 0},   // past the right edge
    };
    for (const auto& c : cases) {
        int column = -1, row = -1;
        EXPECT_EQ(Scaler::SourcePixelAt(c.view, 40, 30, c.x, c.y, column, row), c.inside);
        if (c.inside) {
            EXPECT_EQ(column, c.column) << c.x << "," << c.y;
            EXPECT_EQ(row, c.row) << c.x << "," << c.y;
        }
    }
    // The source rectangle of a panned 8:1 view: the columns and rows its window touches.
    EXPECT_EQ(Scaler::SourceRect({320, 240, 17, 9}, 40, 30, 20, 10), (Scaler::Rect{2, 1, 3, 2}));
}

} // namespace
