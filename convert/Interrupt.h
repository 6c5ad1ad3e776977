// SPDX-License-Identifier: MIT
// Ctrl+C (and SIGTERM, SIGHUP) stop a conversion between two steps, so the temporary files are
// removed on the way out instead of being left behind by a killed process.
#pragma once

#include <stdexcept>

namespace Convert {

class Interrupted : public std::runtime_error
{
public:
    Interrupted() : std::runtime_error("interrupted") {}
};

namespace Interrupt {

// Installs the handlers; a signal then only sets a flag.
void Install();
bool Requested();
// Throws Interrupted when a signal came.
void Check();
// For FFmpeg's AVIOInterruptCB: non-zero stops a blocking read.
int AvCallback(void*);

// A named step of the work where the tests deliver signals at a known point, without timing:
// with QNM_CONVERT_TEST_SIGNALS=STEP:INT[,TERM...] in the environment, reaching STEP raises
// those signals, one after another. Does nothing otherwise.
void TestPoint(const char* step);

} // namespace Interrupt
} // namespace Convert
