// SPDX-License-Identifier: MIT
// qnm-thumbnailer -s SIZE INPUT OUTPUT.png: writes frame 0 of a QNM animation, scaled so that its
// longest side is SIZE pixels, as a PNG. Exits 1 and writes nothing when the file is unusable,
// 2 on a usage error. OUTPUT must be a regular file or absent; anything else is left alone.
// --help and --version, alone, answer on stdout.
#include "core/CommandLine.h"
#include "core/OutputFile.h"
#include "core/Version.h"
#include "thumbnailer/FirstFrame.h"
#include "thumbnailer/Thumbnail.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace {

std::optional<int> ParseSize(std::string_view text)
{
    int size = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (error != std::errc{} || end != text.data() + text.size() || size < 1 ||
        size > Thumbnail::kMaxSize) {
        return std::nullopt;
    }
    return size;
}

std::string UsageLine()
{
    return "usage: qnm-thumbnailer -s SIZE INPUT OUTPUT.png  (SIZE 1 to " +
           std::to_string(Thumbnail::kMaxSize) + ")\n";
}

std::string HelpText()
{
    return UsageLine() +
           "Writes frame 0 of the QNM animation INPUT as a PNG, scaled so that its longest side\n"
           "is SIZE pixels. File managers run it through its thumbnailer entry.\n"
           "\n"
           "Options (alone):\n"
           "  -h, --help       show this help and exit\n"
           "  -v, --version    show the version and exit\n"
           "\n"
           "Exit status: 0 written, 1 the input or the output is unusable (nothing written),\n"
           "2 a usage error.\n";
}

int Fail(const std::string& why)
{
    std::fprintf(stderr, "qnm-thumbnailer: %s\n", why.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2) {
        const std::string_view option(argv[1]);
        if (option == "--help" || option == "-h") {
            return CommandLine::WriteOut("qnm-thumbnailer", HelpText(), stdout, stderr);
        }
        if (option == "--version" || option == "-v") {
            return CommandLine::WriteOut("qnm-thumbnailer",
                                         "qnm-thumbnailer " + std::string(Version::kVersion) + "\n",
                                         stdout, stderr);
        }
    }
    const auto size =
        argc == 5 && std::string_view(argv[1]) == "-s" ? ParseSize(argv[2]) : std::nullopt;
    if (!size) {
        std::fputs(UsageLine().c_str(), stderr);
        return 2;
    }
    const char* input = argv[3];
    try {
        Output::CheckTarget(argv[4], Output::Existing::Replace); // refused before any work
        // The image and its PNG encoding, at most a square of SIZE x SIZE.
        const FirstFrame::Frame frame =
            FirstFrame::Read(input, MemoryBudget::PictureBytes(*size, *size));
        Thumbnail::WritePng(Thumbnail::Scale(frame, *size), argv[4]);
    } catch (const Failure& e) {
        return Fail(e.what());
    } catch (const std::exception& e) { // std::bad_alloc, mostly
        return Fail(std::string(input) + ": " + e.what());
    }
    return 0;
}
