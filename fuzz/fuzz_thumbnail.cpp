// SPDX-License-Identifier: MIT
// libFuzzer target for the thumbnailer, which file managers run by themselves on every animation
// file that lands in a folder: each input is written out as a file, read by FirstFrame::Read and,
// when that accepts it, scaled to a thumbnail. The second header word (ignored by the format)
// picks the thumbnail size.
#include "fuzz/ScratchFile.h"
#include "thumbnailer/FirstFrame.h"
#include "thumbnailer/Thumbnail.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <unistd.h>

namespace {

using ScratchFile::Check;
using ScratchFile::WriteAll;

constexpr int kSizes[] = {1, 2, 3, 17, 64, 128, 256, 333};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = ScratchFile::Path("thumb.qnm");
    // A short file may claim frames of any size, as the viewer allows: the budget, not the
    // fuzzer's memory limit, is what refuses them. That of an 8 MiB machine also refuses frames
    // taller than 2^24 rows, which go to the plain reference scaler, and frames of millions of
    // pixels, which take seconds under the sanitizers: either would pass the fuzzer's time limit
    // on a busy machine.
    static const bool budget = [] {
        MemoryBudget::SetForTesting(
            MemoryBudget::Limits{MemoryBudget::kUnlimited, MemoryBudget::kUnlimited, 8u << 20});
        return true;
    }();
    (void)budget;
    WriteAll(path, data, size);
    const int thumbSize = kSizes[size > 4 ? data[4] & 7 : 0];
    FirstFrame::Frame frame;
    try {
        frame = FirstFrame::Read(path, MemoryBudget::PictureBytes(thumbSize, thumbSize));
    } catch (const Failure&) {
        return 0;
    }
    const std::size_t plane =
        static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
    for (const Module1::Plane& channel : frame.planes) {
        Check(frame.width > 0 && frame.height > 0 && channel.size() == (frame.black ? 0 : plane));
    }
    try {
        const QImage image = Thumbnail::Scale(frame, thumbSize);
        Check(!image.isNull() && std::max(image.width(), image.height()) <= thumbSize);
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                Check((row[x] >> 24) == 0xFF);
            }
        }
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
