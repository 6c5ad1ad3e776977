// SPDX-License-Identifier: MIT
// The fast scaler's kernels (ScalerKernels.cpp), one build per instruction set, and how to pick
// one. Targets are Highway's bits (HWY_AVX2, HWY_NEON, ...); hwy::TargetName names them.
#pragma once

#include "render/ScalerJob.h"

#include <cstdint>
#include <vector>

namespace Scaler::Fast {

// Writes output rows [begin, end) of the job's frame, with ScratchWords(job.width) words.
using BandKernel = void (*)(const Job& job, std::int32_t begin, std::int32_t end,
                            std::uint64_t* scratch);

// The targets built in that this CPU runs, best first.
std::vector<std::int64_t> CompiledTargets();

// The kernel built for `target` (one of CompiledTargets()).
BandKernel KernelFor(std::int64_t target);

// The kernel for the best target this CPU runs.
BandKernel BestKernel();

} // namespace Scaler::Fast
