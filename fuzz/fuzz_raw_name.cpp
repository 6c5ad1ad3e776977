// SPDX-License-Identifier: MIT
// libFuzzer target for the guess of a raw file's geometry from its path: the first 8 bytes of an
// input are the file's length, the rest its path. Every candidate must fit the length exactly,
// a settled guess must have one candidate, and the reason is always one line.
#include "core/RawGeometry.h"
#include "fuzz/ScratchFile.h"

#include <cstdint>
#include <cstring>
#include <string_view>

using ScratchFile::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < sizeof(std::int64_t)) {
        return 0;
    }
    std::int64_t length = 0;
    std::memcpy(&length, data, sizeof length);
    const std::string_view path(reinterpret_cast<const char*>(data) + sizeof length,
                                size - sizeof length);
    const RawGeometry::Guess guess = RawGeometry::FromName(path, length);
    Check(!guess.reason.empty() && guess.reason.find('\n') == std::string::npos);
    Check(!guess.settled || (guess.fitting.size() == 1 && guess.best.has_value()));
    for (const auto& geometry : guess.fitting) {
        const auto bytes = geometry.format->FrameBytes(geometry.width, geometry.height);
        Check(bytes && geometry.frames >= 1 && *bytes * geometry.frames == length);
        Check(geometry.rate.num > 0 && geometry.rate.den > 0);
        Check(!RawGeometry::Describe(geometry).empty());
    }
    return 0;
}
