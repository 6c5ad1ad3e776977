// SPDX-License-Identifier: MIT
// The whole ShowFrame path (three preads from a file in the page cache, the buffer, the scaler,
// the blit into the real picture area's persistent image), and the cost of opening a file and
// showing its frame 0 for a small and a huge file with the same frame size. The picture area is
// the viewer's own PictureBox widget (offscreen); only the window around it is a stand-in.
#include "bench/Cases.h"
#include "bench/Images.h"
#include "core/FullIo.h"
#include "core/Module1.h"
#include "core/QnmFormat.h"
#include "window/PictureBox.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace Bench {
namespace {

class StandInScrollBar : public Toolkit::ScrollBar
{
public:
    std::int16_t Value() const override { return value_; }
    void SetValue(std::int16_t value) override { value_ = value; }
    std::int16_t Max() const override { return max_; }
    void SetMax(std::int16_t max) override { max_ = max; }
    std::int16_t LargeChange() const override { return large_; }
    void SetLargeChange(std::int16_t step) override { large_ = step; }

private:
    std::int16_t value_ = 0, max_ = 0, large_ = 1;
};

class StandInWindow : public Toolkit::MainWindow
{
public:
    StandInWindow(int width, int height) { picture_.resize(width, height); }
    Toolkit::PictureBox& Picture() override { return picture_; }
    Toolkit::ScrollBar& FrameScrollBar() override { return bar_; }
    void SetCaption(const std::string& caption) override { caption_ = caption; }
    void MsgBox(const std::string& text) override { throw std::runtime_error(text); }

private:
    ::PictureBox picture_;
    StandInScrollBar bar_;
    std::string caption_;
};

std::string ScratchDir()
{
    static const std::string dir = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "qnm-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error("cannot make a scratch folder");
        }
        std::atexit([] { std::filesystem::remove_all(ScratchDir()); });
        return pattern;
    }();
    return dir;
}

// A file of `frames` frames whose frame 0 is the zone plate and whose other frames are holes:
// reading a huge file costs no disk space and the frames after 0 read as black.
std::string WriteAnimation(const std::string& name, int width, int height, int frames)
{
    const std::string path = ScratchDir() + "/" + name;
    const Planes p = ZonePlate(width, height);
    const QnmFormat::Header header = QnmFormat::HeaderFor(width, height, frames);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok = fd >= 0 && FullIo::WriteAt(fd, 0, QnmFormat::EncodeHeader(header)) == 0;
    const std::vector<std::uint8_t>* planes[3] = {&p.r, &p.g, &p.b};
    for (int c = 0; ok && c < 3; ++c) {
        const auto at = QnmFormat::PlaneOffset(header.MaxX, header.MaxY, frames,
                                               static_cast<QnmFormat::Channel>(c), 0);
        ok = FullIo::WriteAt(fd, *at, *planes[c]) == 0;
    }
    ok = ok && ::ftruncate(fd, static_cast<off_t>(*QnmFormat::FileLength(header))) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    if (!ok) {
        throw std::runtime_error("cannot write " + path);
    }
    return path;
}

void ShowFrameCase(benchmark::State& state, const SizeCase& c)
{
    const std::string path = WriteAnimation("frame.qnm", c.srcWidth, c.srcHeight, 2);
    StandInWindow window(c.width, c.height);
    Module1::ViewerState viewer;
    Module1::LoadSequence(viewer, window, path);
    std::int32_t k = 0;
    for (auto _ : state) {
        k ^= 1;
        Module1::ShowFrame(viewer, window, k);
    }
}

// Opening costs what one frame costs, whatever the file's length.
void OpenCase(benchmark::State& state, int frames)
{
    const std::string path =
        WriteAnimation("open-" + std::to_string(frames) + ".qnm", 640, 480, frames);
    StandInWindow window(1280, 720);
    Module1::ViewerState viewer;
    for (auto _ : state) {
        Module1::LoadSequence(viewer, window, path);
    }
    state.counters["file_MiB"] = double(std::filesystem::file_size(path)) / (1 << 20);
}

} // namespace

void RegisterFrameBenchmarks()
{
    for (const SizeCase& c : kCases) {
        const std::string name = std::string("showframe/") + c.name;
        benchmark::RegisterBenchmark(name.c_str(), ShowFrameCase, c)
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime();
    }
    // 640 x 480 frames are 921 600 bytes: 11 frames make about 10 MiB, 2912 about 2.5 GiB.
    benchmark::RegisterBenchmark("open/10MiB", OpenCase, 11)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("open/2.5GiB", OpenCase, 2912)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
}

} // namespace Bench
