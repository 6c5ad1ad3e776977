// SPDX-License-Identifier: MIT
// Raw frames to RGB planes: ours (the SIMD matrix on this CPU's best instruction set, and the
// plain reference) against libswscale doing the same conversion the way qnm-convert asks it to
// (bicubic chroma, exact rounding, gbrp out), in the same run. Prints ms per frame, medians.
#include "render/YuvToRgb.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

using Clock = std::chrono::steady_clock;

double MedianMs(const std::function<void()>& run, int reps)
{
    std::vector<double> times;
    run(); // warm the caches and any lazily built tables
    for (int i = 0; i < reps; ++i) {
        const auto start = Clock::now();
        run();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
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
    std::vector<std::uint8_t> frame(
        static_cast<std::size_t>(*format->FrameBytes(c.width, c.height)));
    std::uint32_t seed = 1;
    for (auto& b : frame) {
        seed = seed * 1664525U + 1013904223U;
        b = static_cast<std::uint8_t>(64 + (seed >> 25)); // mid-range samples, as pictures have
    }
    const std::size_t plane =
        static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height);
    std::vector<std::uint8_t> rgb(3 * plane);
    const std::span<std::uint8_t> all(rgb);
    const RawVideo::RgbPlanes planes{all.subspan(0, plane), all.subspan(plane, plane),
                                     all.subspan(2 * plane, plane)};
    const double ours =
        MedianMs([&] { RawVideo::ToRgb(*format, {}, c.width, c.height, frame, planes); }, reps);
    const double reference = MedianMs(
        [&] { RawVideo::ToRgbReference(*format, {}, c.width, c.height, frame, planes); }, reps);

    constexpr int kFlags =
        SWS_BICUBIC | SWS_ACCURATE_RND | SWS_BITEXACT | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP;
    SwsContext* sws = sws_getContext(c.width, c.height, c.av, c.width, c.height, AV_PIX_FMT_GBRP,
                                     kFlags, nullptr, nullptr, nullptr);
    std::uint8_t* in[4] = {};
    int inStride[4] = {};
    av_image_fill_arrays(in, inStride, frame.data(), c.av, c.width, c.height, 1);
    std::uint8_t* out[3] = {planes.green.data(), planes.blue.data(), planes.red.data()};
    int outStride[3] = {c.width, c.width, c.width};
    const double swscale =
        MedianMs([&] { sws_scale(sws, in, inStride, 0, c.height, out, outStride); }, reps);
    sws_freeContext(sws);
    std::printf("| %-12s | %4dx%-4d | %8.2f | %9.2f | %8.2f | %5.2f |\n", c.format, c.width,
                c.height, ours, reference, swscale, ours / swscale);
}

} // namespace

int main(int argc, char** argv)
{
    const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const Case cases[] = {
        {"yuv420p", AV_PIX_FMT_YUV420P, 1920, 1080},
        {"yuv420p", AV_PIX_FMT_YUV420P, 3840, 2160},
        {"yuv444p", AV_PIX_FMT_YUV444P, 1920, 1080},
        {"yuv422p10le", AV_PIX_FMT_YUV422P10LE, 1920, 1080},
        {"nv12", AV_PIX_FMT_NV12, 1920, 1080},
    };
    std::printf("YUV to RGB planes, ms per frame (median of %d), one thread\n\n", reps);
    std::printf("| format       | size      | ours     | reference | swscale  | ours/swscale |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const Case& c : cases) {
        RunCase(c, reps);
    }
    return 0;
}
