// SPDX-License-Identifier: MIT
// libFuzzer target for Y4M files: the header line parsed from the file's first bytes, the frame
// table opened (constant-length FRAME lines or a scan), and the frames' offsets asked for, each
// one checked to lie after the header and to hold a whole frame inside the file.
#include "core/Y4mFrames.h"
#include "core/Y4mHeader.h"
#include "fuzz/ScratchFile.h"

#include <cstdint>
#include <string>
#include <vector>

using ScratchFile::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = ScratchFile::Path("input.y4m");
    ScratchFile::WriteAll(path, data, size);
    const Module1::AnimationFile file = Module1::AnimationFile::Open(path);
    std::vector<std::uint8_t> start(Y4m::kMaxHeaderLine);
    start.resize(static_cast<std::size_t>(file.ReadAt(0, start)));
    const auto parsed = Y4m::ParseHeader(start);
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        Check(!problem->empty() && problem->find('\n') == std::string::npos);
        return 0;
    }
    const auto& header = std::get<Y4m::Header>(parsed);
    Check(header.width > 0 && header.height > 0 && header.frameBytes > 0);
    Check(header.lineLength > 0 && header.lineLength <= static_cast<std::int64_t>(size));
    const auto opened = Y4m::FrameTable::Open(file, header);
    if (std::holds_alternative<std::string>(opened)) {
        return 0;
    }
    const auto& table = std::get<Y4m::FrameTable>(opened);
    const std::int32_t frames = table.FrameCount();
    Check(frames >= 0 &&
          std::int64_t{frames} * header.frameBytes <= static_cast<std::int64_t>(size));
    for (const std::int32_t k : {0, frames / 2, frames - 1, frames, frames + 1}) {
        if (const auto offset = table.SampleOffset(file, k)) {
            Check(*offset > header.lineLength && *offset + header.frameBytes <= file.Size());
        }
    }
    return 0;
}
