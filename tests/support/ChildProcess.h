// SPDX-License-Identifier: MIT
// Runs a program as a user or a file manager would, straight through exec and never through a
// shell, and collects what it writes.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ChildProcess {

struct Result
{
    int status = -1; // the exit status; -1 when it did not exit (a signal, or stopped by Run)
    std::string errors;
    std::string output;
};

struct Options
{
    // The folder it starts in; empty: the test's own.
    std::string folder;
    // "NAME=value" entries added to the test's environment, replacing a variable of that name.
    std::vector<std::string> environment;
    // Called with its pid once it runs, before anything it writes is read.
    std::function<void(pid_t)> whileRunning;
    // Called whenever more of stderr came; true stops the program (SIGKILL): for programs that
    // do not end by themselves, such as the viewer.
    std::function<bool(const std::string& errors)> enough;
    // Stopped (SIGKILL) when still running after this long; zero: no limit.
    std::chrono::milliseconds timeout{0};
};

// Runs `program` (looked up in PATH when it names no folder) with `arguments`.
Result Run(const std::string& program, const std::vector<std::string>& arguments,
           const Options& options = {});

} // namespace ChildProcess
