// The whole of qnm-convert behind its thin main: options in, exit status out.
#pragma once

namespace Convert {

// Exit statuses.
constexpr int kDone = 0, kFailed = 1, kUsage = 2, kInterrupted = 130;

int Run(int argc, const char* const* argv);

} // namespace Convert
