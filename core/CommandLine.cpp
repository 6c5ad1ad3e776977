// SPDX-License-Identifier: MIT
#include "core/CommandLine.h"

#include <cerrno>
#include <cstring>

namespace CommandLine {

std::string Join(std::span<const char* const> arguments)
{
    std::string text;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) {
            text += ' ';
        }
        text += arguments[i];
    }
    return text;
}

Request Parse(std::span<const char* const> arguments)
{
    if (!arguments.empty() && std::string_view(arguments.front()) == "--") {
        return {Action::Open, Join(arguments.subspan(1))};
    }
    std::string text = Join(arguments);
    if (text == "--help" || text == "-h") {
        return {Action::Help, {}};
    }
    if (text == "--version" || text == "-v") {
        return {Action::Version, {}};
    }
    return {Action::Open, std::move(text)};
}

std::string UsageText(std::string_view programName)
{
    const std::string name(programName);
    return "Usage: " + name + " [FILE]\n" + "       " + name +
           " -- FILE\n"
           "Shows and plays an uncompressed QNM animation.\n"
           "\n"
           "All arguments together, joined by single spaces, name the file to open:\n"
           "  " +
           name +
           " my film.qnm    opens \"my film.qnm\"\n"
           "A first argument \"--\" makes the rest a file name even if it looks like an option:\n"
           "  " +
           name +
           " -- --help      opens a file named \"--help\"\n"
           "\n"
           "Options (only as the whole argument text):\n"
           "  -h, --help       show this help and exit\n"
           "  -v, --version    show the version and exit\n";
}

std::string VersionText(std::string_view version)
{
    return "qnmview " + std::string(version) + "\n";
}

int WriteOut(std::string_view program, std::string_view text, std::FILE* out, std::FILE* errors)
{
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (written && std::fflush(out) == 0 && std::ferror(out) == 0) {
        return 0;
    }
    const int error = errno;
    std::fprintf(errors, "%.*s: write error%s%s\n", static_cast<int>(program.size()),
                 program.data(), error != 0 ? ": " : "", error != 0 ? std::strerror(error) : "");
    return 1;
}

} // namespace CommandLine
