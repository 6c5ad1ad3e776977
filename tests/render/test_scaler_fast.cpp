// SPDX-License-Identifier: MIT
// The fast scaler's paths (identity, whole-number enlargement, the narrow pass with its 16- and
// 32-bit lanes and dividers, the wide pass for strong reductions and sums past 32 bits, the row
// reuse, the per-size cache) against the plain per-pixel scaler, bit for bit, on every
// instruction set this CPU has, on one thread and in slices.
#include "render/Scaler.h"

#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Planes
{
    int width, height;
    std::vector<std::uint8_t> r, g, b;
};

// Busy content with long runs of 0 and 255, so both ends of every sum range get exercised.
Planes Busy(int width, int height)
{
    Planes p{width, height, {}, {}, {}};
    const auto n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    p.r.reserve(n);
    p.g.reserve(n);
    p.b.reserve(n);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            p.r.push_back(static_cast<std::uint8_t>((x * 37 + y * 11) % 256));
            p.g.push_back(((x / 3 + y / 2) & 1) ? 255 : 0);
            p.b.push_back(static_cast<std::uint8_t>((x * x + 3 * y * y + x * y) % 256));
        }
    }
    return p;
}

constexpr std::uint32_t kUntouched = 0x12345678u;

using ScaleFn = int (*)(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*,
                        std::uint32_t*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                        std::int32_t);

std::vector<std::uint32_t> ScaleBy(ScaleFn fn, const Planes& p, int tw, int th)
{
    const int stride = tw + 5; // the pixels past each row must stay untouched
    std::vector<std::uint32_t> out(static_cast<std::size_t>(stride) * static_cast<std::size_t>(th),
                                   kUntouched);
    EXPECT_EQ(fn(p.r.data(), p.g.data(), p.b.data(), out.data(), p.width, p.height, tw, th, stride),
              0);
    return out;
}

std::vector<std::uint32_t> ScaleOn(const Scaler::Options& options, const Planes& p, int tw, int th)
{
    const int stride = tw + 5;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(stride) * static_cast<std::size_t>(th),
                                   kUntouched);
    EXPECT_EQ(Scaler::ScaleWith(options, p.r.data(), p.g.data(), p.b.data(), out.data(), p.width,
                                p.height, tw, th, stride),
              0);
    return out;
}

// The first differing pixel, for a readable failure instead of a dump of two vectors.
void ExpectSame(const std::vector<std::uint32_t>& want, const std::vector<std::uint32_t>& got,
                int stride)
{
    ASSERT_EQ(want.size(), got.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(want[i], got[i]) << "first difference at x " << i % std::size_t(stride) << ", y "
                                   << i / std::size_t(stride);
    }
}

struct SizeCase
{
    const char* path;
    int sw, sh, tw, th;
};

const SizeCase kCases[] = {
    {"identity", 64, 48, 64, 48},
    {"identity, letterboxed", 40, 30, 40, 50},
    {"enlarge x2", 33, 17, 66, 34},
    {"enlarge x3, pillarboxed", 20, 15, 70, 45},
    {"enlarge x4", 320, 240, 1280, 960},
    {"enlarge x7", 5, 3, 35, 21},
    {"reduce /2", 128, 96, 64, 48},
    {"reduce /3", 96, 63, 32, 21},
    {"reduce 3:2", 192, 108, 128, 72},
    {"reduce to odd sizes", 384, 216, 191, 104},
    {"reduce with many taps, divided in floats", 1000, 800, 40, 32},
    {"reduce to one pixel", 57, 43, 1, 1},
    {"enlarge by a fraction", 64, 48, 317, 226},
    {"enlarge one axis, reduce the other", 7, 300, 40, 100},
    {"ratios that divide nothing", 7, 5, 13, 11},
    {"divided in floats", 200, 118, 173, 97},
    {"divided in doubles", 997, 701, 317, 226},
    {"single pixel", 1, 1, 5, 3},
    {"very wide", 1000, 1, 100, 50},
    {"very tall", 1, 1000, 50, 100},
    {"outputs across several chunks", 1300, 90, 1250, 90},
    {"many taps across column tiles", 5000, 7, 1000, 50},
    {"five taps, the first wide one", 500, 300, 100, 60},
    {"four taps, the last narrow one", 400, 300, 100, 75},
    {"planes too big to stay cached, rows fetched ahead", 3000, 2000, 1499, 999},
};

TEST(ScalerFast, EveryPathMatchesThePlainScalerBitForBit)
{
    std::string names;
    for (const std::int64_t target : Scaler::Targets()) {
        names += std::string(" ") + Scaler::TargetName(target);
    }
    RecordProperty("instruction_sets", names);
    std::printf("instruction sets compared:%s\n", names.c_str());
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << c.path << ": " << c.sw << "x" << c.sh << " -> " << c.tw << "x" << c.th);
        const Planes p = Busy(c.sw, c.sh);
        const auto want = ScaleBy(Scaler::ScaleReference, p, c.tw, c.th);
        ExpectSame(want, ScaleBy(t_scale_to_dib, p, c.tw, c.th), c.tw + 5);
        for (const std::int64_t target : Scaler::Targets()) {
            SCOPED_TRACE(Scaler::TargetName(target));
            ExpectSame(want, ScaleOn({target, 1}, p, c.tw, c.th), c.tw + 5);
            // Slices of rows, more than the rows of some frames.
            ExpectSame(want, ScaleOn({target, 3}, p, c.tw, c.th), c.tw + 5);
        }
    }
}

TEST(ScalerFast, FlatColoursStayExact)
{
    // Each sum is then value x total weight, the largest sums the dividers ever see. One size per
    // way of dividing: 16-bit lanes (total 9), 32-bit with a power of two taken out first (1536),
    // in floats (625), in doubles (698 897).
    struct Size
    {
        int sw, sh, tw, th;
    };
    const Size sizes[] = {
        {192, 108, 128, 72}, {64, 48, 317, 226}, {1000, 800, 40, 32}, {997, 701, 317, 226}};
    for (const Size& z : sizes) {
        const auto fit = Scaler::FitInside(z.sw, z.sh, z.tw, z.th);
        const auto n = std::size_t(z.sw) * std::size_t(z.sh);
        for (const std::uint8_t v : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{128},
                                     std::uint8_t{254}, std::uint8_t{255}}) {
            const Planes p{z.sw, z.sh, std::vector<std::uint8_t>(n, v),
                           std::vector<std::uint8_t>(n, v), std::vector<std::uint8_t>(n, 255)};
            const auto out = ScaleBy(t_scale_to_dib, p, z.tw, z.th);
            const std::uint32_t want = 0xFF0000FFu | std::uint32_t{v} << 16 | std::uint32_t{v} << 8;
            for (int y = fit.y; y < fit.y + fit.height; ++y) {
                for (int x = fit.x; x < fit.x + fit.width; ++x) {
                    ASSERT_EQ(out[std::size_t(y) * std::size_t(z.tw + 5) + std::size_t(x)], want)
                        << z.sw << "x" << z.sh << ", " << int(v) << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(ScalerFast, SizesChangingBetweenCallsGiveFreshResults)
{
    // The per-size tables are cached: going back and forth must not reuse the wrong ones.
    const Planes a = Busy(120, 90), b = Busy(90, 120);
    const auto wantA = ScaleBy(Scaler::ScaleReference, a, 77, 55);
    const auto wantB = ScaleBy(Scaler::ScaleReference, b, 77, 55);
    for (int round = 0; round < 2; ++round) {
        ExpectSame(wantA, ScaleBy(t_scale_to_dib, a, 77, 55), 82);
        ExpectSame(wantB, ScaleBy(t_scale_to_dib, b, 77, 55), 82);
    }
}

TEST(ScalerFast, SumsAtTheEdgeOf32BitsStayExact)
{
    struct Edge
    {
        const char* name;
        int sw, sh;
    };
    // 4099 x 4097 into 10 x 10 divides by 16 793 603, the largest total weight whose sums fit 32
    // bits; 4201 x 4099 no longer fits and must still come out exact.
    const Edge edges[] = {{"largest 32-bit total", 4099, 4097}, {"past 32 bits", 4201, 4099}};
    for (const auto& e : edges) {
        SCOPED_TRACE(e.name);
        const Planes p = Busy(e.sw, e.sh);
        ExpectSame(ScaleBy(Scaler::ScaleReference, p, 10, 10), ScaleBy(t_scale_to_dib, p, 10, 10),
                   15);
    }
}

TEST(ScalerFast, CallersOnSeveralThreadsGetExactFrames)
{
    // Frames big enough to be sliced, from four threads at once: one of them gets the helper
    // threads, the others scale on their own; each frame must come out whole and exact.
    const Planes big = Busy(1500, 900), other = Busy(900, 1500);
    ASSERT_GT(Scaler::SlicesFor(1500, 900, 1000, 600), 1) << "the frame should be sliced";
    const auto wantBig = ScaleBy(Scaler::ScaleReference, big, 1000, 600);
    const auto wantOther = ScaleBy(Scaler::ScaleReference, other, 1000, 600);
    std::vector<std::vector<std::uint32_t>> got(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < got.size(); ++i) {
        threads.emplace_back([&, i] {
            for (int round = 0; round < 3; ++round) {
                got[i] = ScaleBy(t_scale_to_dib, i % 2 ? other : big, 1000, 600);
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (std::size_t i = 0; i < got.size(); ++i) {
        ExpectSame(i % 2 ? wantOther : wantBig, got[i], 1005);
    }
}

TEST(ScalerFast, SmallFramesStayOnTheCallingThread)
{
    EXPECT_EQ(Scaler::SlicesFor(320, 240, 640, 480), 1);
    EXPECT_EQ(Scaler::SlicesFor(10000000, 1, 1920, 1), 1) << "one output row";
    EXPECT_EQ(Scaler::SlicesFor(1920, 1080, 1920, 1080), 1) << "a copy gains too little";
    EXPECT_EQ(Scaler::SlicesFor(320, 240, 1280, 960), 1) << "a copy gains too little";
}

} // namespace
