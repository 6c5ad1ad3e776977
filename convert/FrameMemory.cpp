// SPDX-License-Identifier: MIT
#include "convert/FrameMemory.h"

#include "core/Failure.h"

#include <unistd.h>

namespace Convert {

void CheckFrameMemory(const std::string& file, std::int32_t width, std::int32_t height)
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        return; // unknown: the allocation decides
    }
    const std::int64_t needed = 3 * std::int64_t{width} * height;
    const std::int64_t half = std::int64_t{pages} / 2 * pageSize;
    if (needed > half) {
        throw Failure(file, "frames of " + std::to_string(width) + " x " + std::to_string(height) +
                                " pixels need " + std::to_string(needed >> 20) +
                                " MiB, more than half of this computer's memory");
    }
}

} // namespace Convert
