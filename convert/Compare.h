// SPDX-License-Identifier: MIT
// qnm-convert --compare A B: how two animations differ, frame by frame, read as they stream.
#pragma once

#include "convert/Options.h"

namespace Convert {

// Exit statuses of --compare, as cmp's.
constexpr int kIdentical = 0, kDiffer = 1, kTrouble = 2;

// Compares o.input (A) with o.output (B), printing lines or JSON to stdout and trouble to
// stderr. Returns kIdentical, kDiffer, kTrouble or kInterrupted.
int Compare(const Options& o);

} // namespace Convert
