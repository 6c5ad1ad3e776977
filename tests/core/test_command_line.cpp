// SPDX-License-Identifier: MIT
// What the argument list means: an option only when the whole text is exactly its name, "--"
// in front for a file that looks like an option, and the arguments joined into one path.
#include "core/CommandLine.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>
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

// Leading --size, --format and --rate pairs describe a raw file; the rest is its path as always.
TEST(CommandLine, RawOptionsDescribeTheFileAfterThem)
{
    const auto request = CommandLine::Parse(std::vector<const char*>{
        "--rate", "29.97", "--size", "1920x1080", "--format", "yuv420p10le", "my", "take.yuv"});
    ASSERT_EQ(request.action, Action::Open);
    EXPECT_EQ(request.path, "my take.yuv");
    EXPECT_EQ(request.raw.size, (std::pair<std::int32_t, std::int32_t>{1920, 1080}));
    ASSERT_NE(request.raw.format, nullptr);
    EXPECT_EQ(request.raw.format->name, "yuv420p10le");
    EXPECT_EQ(request.raw.rate, (RawGeometry::Rate{2997, 100}));

    const auto dashed =
        CommandLine::Parse(std::vector<const char*>{"--size", "2*2", "--", "-x.yuv"});
    EXPECT_EQ(dashed.path, "-x.yuv");
    EXPECT_FALSE(dashed.raw.format);
    // Only in front: after the path they are part of it, as any other text.
    const auto late = CommandLine::Parse(std::vector<const char*>{"a.yuv", "--size", "2x2"});
    EXPECT_EQ(late.path, "a.yuv --size 2x2");
    EXPECT_FALSE(late.raw.size || late.raw.format || late.raw.rate);

    const std::pair<std::vector<const char*>, const char*> misuses[] = {
        {{"--size"}, "--size needs a value"},
        {{"--size", "1920"}, "--size: \"1920\" is not WIDTHxHEIGHT"},
        {{"--size", "0x10", "a.yuv"}, "--size: \"0x10\" is not WIDTHxHEIGHT"},
        {{"--size", "99999999999x2", "a.yuv"}, "--size: \"99999999999x2\" is not WIDTHxHEIGHT"},
        {{"--format", "yuv999", "a.yuv"}, "--format: unknown pixel format \"yuv999\""},
        {{"--rate", "fast", "a.yuv"}, "--rate: \"fast\" is not a rate in frames per second"},
        {{"--rate", "25", "--"}, "--size, --format and --rate describe a FILE, and none is named"},
    };
    for (const auto& [arguments, misuse] : misuses) {
        SCOPED_TRACE(CommandLine::Join(arguments));
        const auto refused = CommandLine::Parse(arguments);
        EXPECT_EQ(refused.action, Action::Misuse);
        EXPECT_EQ(refused.misuse, misuse);
    }
}

TEST(CommandLine, RatesAreWholeDecimalOrFractions)
{
    const std::pair<const char*, std::optional<RawGeometry::Rate>> cases[] = {
        {"25", RawGeometry::Rate{25, 1}},
        {"29.97", RawGeometry::Rate{2997, 100}},
        {"12.5", RawGeometry::Rate{25, 2}},
        {"30000/1001", RawGeometry::Rate{30000, 1001}},
        {"0", std::nullopt},
        {".5", RawGeometry::Rate{1, 2}},
        {"1/0", std::nullopt},
        {"2.", std::nullopt},
        {".5", RawGeometry::Rate{1, 2}},
        {"1.1234567", std::nullopt},
        {"25fps", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, rate] : cases) {
        EXPECT_EQ(CommandLine::RateOf(text), rate) << text;
    }
}

TEST(CommandLine, UsageNamesTheOptionsAndTheSeparator)
{
    const std::string usage = CommandLine::UsageText("qnmview");
    for (const char* word : {"Usage: qnmview", "--help", "-h,", "--version", "-v,", "-- --help",
                             "--size WxH", "--format PIXFMT", "--rate R"}) {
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
