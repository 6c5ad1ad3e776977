// SPDX-License-Identifier: MIT
// Raw frames to RGB planes: ours (this CPU's best instruction set, and the plain reference)
// against libswscale doing the same conversion the way qnm-convert asks it to (bicubic chroma,
// exact rounding, gbrp out), in the same run, one case after the other. Prints ms per frame
// (medians of the thread's CPU time), ours / libswscale, and the load average beside each row:
// the machine may be shared, so the ratio is the figure to compare.
#include "render/YuvToRgb.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

// CPU time of this thread: on a shared machine, wall time counts the others' work too.
double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double MedianMs(const std::function<void()>& run, int reps)
{
    std::vector<double> times;
    run(); // warm the caches and any lazily built tables
    for (int i = 0; i < reps; ++i) {
        const double start = ThreadCpuMs();
        run();
        times.push_back(ThreadCpuMs() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five;
    in >> one >> five;
    return one + " " + five;
}

// Samples within 25 % to 75 % of the format's range, as pictures have: random bytes would put
// 10-bit samples far past 1023, which only a damaged file holds.
std::vector<std::uint8_t> Frame(const RawVideo::SampleFormat& format, int width, int height)
{
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(*format.FrameBytes(width, height)));
    const unsigned low = 1U << (format.bitDepth - 2), span = 1U << (format.bitDepth - 1);
    std::uint32_t seed = 1;
    for (std::size_t i = 0; i < frame.size();
         i += static_cast<std::size_t>(format.BytesPerSample())) {
        seed = seed * 1664525U + 1013904223U;
        const unsigned value = low + (seed >> 8) % span;
        frame[i] = static_cast<std::uint8_t>(value);
        if (format.BytesPerSample() == 2) {
            frame[i + 1] = static_cast<std::uint8_t>(value >> 8);
        }
    }
    return frame;
}

struct Case
{
    const char* format;
    AVPixelFormat av;
    int width, height;
};

void RunCase(const Case& c, int reps)
{
    const auto* format = RawVideo::FindFormat(c.format);
    const std::vector<std::uint8_t> frame = Frame(*format, c.width, c.height);
    const std::size_t plane =
        static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height);
    std::vector<std::uint8_t> rgb(3 * plane);
    const std::span<std::uint8_t> all(rgb);
    const RawVideo::RgbPlanes planes{all.subspan(0, plane), all.subspan(plane, plane),
                                     all.subspan(2 * plane, plane)};
    const double ours =
        MedianMs([&] { RawVideo::ToRgb(*format, {}, c.width, c.height, frame, planes); }, reps);
    // The plain reference is slow and only there for scale: fewer repetitions.
    const double reference =
        MedianMs([&] { RawVideo::ToRgbReference(*format, {}, c.width, c.height, frame, planes); },
                 std::min(reps, 3));

    constexpr int kFlags =
        SWS_BICUBIC | SWS_ACCURATE_RND | SWS_BITEXACT | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP;
    SwsContext* sws = sws_getContext(c.width, c.height, c.av, c.width, c.height, AV_PIX_FMT_GBRP,
                                     kFlags, nullptr, nullptr, nullptr);
    std::uint8_t* in[4] = {};
    int inStride[4] = {};
    av_image_fill_arrays(in, inStride, frame.data(), c.av, c.width, c.height, 1);
    const std::string loadBefore = LoadAverage();
    std::uint8_t* out[3] = {planes.green.data(), planes.blue.data(), planes.red.data()};
    int outStride[3] = {c.width, c.width, c.width};
    const double swscale =
        MedianMs([&] { sws_scale(sws, in, inStride, 0, c.height, out, outStride); }, reps);
    sws_freeContext(sws);
    std::printf("| %-12s | %4dx%-4d | %8.2f | %9.2f | %8.2f | %5.2f | %s |\n", c.format, c.width,
                c.height, ours, reference, swscale, ours / swscale, loadBefore.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const Case cases[] = {
        {"yuv420p", AV_PIX_FMT_YUV420P, 1920, 1080},
        {"yuv420p10le", AV_PIX_FMT_YUV420P10LE, 1920, 1080},
        {"nv12", AV_PIX_FMT_NV12, 1920, 1080},
        {"yuv422p10le", AV_PIX_FMT_YUV422P10LE, 1920, 1080},
        {"yuv420p", AV_PIX_FMT_YUV420P, 3840, 2160},
        {"yuv420p10le", AV_PIX_FMT_YUV420P10LE, 3840, 2160},
        {"nv12", AV_PIX_FMT_NV12, 3840, 2160},
        {"yuv422p10le", AV_PIX_FMT_YUV422P10LE, 3840, 2160},
        {"yuv444p", AV_PIX_FMT_YUV444P, 1920, 1080},
        {"yuyv422", AV_PIX_FMT_YUYV422, 1920, 1080},
        {"yuv420p", AV_PIX_FMT_YUV420P, 1919, 1079}, // odd: no repeating chroma taps
    };
    std::printf("YUV to RGB planes, CPU ms per frame (median of %d), one thread\n\n", reps);
    std::printf(
        "| format       | size      | ours     | reference | swscale  | ours/swscale | load |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const Case& c : cases) {
        RunCase(c, reps);
    }
    return 0;
}
