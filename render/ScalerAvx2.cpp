// SPDX-License-Identifier: MIT
// The fast scaler for CPUs with AVX2: the same kernels as ScalerPortable.cpp, built with -mavx2
// (see CMakeLists.txt). Only called after a run-time check of the CPU.
#include "render/ScalerKernels.inc"

void Scaler::Fast::ScaleAvx2(const Job& job)
{
    Scale(job);
}
