// SPDX-License-Identifier: MIT
#include "tests/convert/ConvertFixture.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace ConvertTest {

Result Convert(const std::vector<std::string>& arguments,
               const std::function<void(pid_t)>& whileRunning)
{
    ChildProcess::Options options;
    options.whileRunning = whileRunning;
    // Result carries the exit status, stdout as `output` and stderr as `errors`; `whileRunning` is
    // called while the child is still running.
    return ChildProcess::Run(QNM_CONVERT, arguments, options);
}

void WaitForUnnamedFile(pid_t pid)
{
    // The process's open descriptors are symbolic links under this directory; a target containing
    // "/#" is taken as the mark of an unnamed file.
    const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
    // At most 2000 rounds 5 ms apart, about 10 s. A process that has exited or an unreadable
    // directory sets `error` and gives an empty listing, so polling simply goes on until the
    // limit.
    for (int i = 0; i < 2000; ++i) {
        std::error_code error;
        for (const auto& fd : fs::directory_iterator(fds, error)) {
            const std::string target = fs::read_symlink(fd.path(), error).string();
            if (target.find("/#") != std::string::npos) {
                return;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "no unnamed file appeared";
}

std::string ExportName(const Convert::ExportFormat& format, const std::string& stem)
{
    // A null muxer means one file per frame: stem "out" with extension "png" gives "out%03d.png",
    // otherwise "out.png".
    return stem + (format.muxer == nullptr ? "%03d." : ".") + format.extension;
}

void Ffmpeg(std::vector<std::string> arguments)
{
    // Put before every input so they apply to the whole run: -y overwrites without asking, and
    // only errors reach stderr. ASSERT_EQ returns from this helper alone, so the calling test goes
    // on.
    arguments.insert(arguments.begin(), {"-hide_banner", "-loglevel", "error", "-y"});
    const Result r = ChildProcess::Run("ffmpeg", arguments);
    ASSERT_EQ(r.status, 0) << r.errors;
}

std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    // Searching again from at + 1 counts overlapping matches: "aa" occurs 3 times in "aaaa".
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads every byte unformatted; a file that cannot be opened gives an empty result.
    return {std::istreambuf_iterator<char>(in), {}};
}

Qnm ReadQnm(const std::string& path)
{
    const Bytes q = ReadAll(path);
    Qnm result;
    // Shorter than the 20-byte header: all zero, and no failure is recorded.
    if (q.size() < 20) {
        return result;
    }
    const auto word = [&](int at) {
        return static_cast<int>(q[at] | q[at + 1] << 8 | q[at + 2] << 16 | q[at + 3] << 24);
    };
    // Width and height are stored less one, as little-endian 32-bit words at 8 and 12; the frame
    // count is at 16.
    result.width = word(8) + 1;
    result.height = word(12) + 1;
    result.frames = word(16);
    const std::size_t plane = static_cast<std::size_t>(result.width) * result.height;
    const std::size_t n = static_cast<std::size_t>(result.frames);
    // The body holds one plane of all frames per channel. For 4 x 2 and 2 frames that is 20 + 3 x
    // 2 x 8 = 68 bytes.
    if (q.size() != 20 + 3 * n * plane) {
        ADD_FAILURE() << path << " has " << q.size() << " bytes for " << n << " frames";
        return result;
    }
    for (std::size_t k = 0; k < n; ++k) {
        // Channel c of frame k starts at 20 + (c x n + k) x plane. Taking channels 1, 2, 0 for
        // each frame gives the gbrp order.
        for (std::size_t c : {1u, 2u, 0u}) {
            const auto at = q.begin() + static_cast<std::ptrdiff_t>(20 + (c * n + k) * plane);
            result.gbrp.insert(result.gbrp.end(), at, at + static_cast<std::ptrdiff_t>(plane));
        }
    }
    return result;
}

Bytes RawFrame(const Bytes& raw, std::size_t frameBytes, std::size_t k)
{
    // The caller keeps (k + 1) x frameBytes within `raw`.
    const auto at = raw.begin() + static_cast<std::ptrdiff_t>(k * frameBytes);
    return {at, at + static_cast<std::ptrdiff_t>(frameBytes)};
}

std::string QnmConvert::Clip(int frames)
{
    std::string path = P("clip" + std::to_string(frames) + ".mp4");
    // Kept in the scratch directory under a name carrying the length, so later calls reuse it.
    if (!fs::exists(path)) {
        Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10", "-frames:v",
                std::to_string(frames), "-c:v", "libx264", "-pix_fmt", "yuv420p", path});
    }
    return path;
}

Bytes QnmConvert::Reference(const std::string& input, const std::vector<std::string>& filter)
{
    std::vector<std::string> arguments{"-i", input};
    arguments.insert(arguments.end(), filter.begin(), filter.end());
    // Always written to ref.raw, so each call replaces the previous reference.
    arguments.insert(arguments.end(), {"-pix_fmt", "gbrp", "-f", "rawvideo", P("ref.raw")});
    Ffmpeg(arguments);
    return ReadAll(P("ref.raw"));
}

std::string QnmConvert::Animation(const std::string& name, int width, int height, int frames)
{
    // Channels wrap modulo 256 through the casts; at frame 1, x 1 the red channel is 17 + 50 = 67.
    return dir_.Write(name, QnmWriter::Encode(width, height, frames, [](int k, int x, int y) {
                          return QnmWriter::Rgb{static_cast<std::uint8_t>(17 * x + 50 * k),
                                                static_cast<std::uint8_t>(29 * y + 3 * k),
                                                static_cast<std::uint8_t>(255 - 11 * x - 7 * y)};
                      }));
}

} // namespace ConvertTest
