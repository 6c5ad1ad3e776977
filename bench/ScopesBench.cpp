// SPDX-License-Identifier: MIT
// qnm-bench-scopes [REPS]: what the scopes cost a playback tick. The histogram and the waveform
// of a 1080p and a 4K frame (and of a quarter of the 1080p one, as a zoomed view shows it) are
// timed on one thread, median of REPS calls; each is printed with its share of one core at 60
// ticks per second, beside a plain pass over the same planes (summing every byte) as the yardstick
// measured in the same run, and the load average.
#include "core/Scopes.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

double ThreadCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Median seconds of one call.
double Median(int reps, const std::function<void()>& call)
{
    std::vector<double> times;
    for (int i = 0; i < reps; ++i) {
        const double start = ThreadCpu();
        call();
        times.push_back(ThreadCpu() - start);
    }
    std::nth_element(times.begin(), times.begin() + reps / 2, times.end());
    return times[static_cast<std::size_t>(reps / 2)];
}

std::string LoadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// A frame with every value somewhere: gradients and a little noise, as a real picture has.
struct Planes
{
    std::int32_t width, height;
    std::vector<std::uint8_t> red, green, blue;
    Planes(std::int32_t w, std::int32_t h)
        : width(w), height(h), red(static_cast<std::size_t>(w) * h), green(red.size()),
          blue(red.size())
    {
        std::uint32_t noise = 12345;
        for (std::int32_t y = 0; y < h; ++y) {
            for (std::int32_t x = 0; x < w; ++x) {
                noise = noise * 1664525u + 1013904223u;
                const auto at = static_cast<std::size_t>(y) * w + x;
                red[at] = static_cast<std::uint8_t>(x * 255 / w);
                green[at] = static_cast<std::uint8_t>(y * 255 / h);
                blue[at] = static_cast<std::uint8_t>(noise >> 24);
            }
        }
    }
    Scaler::Frame Frame() const
    {
        return {red.data(), green.data(), blue.data(), width, height, width};
    }
};

volatile std::uint64_t sink = 0;

void Row(const char* what, double seconds, double yardstick)
{
    std::printf("  %-30s %8.3f ms  %5.2f %% of a core at 60/s  %5.2f x the plain pass\n", what,
                1e3 * seconds, 100 * 60 * seconds, seconds / yardstick);
}

void Case(const char* name, std::int32_t w, std::int32_t h, const Scaler::Rect& area, int reps)
{
    const Planes planes(w, h);
    const Scaler::Frame frame = planes.Frame();
    const double pass = Median(reps, [&] {
        std::uint64_t sum = 0;
        for (std::int32_t y = area.y; y < area.y + area.height; ++y) {
            for (const auto* plane : {frame.red, frame.green, frame.blue}) {
                const std::uint8_t* row = plane + static_cast<std::ptrdiff_t>(y) * w + area.x;
                std::uint32_t s = 0;
                for (std::int32_t x = 0; x < area.width; ++x) {
                    s += row[x];
                }
                sum += s;
            }
        }
        sink = sink + sum;
    });
    const double histogram =
        Median(reps, [&] { sink = sink + Scopes::MakeHistogram(frame, area).samples; });
    const double waveform =
        Median(reps, [&] { sink = sink + Scopes::MakeWaveform(frame, area, 256).counts[0]; });
    std::printf("%s: %d x %d of a %d x %d frame, grid step %d (load average %s)\n", name,
                area.width, area.height, w, h, Scopes::SampleStep(area.width, area.height),
                LoadAverage().c_str());
    Row("plain pass (sum of every byte)", pass, pass);
    Row("histogram", histogram, pass);
    Row("waveform, 256 bands", waveform, pass);
}

} // namespace

int main(int argc, char** argv)
{
    const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 61;
    Case("1080p", 1920, 1080, {0, 0, 1920, 1080}, reps);
    Case("1080p zoomed 2:1", 1920, 1080, {480, 270, 960, 540}, reps);
    Case("4K", 3840, 2160, {0, 0, 3840, 2160}, reps);
    return 0;
}
