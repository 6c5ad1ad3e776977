// SPDX-License-Identifier: MIT
// libFuzzer target for the converter's QNM side: a QNM file given to `qnm-convert --info` or
// exported. Each input is written out as a file, opened through the shared header check, described
// as --info does, and its frames read (frame 0, the first incomplete one and the last), as an
// export would. FFmpeg's own decoders and encoders are not fuzzed here.
#include "convert/QnmSource.h"
#include "core/Failure.h"
#include "fuzz/ScratchFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using ScratchFile::Check;
using ScratchFile::WriteAll;

// Frames larger than this are described but not read: the reading is the same at any size.
constexpr std::int64_t kMaxPlane = std::int64_t{1} << 22;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = ScratchFile::Path("convert.qnm");
    WriteAll(path, data, size);
    try {
        const Convert::QnmSource source = Convert::QnmSource::Open(path);
        const std::string info = Convert::InfoText(path, source);
        Check(!info.empty() && info.back() == '\n');
        const std::int32_t complete = source.CompleteFrames();
        Check(complete >= 0 && complete <= source.FrameCount());
        Check((complete == source.FrameCount()) ==
              (source.ActualLength() >= source.ExpectedLength()));
        if (source.FrameCount() == 0 || source.PlaneSize() > kMaxPlane) {
            return 0;
        }
        std::vector<std::uint8_t> planes(3 * static_cast<std::size_t>(source.PlaneSize()));
        for (std::int32_t k : {0, complete, source.FrameCount() - 1}) {
            if (k < source.FrameCount()) {
                source.ReadFrame(k, planes.data());
            }
        }
    } catch (const Failure&) {
    }
    return 0;
}
