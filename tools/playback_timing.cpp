// SPDX-License-Identifier: MIT
// qnm-playback-timing: plays an animation in the real window and counts timer ticks, to show
// that playback keeps its rate (no drift, no lost ticks) while frames are drawn.
//   qnm-playback-timing FILE.qnm [SECONDS] [RATE] [WIDTHxHEIGHT | max]
// Prints the ticks counted against the ticks the interval allows, and the CPU time used.
#include "window/Form1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

double CpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.qnm [SECONDS] [RATE] [WIDTHxHEIGHT|max]\n", argv[0]);
        return 2;
    }
    const double seconds = argc > 2 ? std::stod(argv[2]) : 10.0;
    const QString rate = argc > 3 ? argv[3] : "24";
    const QString size = argc > 4 ? argv[4] : "max";
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    Module1::ViewerState state;
    Form1 form(state, argv[1]);
    if (state.LoadState != 0) {
        std::fprintf(stderr, "%s: not loaded\n", argv[1]);
        return 1;
    }
    if (size == "max") {
        // Without a window manager (Xvfb) a maximise request does nothing: size it ourselves.
        form.setGeometry(QApplication::primaryScreen()->availableGeometry());
        form.showMaximized();
    } else {
        const auto parts = size.split('x');
        form.resize(parts.value(0).toInt(), parts.value(1).toInt());
        form.show();
    }
    // Let the window settle at its final size before counting.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    form.Text1->clear();
    form.Text1->setText(rate);

    long ticks = 0;
    qint64 worstGapNs = 0, lastNs = 0;
    const auto windowNs = static_cast<qint64>(seconds * 1e9);
    QElapsedTimer clock;
    QObject::connect(form.Timer1, &Timer::Tick, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (now > windowNs) {
            return; // only ticks inside the measured window count
        }
        if (ticks > 0) {
            worstGapNs = std::max(worstGapNs, now - lastNs);
        }
        lastNs = now;
        ++ticks;
    });
    const double cpuStart = CpuSeconds();
    clock.start();
    form.Command2->click();
    QTimer::singleShot(static_cast<int>(seconds * 1000) + 100, Qt::PreciseTimer, &app,
                       &QApplication::quit);
    QApplication::exec();
    const double cpu = CpuSeconds() - cpuStart;
    const double elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e9;

    const int interval = form.Timer1->Interval();
    const double expected = seconds * 1000.0 / interval;
    std::printf("picture %dx%d, frame %dx%d, interval %d ms, %.2f s\n", form.Picture1->width(),
                form.Picture1->height(), state.MaxX + 1, state.MaxY + 1, interval, seconds);
    std::printf("ticks %ld, expected %.1f, error %+.2f %%, worst gap %.1f ms\n", ticks, expected,
                100.0 * (static_cast<double>(ticks) - expected) / expected,
                static_cast<double>(worstGapNs) / 1e6);
    std::printf("cpu %.2f s = %.1f %% of one core\n", cpu, 100.0 * cpu / elapsed);
    return 0;
}
