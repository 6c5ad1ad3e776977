// SPDX-License-Identifier: MIT
#include "tests/support/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// Builds each child's environment from the test's own, read through this variable.
extern char** environ;

namespace ChildProcess {
namespace {

using Clock = std::chrono::steady_clock;

// The test's environment with `changes` applied; the strings stay owned by the caller.
std::vector<std::string> Environment(const std::vector<std::string>& changes)
{
    // Entries from `changes` come first; a test entry is kept only when no change starts with its
    // "NAME=". For example, the change "PATH=/x" drops the test's "PATH=/usr/bin".
    std::vector<std::string> result(changes);
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('=') + 1);
        bool replaced = false;
        for (const std::string& change : changes) {
            replaced = replaced || change.starts_with(name);
        }
        if (!replaced) {
            result.push_back(text);
        }
    }
    return result;
}

// Gives the null-terminated array execvpe needs; the pointers point into `texts`, which must
// outlive the result.
std::vector<char*> Pointers(const std::vector<std::string>& texts)
{
    std::vector<char*> result;
    result.reserve(texts.size() + 1);
    for (const std::string& t : texts) {
        result.push_back(const_cast<char*>(t.c_str()));
    }
    result.push_back(nullptr);
    return result;
}

// Milliseconds poll may wait before `deadline`; -1 without one.
int PollWait(const std::optional<Clock::time_point>& deadline)
{
    if (!deadline) {
        return -1;
    }
    // Once the deadline has passed this is negative and is raised to 0, so poll returns at once
    // and Collect gives up.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// Reads stderr and stdout until both end; false when `enough` or the deadline stopped it first.
bool Collect(int errFd, int outFd, Result& result, const Options& options)
{
    std::optional<Clock::time_point> deadline;
    if (options.timeout.count() > 0) {
        deadline = Clock::now() + options.timeout;
    }
    pollfd fds[2] = {{errFd, POLLIN, 0}, {outFd, POLLIN, 0}};
    std::string* texts[2] = {&result.errors, &result.output};
    // `open` counts the pipes not yet at end of file; the loop runs until both have ended.
    for (int open = 2; open > 0;) {
        const int ready = ::poll(fds, 2, PollWait(deadline));
        // A signal interrupted the wait; PollWait works out the remaining time again on the next
        // pass.
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the deadline passed and negative means poll failed; both stop collecting.
        if (ready <= 0) {
            return false;
        }
        for (int i = 0; i < 2; ++i) {
            // A pipe that has ended gets fd -1, and poll then ignores it.
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(got));
                // `enough` is asked only after new stderr text, and it sees all of stderr read so
                // far.
                if (i == 0 && options.enough && options.enough(result.errors)) {
                    return false;
                }
            } else if (got == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open;
            }
        }
    }
    return true;
}

} // namespace

Result Run(const std::string& program, const std::vector<std::string>& arguments,
           const Options& options)
{
    // The program name is also argv[0], as a shell would pass it.
    std::vector<std::string> argvTexts{program};
    argvTexts.insert(argvTexts.end(), arguments.begin(), arguments.end());
    const std::vector<std::string> envTexts = Environment(options.environment);
    std::vector<char*> argv = Pointers(argvTexts);
    std::vector<char*> envp = Pointers(envTexts);

    int err[2], out[2];
    // With O_CLOEXEC the child loses the original pipe descriptors at exec; only the dup2 copies
    // on stdout and stderr stay open.
    if (::pipe2(err, O_CLOEXEC) != 0) {
        return {};
    }
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(err[0]);
        ::close(err[1]);
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(err[1], STDERR_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        // Exit status 127 reports both a failed chdir and a failed exec.
        if (!options.folder.empty() && ::chdir(options.folder.c_str()) != 0) {
            ::_exit(127);
        }
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(err[1]);
    ::close(out[1]);
    // The write ends were closed just above, so a pipe reaches end of file once the child and its
    // descendants have closed theirs.
    Result result;
    if (pid < 0) {
        ::close(err[0]);
        ::close(out[0]);
        result.errors = std::string("cannot start ") + program + ": " + std::strerror(errno);
        return result;
    }
    if (options.whileRunning) {
        options.whileRunning(pid);
    }
    // Collect stops early for `enough` or the timeout, and the kill ends the child so that waitpid
    // can return.
    if (!Collect(err[0], out[0], result, options)) {
        ::kill(pid, SIGKILL);
    }
    ::close(err[0]);
    ::close(out[0]);
    int status = 0;
    // Reaps the child and retries when a signal interrupts the wait.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace ChildProcess
