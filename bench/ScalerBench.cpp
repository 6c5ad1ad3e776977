// SPDX-License-Identifier: MIT
// t_scale_to_dib against libswscale, Qt's smooth scaling and the memory floor, on the same planes
// and output size. libswscale and Qt scale into the frame's rectangle only (no border to fill).
#include "bench/Cases.h"
#include "bench/Images.h"
#include "render/Scaler.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

namespace Bench {
namespace {

// Benchmark runs a case several times over; the image need not be drawn again each time.
const Planes& CachedZonePlate(int width, int height)
{
    // try_emplace makes an empty entry only for a new size, and only then is the image drawn.
    // std::map nodes do not move, so the returned reference stays valid as the cache grows.
    static std::map<std::pair<int, int>, Planes> cache;
    auto [it, fresh] = cache.try_emplace({width, height});
    if (fresh) {
        it->second = ZonePlate(width, height);
    }
    return it->second;
}

// One contender on one case: set up outside the timed loop, Run() is one frame.
struct Setup
{
    // Copied by value, so the sizes stay valid however the case list is reached.
    SizeCase c;
    Planes src;
    // The frame's rectangle inside the target: its size and its x, y offset.
    Scaler::FitRect fit;
    // Holds the whole target, border included, rows c.width pixels apart.
    std::vector<std::uint32_t> target;

    explicit Setup(const SizeCase& sc)
        : c(sc), src(CachedZonePlate(sc.srcWidth, sc.srcHeight)),
          fit(Scaler::FitInside(sc.srcWidth, sc.srcHeight, sc.width, sc.height)),
          target(std::size_t(sc.width) * std::size_t(sc.height))
    {
    }
    // First pixel of the fitted frame; the frame's rows follow c.width pixels apart.
    std::uint32_t* FrameOrigin() { return target.data() + fit.y * c.width + fit.x; }
};

using Runner = std::function<void()>;
using Factory = std::function<Runner(Setup&)>;

// Hands over the whole target size with c.width as the row stride, so fitting and filling the
// border are part of the timed work. The runner holds s by reference, so the Setup must outlive
// it.
Runner Ours(Setup& s, Scaler::Options options)
{
    return [&s, options] {
        Scaler::ScaleWith(options, s.src.r.data(), s.src.g.data(), s.src.b.data(), s.target.data(),
                          s.c.srcWidth, s.c.srcHeight, s.c.width, s.c.height, s.c.width);
    };
}

Runner Swscale(Setup& s, int flags)
{
    // Built once, outside the timed loop: GBRP source at full size to BGRA at the fitted size.
    SwsContext* raw =
        sws_getContext(s.c.srcWidth, s.c.srcHeight, AV_PIX_FMT_GBRP, s.fit.width, s.fit.height,
                       AV_PIX_FMT_BGRA, flags, nullptr, nullptr, nullptr);
    if (!raw) {
        throw std::runtime_error("sws_getContext failed");
    }
    // Shared ownership lets copies of the std::function share the one context, which is freed with
    // the last copy.
    std::shared_ptr<SwsContext> ctx(raw, sws_freeContext);
    return [&s, ctx] {
        // GBRP order is green, blue, red.
        const std::uint8_t* planes[3] = {s.src.g.data(), s.src.b.data(), s.src.r.data()};
        const int strides[3] = {s.c.srcWidth, s.c.srcWidth, s.c.srcWidth};
        std::uint8_t* dst[1] = {reinterpret_cast<std::uint8_t*>(s.FrameOrigin())};
        // The stride is in bytes and spans the whole target row, so the frame's rows land inside
        // its rectangle.
        const int dstStride[1] = {s.c.width * 4};
        sws_scale(ctx.get(), planes, strides, 0, s.c.srcHeight, dst, dstStride);
    };
}

// Writes opaque 0xFFRRGGBB pixels through scanLine, which respects any row padding, and returns
// the image so that scaled() can be chained.
QImage Pack(const Planes& p, QImage& image)
{
    for (int y = 0; y < p.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        const std::size_t at = std::size_t(y) * std::size_t(p.width);
        for (int x = 0; x < p.width; ++x) {
            const std::size_t i = at + std::size_t(x);
            row[x] =
                0xFF000000u | std::uint32_t(p.r[i]) << 16 | std::uint32_t(p.g[i]) << 8 | p.b[i];
        }
    }
    return image;
}

Runner QtSmooth(Setup& s)
{
    // Allocated once; packing stays inside the timed call, so Qt is charged for building its input
    // from the planes.
    auto image = std::make_shared<QImage>(s.c.srcWidth, s.c.srcHeight, QImage::Format_RGB32);
    return [&s, image] {
        const QImage scaled =
            Pack(s.src, *image)
                .scaled(s.fit.width, s.fit.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Keeps the scaled result from being optimised away.
        benchmark::DoNotOptimize(scaled.constBits());
    };
}

// Reads every source byte once and clears the target: no scaler can move less memory.
Runner Floor(Setup& s)
{
    // XORs the planes eight bytes at a time; the XOR keeps the reads from being dropped.
    return [&s] {
        std::uint64_t acc = 0;
        for (const auto* plane : {&s.src.r, &s.src.g, &s.src.b}) {
            const std::uint8_t* bytes = plane->data();
            const std::size_t words = plane->size() / 8;
            for (std::size_t i = 0; i < words; ++i) {
                std::uint64_t w;
                std::memcpy(&w, bytes + i * 8, 8);
                acc ^= w;
            }
        }
        benchmark::DoNotOptimize(acc);
        std::memset(s.target.data(), 0, s.target.size() * 4);
        // Makes the memset count as observed, so it cannot be removed.
        benchmark::ClobberMemory();
    };
}

// A name with a factory that builds the contender's runner for one Setup.
struct Contender
{
    std::string name;
    Factory make;
};

// "ours" is t_scale_to_dib's choice on one thread; "ours_<TARGET>" each instruction set this CPU
// runs; "threads1" and "threads2" the best one on one thread and sliced over two (scripts/bench.sh
// runs those two on two CPUs, the rest on one).
std::vector<Contender> Contenders()
{
    // "ours" and "threads1" use the same options and differ only in name, so that the two can be
    // run under different CPU limits.
    std::vector<Contender> list = {
        {"ours",
         [](Setup& s) {
             return Ours(s, {0, 1});
         }},
        {"threads1",
         [](Setup& s) {
             return Ours(s, {0, 1});
         }},
        {"threads2",
         [](Setup& s) {
             return Ours(s, {0, 2});
         }},
    };
    // Adds one contender for each entry Scaler::Targets returns.
    for (const std::int64_t target : Scaler::Targets()) {
        list.push_back({std::string("ours_") + Scaler::TargetName(target), [target](Setup& s) {
                            return Ours(s, {target, 1});
                        }});
    }
    list.push_back({"sws_area", [](Setup& s) { return Swscale(s, SWS_AREA); }});
    list.push_back({"sws_bilinear", [](Setup& s) { return Swscale(s, SWS_BILINEAR); }});
    list.push_back({"qt_smooth", QtSmooth});
    list.push_back({"floor", Floor});
    return list;
}

} // namespace

// Registers every contender on every case. The Setup and the runner are built inside the benchmark
// function but before its loop, so only run() is timed.
void RegisterScalerBenchmarks()
{
    for (const SizeCase& c : kCases) {
        for (const Contender& who : Contenders()) {
            const std::string name = who.name + "/" + c.name;
            benchmark::RegisterBenchmark(name.c_str(),
                                         [c, make = who.make](benchmark::State& state) {
                                             Setup setup(c);
                                             const Runner run = make(setup);
                                             for (auto _ : state) {
                                                 run();
                                             }
                                         })
                ->Unit(benchmark::kMillisecond)
                ->MeasureProcessCPUTime();
        }
    }
}

// PSNR of each contender's frame against the exact area average, on the zone plate.
void PrintQuality()
{
    // The references are computed at the fitted size and compared with the frame's rectangle only,
    // never the border.
    for (const SizeCase& c : kCases) {
        Setup s(c);
        const auto& f = s.fit;
        const auto refR = AreaReference(s.src.r, c.srcWidth, c.srcHeight, f.width, f.height);
        const auto refG = AreaReference(s.src.g, c.srcWidth, c.srcHeight, f.width, f.height);
        const auto refB = AreaReference(s.src.b, c.srcWidth, c.srcHeight, f.width, f.height);
        const auto report = [&](const char* who, const std::uint32_t* px, int stride) {
            std::printf("psnr\t%s\t%s\t%.2f\n", c.name, who,
                        Psnr(px, stride, f.width, f.height, refR, refG, refB));
        };
        // Both scalers write the same target, so a copy of this result is kept before
        // ScaleReference overwrites it. The "same" row then compares the whole targets, border
        // included.
        t_scale_to_dib(s.src.r.data(), s.src.g.data(), s.src.b.data(), s.target.data(), c.srcWidth,
                       c.srcHeight, c.width, c.height, c.width);
        report("ours", s.FrameOrigin(), c.width);
        const std::vector<std::uint32_t> ours = s.target;
        Scaler::ScaleReference(s.src.r.data(), s.src.g.data(), s.src.b.data(), s.target.data(),
                               c.srcWidth, c.srcHeight, c.width, c.height, c.width);
        report("plain", s.FrameOrigin(), c.width);
        std::printf("same\t%s\t%s\n", c.name, ours == s.target ? "yes" : "no");
        // Builds a runner and calls it at once. The temporary then goes, and its context is freed
        // with it.
        Swscale(s, SWS_AREA)();
        report("sws_area", s.FrameOrigin(), c.width);
        Swscale(s, SWS_BILINEAR)();
        report("sws_bilinear", s.FrameOrigin(), c.width);
        QImage image(c.srcWidth, c.srcHeight, QImage::Format_RGB32);
        const QImage scaled =
            Pack(s.src, image)
                .scaled(f.width, f.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Qt's rows may be padded, so the stride comes from bytesPerLine in 32-bit pixels.
        report("qt_smooth", reinterpret_cast<const std::uint32_t*>(scaled.constBits()),
               int(scaled.bytesPerLine() / 4));
    }
}

} // namespace Bench
