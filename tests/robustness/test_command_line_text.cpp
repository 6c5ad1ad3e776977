// SPDX-License-Identifier: MIT
// The real viewer started with awkward argument texts, straight through execve and never through
// a shell. Each text names a folder that exists, so the viewer's one stderr line ("qnmview: <path>:
// Is a directory") proves the loader opened exactly those bytes: quotes kept, nothing expanded,
// globbed or run, options of Qt's own left alone.
#include "tests/support/Fixtures.h"

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Runs the viewer on the offscreen platform in `dir` and returns its stderr from the viewer's own
// line on (anything Qt printed before it is dropped), once that line is complete or after 30 s.
std::string FirstErrorLine(const std::string& dir, const std::vector<std::string>& args)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return "no pipe";
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv{const_cast<char*>(QNMVIEW)};
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    char* here = ::get_current_dir_name();
    const std::string cwd = here;
    std::free(here);
    EXPECT_EQ(::chdir(dir.c_str()), 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, QNMVIEW, &actions, nullptr, argv.data(), environ);
    EXPECT_EQ(::chdir(cwd.c_str()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return "could not start " + std::string(QNMVIEW);
    }

    std::string text;
    ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        char buf[512];
        const ssize_t got = ::read(pipeFds[0], buf, sizeof buf);
        if (got > 0) {
            text.append(buf, static_cast<std::size_t>(got));
            if (text.find("qnmview: ") != std::string::npos && text.back() == '\n') {
                break;
            }
        } else if (got == 0) {
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ::close(pipeFds[0]);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    const auto ours = text.find("qnmview: ");
    return ours == std::string::npos ? text : text.substr(ours);
}

struct Case
{
    const char* what;
    std::vector<std::string> args;
    std::string path; // what must reach the loader
};

TEST(CommandLineText, ReachesTheLoaderExactlyAndNeverAShell)
{
    Fixtures::ScratchDir dir;
    const std::string base = dir.Path("") + "/";
    const Case cases[] = {
        {"double quotes kept", {"\"quoted.qnm\""}, "\"quoted.qnm\""},
        {"single quotes kept", {"'it''s.qnm'"}, "'it''s.qnm'"},
        {"spaces inside one argument", {"two  spaces .qnm"}, "two  spaces .qnm"},
        {"arguments joined", {"my", "film", ".qnm"}, "my film .qnm"},
        {"a Qt option is a path", {"-platform", "xcb"}, "-platform xcb"},
        {"a style option is a path", {"-style=fusion"}, "-style=fusion"},
        {"leading dashes", {"--", "--version"}, "--version"},
        {"non-ASCII", {"ünïcödé 動画 ✓.qnm"}, "ünïcödé 動画 ✓.qnm"},
        {"bytes that are not UTF-8", {"\xff\xfe latin1 \xe9.qnm"}, "\xff\xfe latin1 \xe9.qnm"},
        {"shell substitution",
         {"$(touch pwned) `touch pwned`.qnm"},
         "$(touch pwned) `touch pwned`.qnm"},
        {"shell operators", {"a;touch pwned|b&&c>d<e.qnm"}, "a;touch pwned|b&&c>d<e.qnm"},
        {"globs and variables", {"*.qnm ~ $HOME ${PATH} ?"}, "*.qnm ~ $HOME ${PATH} ?"},
        {"backslashes and a newline", {"back\\slash\\n\nline.qnm"}, "back\\slash\\n\nline.qnm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::mkdir((base + c.path).c_str(), 0700), 0) << c.path;
        EXPECT_EQ(FirstErrorLine(base, c.args), "qnmview: " + c.path + ": Is a directory\n");
        struct stat info
        {
        };
        EXPECT_NE(::stat((base + "pwned").c_str(), &info), 0) << "a shell ran";
    }
}

} // namespace
