// SPDX-License-Identifier: MIT
// Opening raw video costs the same whatever the file's length: a 1080p yuv420p raw file and a Y4M
// file with constant FRAME lines, each about 10 MB and about 20 GB (sparse: only the bytes the
// open reads are written), opened as the viewer opens them (Prepare, then frame 0 read and
// converted). Prints the median process CPU and wall time of an open (CPU time is the steadier on
// a shared machine), the memory the process holds while the file is open, and the 20 GB / 10 MB
// ratios, with the load average.
//   qnm-bench-raw-open [repetitions] [folder]   (default 21, $TMPDIR or /tmp)
#include "core/Module1.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr std::int64_t kFrameBytes = std::int64_t{kWidth} * kHeight * 3 / 2;

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five;
    in >> one >> five;
    return one + " " + five;
}

// Resident memory of this process now, in MiB.
double ResidentMiB()
{
    std::ifstream in("/proc/self/statm");
    long size = 0, resident = 0;
    in >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

void WriteAt(int fd, std::int64_t offset, const std::string& text)
{
    if (pwrite(fd, text.data(), text.size(), offset) != static_cast<ssize_t>(text.size())) {
        throw std::runtime_error("cannot write the scratch file");
    }
}

// A file of `frames` frames whose samples are holes. A Y4M file gets its header and the first
// and last FRAME lines, all the open checks before it trusts the lines to be alike.
std::string MakeFile(const std::string& folder, bool y4m, std::int64_t frames)
{
    std::string path =
        folder + (y4m ? "/clip-" + std::to_string(frames) + ".y4m"
                      : "/clip-" + std::to_string(frames) + "_1920x1080_yuv420p.yuv");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        throw std::runtime_error("cannot create " + path);
    }
    const std::string header = "YUV4MPEG2 W1920 H1080 F60:1 Ip A1:1 C420jpeg\n";
    const std::string frameLine = "FRAME\n";
    const std::int64_t start = y4m ? static_cast<std::int64_t>(header.size()) : 0;
    const std::int64_t stride =
        kFrameBytes + (y4m ? static_cast<std::int64_t>(frameLine.size()) : 0);
    if (y4m) {
        WriteAt(fd, 0, header);
        WriteAt(fd, start, frameLine);
        WriteAt(fd, start + (frames - 1) * stride, frameLine);
    }
    if (::ftruncate(fd, static_cast<off_t>(start + frames * stride)) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot size " + path);
    }
    ::close(fd);
    return path;
}

double CpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Figures
{
    double wallMs, cpuMs, residentMiB;
};

Figures Measure(const std::string& path, int reps)
{
    std::vector<double> wall, cpu;
    double resident = 0;
    for (int i = 0; i <= reps; ++i) { // the first one warms the caches and is left out
        const auto start = std::chrono::steady_clock::now();
        const double startCpu = CpuMs();
        Module1::LoadedAnimation loaded;
        const auto refused = Module1::Prepare(
            path, [](const Module1::FrameSource&) { return Module1::LoadRoom{}; }, loaded);
        if (refused) {
            throw std::runtime_error(path + ": " + *refused);
        }
        loaded.source->ReadFrame(0, {std::span(loaded.red.data(), loaded.red.size()),
                                     std::span(loaded.green.data(), loaded.green.size()),
                                     std::span(loaded.blue.data(), loaded.blue.size())});
        const auto end = std::chrono::steady_clock::now();
        const double endCpu = CpuMs();
        resident = std::max(resident, ResidentMiB());
        if (i > 0) {
            wall.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            cpu.push_back(endCpu - startCpu);
        }
    }
    return {Median(wall), Median(cpu), resident};
}

} // namespace

int main(int argc, char** argv)
{
    const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const std::string base = argc > 2 ? argv[2] : std::filesystem::temp_directory_path().string();
    std::string folder = base + "/qnm-open-XXXXXX";
    if (!mkdtemp(folder.data())) {
        std::fprintf(stderr, "cannot make a scratch folder in %s\n", base.c_str());
        return 1;
    }
    const std::int64_t smallFrames = 3;   // 9.3 MB
    const std::int64_t hugeFrames = 6430; // 20.0 GB
    std::printf("Opening 1080p yuv420p raw video: process CPU / wall ms (medians of %d, the better "
                "of two alternated rounds) and resident MiB while open\n\n",
                reps);
    std::printf("| file | 10 MB ms | 20 GB ms | 20 GB / 10 MB | 10 MB MiB | 20 GB MiB | ratio | "
                "load |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    int status = 0;
    for (const bool y4m : {false, true}) {
        try {
            const std::string small = MakeFile(folder, y4m, smallFrames);
            const std::string huge = MakeFile(folder, y4m, hugeFrames);
            // Alternated, so that a change in the machine's load touches both alike.
            Figures a = Measure(small, reps), b = Measure(huge, reps);
            const Figures a2 = Measure(small, reps), b2 = Measure(huge, reps);
            a = {std::min(a.wallMs, a2.wallMs), std::min(a.cpuMs, a2.cpuMs), a.residentMiB};
            b = {std::min(b.wallMs, b2.wallMs), std::min(b.cpuMs, b2.cpuMs), b.residentMiB};
            std::printf("| %s | %.2f / %.2f | %.2f / %.2f | %.2f / %.2f | %.1f | %.1f | %.2f | "
                        "%s |\n",
                        y4m ? "Y4M, constant FRAME lines" : "raw .yuv", a.cpuMs, a.wallMs, b.cpuMs,
                        b.wallMs, b.cpuMs / a.cpuMs, b.wallMs / a.wallMs, a.residentMiB,
                        b.residentMiB, b.residentMiB / a.residentMiB, LoadAverage().c_str());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            status = 1;
        }
    }
    std::filesystem::remove_all(folder);
    return status;
}
