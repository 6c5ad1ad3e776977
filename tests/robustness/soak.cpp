// SPDX-License-Identifier: MIT
// A long run of the real window, not a test: plays a 640 x 480 animation for many timer ticks,
// resizing the window every few hundred ticks, and prints the resident memory as it goes.
//   qnm-soak [TICKS]   (default 20000; the offscreen platform unless QT_QPA_PLATFORM says else)
#include "tools/QnmWriter.h"
#include "window/Form1.h"

#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int kWidth = 640, kHeight = 480, kFrames = 24;
constexpr int kTicksPerSize = 250;
// Window sizes visited in turn: the design size, larger and smaller ones, odd ones.
constexpr QSize kSizes[] = {{321, 258}, {800, 600},  {1280, 720},
                            {437, 311}, {1023, 767}, {660, 500}};
constexpr int kRoundTicks = kTicksPerSize * static_cast<int>(std::size(kSizes));
// The first two rounds of sizes fill the allocator's and Qt's caches.
constexpr int kWarmUpTicks = 2 * kRoundTicks;

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 20, '\n');
    }
    return -1;
}

void Report(const char* when, int tick, const QSize& size, long baseline)
{
    const long rss = ResidentKiB();
    std::printf("%-10s tick %6d  window %4d x %4d  RSS %7ld KiB", when, tick, size.width(),
                size.height(), rss);
    if (baseline > 0) {
        std::printf("  (%+ld KiB since warm-up)", rss - baseline);
    }
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    const int ticks = argc > 1 ? std::atoi(argv[1]) : 20000;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const std::string path = dir.filePath("soak.qnm").toStdString();
    QnmWriter::WriteFile(path, QnmWriter::Encode(kWidth, kHeight, kFrames, [](int k, int x, int y) {
                             return QnmWriter::DemoPixel(k, x, y, kWidth, kHeight, kFrames);
                         }));

    Module1::ViewerState state;
    Form1 form(state, path);
    form.show();
    QApplication::processEvents();
    Report("loaded", 0, form.size(), 0);

    long baseline = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int tick = 1; tick <= ticks; ++tick) {
        if (tick % kTicksPerSize == 0) {
            form.resize(kSizes[(tick / kTicksPerSize) % std::size(kSizes)]);
        }
        emit form.Timer1->Tick(); // the real tick handler, as the playback timer runs it
        QApplication::processEvents();
        // Compared at the end of each round of sizes, so always at the same window size.
        if (tick == kWarmUpTicks) {
            baseline = ResidentKiB();
            Report("warmed up", tick, form.size(), 0);
        } else if (tick % kRoundTicks == 0) {
            Report("playing", tick, form.size(), baseline);
        } else if (tick == ticks) {
            Report("end", tick, form.size(), baseline);
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d ticks in %.1f s (%.0f ticks/s), %d window sizes, final caption \"%s\"\n", ticks,
                seconds, ticks / seconds, static_cast<int>(std::size(kSizes)),
                qPrintable(form.windowTitle()));
    return 0;
}
