// SPDX-License-Identifier: MIT
// What the argument list means: an option only when the whole text is exactly its name, "--"
// in front for a file that looks like an option, and the arguments joined into one path.
#include "core/CommandLine.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

namespace {

using CommandLine::Action;

struct Case
{
    std::vector<const char*> arguments;
    Action action;
    const char* path;
};

TEST(CommandLine, ReadsOptionsOnlyWhenTheWholeTextIsOne)
{
    const Case cases[] = {
        {{}, Action::Open, ""},
        {{"--help"}, Action::Help, ""},
        {{"-h"}, Action::Help, ""},
        {{"--version"}, Action::Version, ""},
        {{"-v"}, Action::Version, ""},
        // Anything else is a path, however much it looks like an option.
        {{"--help", "x"}, Action::Open, "--help x"},
        {{"--help", "--version"}, Action::Open, "--help --version"},
        {{"--HELP"}, Action::Open, "--HELP"},
        {{"-hv"}, Action::Open, "-hv"},
        {{"-style", "fusion"}, Action::Open, "-style fusion"},
        {{"--help "}, Action::Open, "--help "},
        // A first "--" is dropped; what follows is the path, joined as always.
        {{"--", "--help"}, Action::Open, "--help"},
        {{"--", "-v"}, Action::Open, "-v"},
        {{"--"}, Action::Open, ""},
        {{"--", "--"}, Action::Open, "--"},
        {{"--", "my", "film.qnm"}, Action::Open, "my film.qnm"},
        // Only the first argument can be the separator.
        {{"a", "--", "b"}, Action::Open, "a -- b"},
        // Spaces and quotes inside one argument arrive untouched.
        {{"my film.qnm"}, Action::Open, "my film.qnm"},
        {{"two  spaces.qnm"}, Action::Open, "two  spaces.qnm"},
        {{"\"quoted.qnm\""}, Action::Open, "\"quoted.qnm\""},
        {{"a", "", "b"}, Action::Open, "a  b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CommandLine::Join(c.arguments) + " (" + std::to_string(c.arguments.size()) +
                     " arguments)");
        const CommandLine::Request request = CommandLine::Parse(c.arguments);
        EXPECT_EQ(request.action, c.action);
        EXPECT_EQ(request.path, c.path);
    }
}

TEST(CommandLine, UsageNamesTheOptionsAndTheSeparator)
{
    const std::string usage = CommandLine::UsageText("qnmview");
    for (const char* word : {"Usage: qnmview", "--help", "-h,", "--version", "-v,", "-- --help"}) {
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    }
    EXPECT_EQ(CommandLine::VersionText("1.2.3"), "qnmview 1.2.3\n");
}

// A full disk (or any failed write) is an error with a message, as in GNU tools, never success.
TEST(CommandLine, WriteErrorsFail)
{
    std::FILE* errors = std::tmpfile();
    ASSERT_NE(errors, nullptr);
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(CommandLine::WriteOut("qnm-thumbnailer", "qnm-thumbnailer 1.2.3\n", full, errors), 1);
    std::fclose(full);
    std::FILE* fine = std::tmpfile();
    EXPECT_EQ(CommandLine::WriteOut("qnmview", "qnmview 1.2.3\n", fine, errors), 0);
    std::fclose(fine);

    std::rewind(errors);
    char text[200] = {};
    ASSERT_NE(std::fgets(text, sizeof text, errors), nullptr);
    EXPECT_STREQ(text, "qnm-thumbnailer: write error: No space left on device\n");
    EXPECT_EQ(std::fgets(text, sizeof text, errors), nullptr); // one line, for the failed write
    std::fclose(errors);
}

} // namespace
