// SPDX-License-Identifier: MIT
// The zoomed paths: a 3840 x 2160 frame in a 1920 x 1200 picture at 1:1 and at 8:1, panned on
// every draw, against copying the visible area's pixels (what any 1:1 view must at least do:
// 1920 x 1200 pixels of 4 bytes read and written). One thread, as the window draws. And a whole
// redraw of the window's picture at 16:1 and 48:1 with the pixel grid and the values over it, as
// its paint does it: the frame scaled, the image put on the screen's pixels, the grid painted
// over; "redraws/s" (per second of processor time, so that a loaded machine does not skew it)
// must stay at or above 60 while panning.
#include "bench/Cases.h"
#include "bench/Images.h"
#include "render/Scaler.h"
#include "window/PixelGrid.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Bench {
namespace {

constexpr int kFrameWidth = 3840, kFrameHeight = 2160;
constexpr int kWidth = 1920, kHeight = 1200;

const Planes& Frame4K()
{
    static const Planes planes = ZonePlate(kFrameWidth, kFrameHeight);
    return planes;
}

// The pan of draw n: a walk over the whole scaled frame, a new position every draw.
Scaler::View Panned(int times, std::int64_t n)
{
    const std::int64_t spanX = std::int64_t{kFrameWidth} * times - kWidth;
    const std::int64_t spanY = std::int64_t{kFrameHeight} * times - kHeight;
    return {kFrameWidth * times, kFrameHeight * times,
            static_cast<std::int32_t>((n * 97) % (spanX + 1)),
            static_cast<std::int32_t>((n * 61) % (spanY + 1))};
}

void DrawZoomed(benchmark::State& state, int times)
{
    const Planes& p = Frame4K();
    std::vector<std::uint32_t> target(std::size_t{kWidth} * kHeight);
    const Scaler::Frame frame{p.r.data(),  p.g.data(),   p.b.data(),
                              kFrameWidth, kFrameHeight, kFrameWidth};
    std::int64_t n = 0;
    for (auto _ : state) {
        if (Scaler::Draw({0, 1}, frame, {target.data(), kWidth, kHeight, kWidth},
                         Panned(times, n++)) != 0) {
            state.SkipWithError("the scaler refused the view");
            break;
        }
        benchmark::ClobberMemory();
    }
}

// The visible area's 32-bit pixels copied row by row out of a 4K picture, panned the same way.
void CopyVisible(benchmark::State& state)
{
    const std::vector<std::uint32_t> source(std::size_t{kFrameWidth} * kFrameHeight, 0xFF204060u);
    std::vector<std::uint32_t> target(std::size_t{kWidth} * kHeight);
    std::int64_t n = 0;
    for (auto _ : state) {
        const Scaler::View view = Panned(1, n++);
        for (int y = 0; y < kHeight; ++y) {
            std::memcpy(target.data() + std::size_t(y) * kWidth,
                        source.data() + std::size_t(view.y + y) * kFrameWidth + view.x,
                        std::size_t{kWidth} * 4);
        }
        benchmark::ClobberMemory();
    }
}

// The picture drawn at `times`:1 into the window's image, then painted with the grid over it,
// panned by a few pixels on every redraw as a drag does.
void RedrawWithGrid(benchmark::State& state, int times)
{
    const Planes& p = Frame4K();
    QImage drawn(kWidth, kHeight, QImage::Format_RGB32);
    QImage screen(kWidth, kHeight, QImage::Format_RGB32);
    const Scaler::Frame frame{p.r.data(),  p.g.data(),   p.b.data(),
                              kFrameWidth, kFrameHeight, kFrameWidth};
    PixelGrid grid;
    std::int64_t n = 0;
    for (auto _ : state) {
        const Scaler::View view = Panned(times, n++);
        if (Scaler::Draw({0, 1}, frame,
                         {reinterpret_cast<std::uint32_t*>(drawn.bits()), kWidth, kHeight,
                          drawn.bytesPerLine() / 4},
                         view) != 0) {
            state.SkipWithError("the scaler refused the view");
            break;
        }
        QPainter painter(&screen);
        painter.drawImage(0, 0, drawn);
        grid.Paint(painter, drawn, frame, view);
        painter.end();
        benchmark::ClobberMemory();
    }
    state.counters["redraws/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

void RegisterZoomBenchmarks()
{
    benchmark::RegisterBenchmark("zoom/copy visible", CopyVisible)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("zoom/1:1 panned", DrawZoomed, 1)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("zoom/8:1 panned", DrawZoomed, 8)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
    for (const int times : {16, 48, 64}) {
        benchmark::RegisterBenchmark(
            ("zoom/" + std::to_string(times) + ":1 panned, grid and values redrawn").c_str(),
            RedrawWithGrid, times)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime(); // the rate per second of processor time: load-independent
    }
}

} // namespace Bench
