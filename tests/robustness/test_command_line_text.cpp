// SPDX-License-Identifier: MIT
// The real viewer started with awkward argument texts, straight through execve and never through
// a shell. Each text names a folder that exists, so the viewer's one stderr line ("qnmview: <path>:
// Is a directory") proves the loader opened exactly those bytes: quotes kept, nothing expanded,
// globbed or run, options of Qt's own left alone.
#include "tests/support/ChildProcess.h"
#include "tests/support/Fixtures.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Runs the viewer on the offscreen platform in `dir` and returns its stderr from the viewer's own
// line on (anything Qt printed before it is dropped), once that line is complete or after 30 s.
std::string FirstErrorLine(const std::string& dir, const std::vector<std::string>& args)
{
    ChildProcess::Options options;
    options.folder = dir;
    options.environment = {"QT_QPA_PLATFORM=offscreen"};
    options.enough = [](const std::string& text) {
        return text.find("qnmview: ") != std::string::npos && text.back() == '\n';
    };
    options.timeout = std::chrono::seconds(30);
    const ChildProcess::Result result = ChildProcess::Run(QNMVIEW, args, options);
    const auto ours = result.errors.find("qnmview: ");
    return ours == std::string::npos ? result.errors : result.errors.substr(ours);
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
