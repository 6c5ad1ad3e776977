// SPDX-License-Identifier: MIT
#include "convert/FrameMemory.h"

#include "core/MemoryBudget.h"

namespace Convert {

void CheckFrameMemory(const std::string& file, std::int32_t width, std::int32_t height)
{
    const MemoryBudget::Bytes planes =
        MemoryBudget::Mul(3, MemoryBudget::Mul(static_cast<MemoryBudget::Bytes>(width),
                                               static_cast<MemoryBudget::Bytes>(height)));
    MemoryBudget::Require(file, width, height, planes);
}

} // namespace Convert
