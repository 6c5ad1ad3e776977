// SPDX-License-Identifier: MIT
// The fast scaler for any x86-64 (or other) CPU: the shared kernels at the baseline instruction
// set.
#include "render/ScalerKernels.inc"

void Scaler::Fast::ScalePortable(const Job& job)
{
    Scale(job);
}
