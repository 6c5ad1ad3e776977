// SPDX-License-Identifier: MIT
// qnm-metrics-bench [FRAMES] [REPS]: the per-frame PSNR and SSIM of a 1080p pair against
// `ffmpeg -lavfi psnr` and `ffmpeg -lavfi ssim` on the same pair, in the same run. The pair is
// made by FFmpeg (a test pattern and its noisy copy) as raw RGB planes in a scratch folder; ours
// is timed on the frames in memory, one thread, ffmpeg as the whole command (reading the raw
// files from the page cache costs it little) with its own threads and with one. Prints the
// median of REPS runs of each (process CPU time, and wall time) and the ratios, and what ffmpeg
// spends with no metric at all, to tell its filter's share.
#include "core/FrameDifference.h"
#include "core/FrameSsim.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr std::size_t kPlane = static_cast<std::size_t>(kWidth) * kHeight;

struct Time
{
    double wall = 0, cpu = 0;
};

double Seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double ChildrenCpu()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

double ThreadCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Shell(const std::string& command)
{
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("failed: " + command);
    }
}

Time TimeFfmpeg(const std::string& command)
{
    const double wall = Now(), cpu = ChildrenCpu();
    Shell(command);
    return {Now() - wall, ChildrenCpu() - cpu};
}

template <typename Work> Time TimeOurs(Work work)
{
    const double wall = Now(), cpu = ThreadCpu();
    work();
    return {Now() - wall, ThreadCpu() - cpu};
}

Time Median(std::vector<Time> times)
{
    const auto middle = [&](auto member) {
        std::vector<double> values;
        values.reserve(times.size());
        for (const Time& t : times) {
            values.push_back(t.*member);
        }
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    return {middle(&Time::wall), middle(&Time::cpu)};
}

std::vector<std::uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// gbrp frame k: green, blue, red planes; ours wants red, green, blue.
FrameDifference::Planes Frame(const std::vector<std::uint8_t>& raw, int k)
{
    const std::uint8_t* f = raw.data() + 3 * kPlane * static_cast<std::size_t>(k);
    return {f + 2 * kPlane, f, f + kPlane};
}

void Row(const char* what, Time ffmpeg, Time ffmpegOne, Time ours, int frames)
{
    std::printf("| %s | %.3f / %.3f | %.3f / %.3f | %.3f | %.1f | %.2f | %.2f |\n", what,
                ffmpeg.wall, ffmpeg.cpu, ffmpegOne.wall, ffmpegOne.cpu, ours.cpu,
                ours.cpu * 1000 / frames, ours.wall / ffmpeg.wall, ours.cpu / ffmpegOne.cpu);
}

int Measure(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 60;
    const int reps = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qnm-metrics-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string a = (dir / "a.rgb").string(), b = (dir / "b.rgb").string();
    const std::string quiet = "ffmpeg -hide_banner -loglevel fatal -y ";
    const std::string raw = " -f rawvideo -pix_fmt gbrp -s 1920x1080 ";
    Shell(quiet + "-f lavfi -i testsrc2=size=1920x1080:rate=30 -frames:v " +
          std::to_string(frames) + " -pix_fmt gbrp -f rawvideo " + a);
    Shell(quiet + raw + "-i " + a + " -vf noise=alls=8:allf=t -pix_fmt gbrp -f rawvideo " + b);
    const auto rawA = ReadAll(a), rawB = ReadAll(b);

    const auto ffmpeg = [&](const std::string& filter, bool oneThread) {
        const std::string threads = oneThread ? " -threads 1 -filter_threads 1 " : " ";
        return quiet + threads + raw + "-i " + a + raw + "-i " + b + threads + "-lavfi " + filter +
               " -f null -";
    };
    std::vector<Time> readFf, readFfOne, psnrFf, psnrFfOne, psnrOurs, ssimFf, ssimFfOne, ssimOurs;
    double sink = 0;
    for (int r = 0; r < reps; ++r) {
        // What ffmpeg spends on reading both inputs and passing frames on, without a metric.
        readFf.push_back(TimeFfmpeg(ffmpeg("interleave", false)));
        readFfOne.push_back(TimeFfmpeg(ffmpeg("interleave", true)));
        psnrFf.push_back(TimeFfmpeg(ffmpeg("psnr", false)));
        psnrFfOne.push_back(TimeFfmpeg(ffmpeg("psnr", true)));
        psnrOurs.push_back(TimeOurs([&] {
            for (int k = 0; k < frames; ++k) {
                sink += FrameDifference::Measure(Frame(rawA, k), Frame(rawB, k), kPlane).Mse();
            }
        }));
        ssimFf.push_back(TimeFfmpeg(ffmpeg("ssim", false)));
        ssimFfOne.push_back(TimeFfmpeg(ffmpeg("ssim", true)));
        ssimOurs.push_back(TimeOurs([&] {
            for (int k = 0; k < frames; ++k) {
                sink += FrameSsim::Measure(Frame(rawA, k), Frame(rawB, k), kWidth, kHeight).overall;
            }
        }));
    }
    std::filesystem::remove_all(dir);
    std::printf("\n| 1080p pair, %d frames | ffmpeg wall / CPU s | ffmpeg 1 thread wall / CPU s "
                "| ours CPU s (1 thread) | ours ms/frame | ours / ffmpeg wall | ours / ffmpeg "
                "1 thread CPU |\n|---|---|---|---|---|---|---|\n",
                frames);
    std::printf("| ffmpeg reading the pair alone (interleave) | %.3f / %.3f | %.3f / %.3f | | | | "
                "|\n",
                Median(readFf).wall, Median(readFf).cpu, Median(readFfOne).wall,
                Median(readFfOne).cpu);
    Row("PSNR", Median(psnrFf), Median(psnrFfOne), Median(psnrOurs), frames);
    Row("SSIM", Median(ssimFf), Median(ssimFfOne), Median(ssimOurs), frames);
    std::fprintf(stderr, "(checksum %g)\n", sink);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    try {
        return Measure(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qnm-metrics-bench: %s\n", e.what());
        return 1;
    }
}
