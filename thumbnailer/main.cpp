// SPDX-License-Identifier: MIT
// qnm-thumbnailer -s SIZE INPUT OUTPUT.png: writes frame 0 of a QNM animation, scaled so that its
// longest side is SIZE pixels, as a PNG. Exits 1 and writes nothing when the file is unusable,
// 2 on a usage error. OUTPUT must be a regular file or absent; anything else is left alone.
#include "core/OutputFile.h"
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

int Fail(const std::string& why)
{
    std::fprintf(stderr, "qnm-thumbnailer: %s\n", why.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    const auto size =
        argc == 5 && std::string_view(argv[1]) == "-s" ? ParseSize(argv[2]) : std::nullopt;
    if (!size) {
        std::fprintf(stderr, "usage: qnm-thumbnailer -s SIZE INPUT OUTPUT.png  (SIZE 1 to %d)\n",
                     Thumbnail::kMaxSize);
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
