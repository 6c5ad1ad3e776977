// SPDX-License-Identifier: MIT
// The scaler against a plain double-precision area average, plus where the frame lands.
#include "render/Scaler.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Three row-major planes of width x height bytes each.
struct Frame
{
    int width, height;
    std::vector<std::uint8_t> r, g, b;
};

// Busy but deterministic content, so filters that pick the wrong source pixels show up.
Frame Pattern(int width, int height)
{
    // Red varies linearly in x and y, green with x XOR y, and blue quadratically, all taken modulo
    // 256.
    Frame f{width, height, {}, {}, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            f.r.push_back(static_cast<std::uint8_t>((x * 37 + y * 11) % 256));
            f.g.push_back(static_cast<std::uint8_t>(((x ^ y) * 29) % 256));
            f.b.push_back(static_cast<std::uint8_t>((x * x + 3 * y * y) % 256));
        }
    }
    return f;
}

// Mean of the source area under one output pixel, with real-valued coordinates.
double AreaMean(const std::vector<std::uint8_t>& plane, const Frame& f, const Scaler::FitRect& fit,
                int ox, int oy)
{
    // sx and sy are source pixels per output pixel. Output pixel (ox, oy) covers [ox*sx,
    // (ox+1)*sx) by [oy*sy, (oy+1)*sy), and each source pixel counts by its overlap wx*wy.
    // Dividing by the area sx*sy gives the mean. For a 2-wide source on a 226-wide fit, ox 112
    // covers [0.991, 1.0), so only column 0 counts, with weight about 0.0088.
    const double sx = double(f.width) / fit.width, sy = double(f.height) / fit.height;
    const double x0 = ox * sx, x1 = (ox + 1) * sx, y0 = oy * sy, y1 = (oy + 1) * sy;
    double sum = 0;
    // The `< f.height` and `< f.width` bounds keep ceil rounding from indexing past the last row
    // or column.
    for (int y = int(std::floor(y0)); y < int(std::ceil(y1)) && y < f.height; ++y) {
        const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
        for (int x = int(std::floor(x0)); x < int(std::ceil(x1)) && x < f.width; ++x) {
            const double wx = std::min<double>(x + 1, x1) - std::max<double>(x, x0);
            sum += wx * wy * plane[std::size_t(y) * std::size_t(f.width) + std::size_t(x)];
        }
    }
    return sum / (sx * sy);
}

std::vector<std::uint32_t> Scale(const Frame& f, int tw, int th, int stride)
{
    // Prefilled with 0x12345678 so pixels the scaler never writes, such as the stride padding, can
    // be told apart.
    std::vector<std::uint32_t> out(std::size_t(stride) * std::size_t(th), 0x12345678u);
    EXPECT_EQ(t_scale_to_dib(f.r.data(), f.g.data(), f.b.data(), out.data(), f.width, f.height, tw,
                             th, stride),
              0);
    return out;
}

struct SizeCase
{
    int sw, sh, tw, th;
    Scaler::FitRect fit;
};

// Each fit is the source aspect centred in the target. For example, 2x2 into 317x226 becomes
// 226x226 at x = (317 - 226) / 2 = 45. For 1000x1 into 100x50 the height clamps to one row at y =
// (50 - 1) / 2 = 24.
const SizeCase kSizes[] = {
    {2, 2, 317, 226, {45, 0, 226, 226}},
    {1000, 800, 317, 226, {17, 0, 283, 226}},
    {1, 1, 5, 3, {1, 0, 3, 3}},
    {1000, 1, 100, 50, {0, 24, 100, 1}}, // very wide: never thinner than one row
    {1, 1000, 50, 100, {24, 0, 1, 100}}, // very tall
    {7, 5, 13, 11, {0, 1, 13, 9}},       // ratios that divide nothing
    {320, 240, 1280, 960, {0, 0, 1280, 960}},
    {64, 48, 317, 226, {8, 0, 301, 226}},
};

TEST(Scaler, MatchesTheAreaAverageAndLetterboxesInBlack)
{
    for (const auto& c : kSizes) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.tw << "x" << c.th);
        const Frame f = Pattern(c.sw, c.sh);
        const auto fit = Scaler::FitInside(c.sw, c.sh, c.tw, c.th);
        EXPECT_EQ(fit.x, c.fit.x);
        EXPECT_EQ(fit.y, c.fit.y);
        EXPECT_EQ(fit.width, c.fit.width);
        EXPECT_EQ(fit.height, c.fit.height);
        const int stride = c.tw + 3;
        const auto out = Scale(f, c.tw, c.th, stride);
        int worst = 0;
        for (int y = 0; y < c.th; ++y) {
            for (int x = 0; x < stride; ++x) {
                const std::uint32_t px = out[std::size_t(y) * std::size_t(stride) + std::size_t(x)];
                if (x >= c.tw) {
                    ASSERT_EQ(px, 0x12345678u) << "wrote past the row at " << x << "," << y;
                    continue;
                }
                const int ox = x - fit.x, oy = y - fit.y;
                if (ox < 0 || oy < 0 || ox >= fit.width || oy >= fit.height) {
                    ASSERT_EQ(px, Scaler::kOpaqueBlack) << "border at " << x << "," << y;
                    continue;
                }
                ASSERT_EQ(px >> 24, 0xFFu);
                // Pixels are 0xAARRGGBB: red in bits 16-23, green in bits 8-15, blue in bits 0-7.
                const int got[3] = {int(px >> 16 & 0xFF), int(px >> 8 & 0xFF), int(px & 0xFF)};
                const std::vector<std::uint8_t>* planes[3] = {&f.r, &f.g, &f.b};
                for (int ch = 0; ch < 3; ++ch) {
                    const double want = AreaMean(*planes[ch], f, fit, ox, oy);
                    // An error is counted as ceil(|got - want| - 0.5). A difference of 1.4 counts
                    // as 1 and passes; 1.6 counts as 2 and fails.
                    worst = std::max(worst, int(std::ceil(std::abs(got[ch] - want) - 0.5)));
                }
            }
        }
        EXPECT_LE(worst, 1);
    }
}

TEST(Scaler, IntegerEnlargementGivesCrispEvenPixels)
{
    const Frame f = Pattern(3, 2);
    // 3x2 into 12x8 is exactly four times in both axes and fills the target. Each output pixel
    // must therefore equal source pixel (x/4, y/4) with no blending.
    const auto out = Scale(f, 12, 8, 12);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 12; ++x) {
            const std::size_t src = std::size_t(y / 4) * 3 + std::size_t(x / 4);
            const std::uint32_t want = 0xFF000000u | std::uint32_t(f.r[src]) << 16 |
                                       std::uint32_t(f.g[src]) << 8 | f.b[src];
            ASSERT_EQ(out[std::size_t(y) * 12 + std::size_t(x)], want) << x << "," << y;
        }
    }
}

TEST(Scaler, FlatColourStaysExactlyFlatAtAnySize)
{
    Frame f{37, 23, std::vector<std::uint8_t>(37 * 23, 200), std::vector<std::uint8_t>(37 * 23, 1),
            std::vector<std::uint8_t>(37 * 23, 255)};
    const auto out = Scale(f, 101, 61, 101);
    const auto fit = Scaler::FitInside(37, 23, 101, 61);
    for (int y = fit.y; y < fit.y + fit.height; ++y) {
        for (int x = fit.x; x < fit.x + fit.width; ++x) {
            // 0xFFC801FF is opaque 200, 1, 255, so every fitted pixel must match the flat input
            // exactly, with no rounding drift.
            ASSERT_EQ(out[std::size_t(y) * 101 + std::size_t(x)], 0xFFC801FFu) << x << "," << y;
        }
    }
}

TEST(Scaler, BadArgumentsAreRefusedWithoutWriting)
{
    const Frame f = Pattern(4, 4);
    std::vector<std::uint32_t> out(64, 7);
    struct Bad
    {
        const char* name;
        int sw, sh, tw, th, stride;
    };
    const Bad cases[] = {
        {"zero source width", 0, 4, 8, 8, 8},
        {"negative source height", 4, -1, 8, 8, 8},
        {"negative target", 4, 4, -8, 8, 8},
        {"stride narrower than a row", 4, 4, 8, 8, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(t_scale_to_dib(f.r.data(), f.g.data(), f.b.data(), out.data(), c.sw, c.sh, c.tw,
                                 c.th, c.stride),
                  -1)
            << c.name;
    }
    // A zero-width target with stride 0 is accepted with 0 and nothing drawn. A null plane is
    // refused with -1. After all these calls, out must still hold only 7s.
    EXPECT_EQ(t_scale_to_dib(f.r.data(), f.g.data(), f.b.data(), out.data(), 4, 4, 0, 8, 0), 0);
    EXPECT_EQ(t_scale_to_dib(nullptr, f.g.data(), f.b.data(), out.data(), 4, 4, 8, 8, 8), -1);
    EXPECT_EQ(out, std::vector<std::uint32_t>(64, 7));
}

} // namespace
