// SPDX-License-Identifier: MIT
#include "core/Y4mHeader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

namespace Y4m {
namespace {

constexpr std::string_view kMagic = "YUV4MPEG2";
// W and H above this are refused: no real frame is that large, and it keeps a frame's byte count
// far from overflowing.
constexpr std::int64_t kMaxSide = 1 << 20;

struct ColourSpace
{
    std::string_view tag;
    std::string_view format;
    Siting siting;
};

// The C tags of the Y4M convention and those FFmpeg adds for higher bit depths.
constexpr std::array kColourSpaces{
    ColourSpace{"420jpeg", "yuv420p", Siting::Centre},
    ColourSpace{"420mpeg2", "yuv420p", Siting::Left},
    ColourSpace{"420paldv", "yuv420p", Siting::TopLeft},
    ColourSpace{"420", "yuv420p", Siting::Centre},
    ColourSpace{"411", "yuv411p", Siting::Centre},
    ColourSpace{"422", "yuv422p", Siting::Centre},
    ColourSpace{"444", "yuv444p", Siting::Centre},
    ColourSpace{"mono", "gray", Siting::Centre},
    ColourSpace{"mono9", "gray9le", Siting::Centre},
    ColourSpace{"mono10", "gray10le", Siting::Centre},
    ColourSpace{"mono12", "gray12le", Siting::Centre},
    ColourSpace{"mono14", "gray14le", Siting::Centre},
    ColourSpace{"mono16", "gray16le", Siting::Centre},
    ColourSpace{"420p9", "yuv420p9le", Siting::Centre},
    ColourSpace{"420p10", "yuv420p10le", Siting::Centre},
    ColourSpace{"420p12", "yuv420p12le", Siting::Centre},
    ColourSpace{"420p14", "yuv420p14le", Siting::Centre},
    ColourSpace{"420p16", "yuv420p16le", Siting::Centre},
    ColourSpace{"422p9", "yuv422p9le", Siting::Centre},
    ColourSpace{"422p10", "yuv422p10le", Siting::Centre},
    ColourSpace{"422p12", "yuv422p12le", Siting::Centre},
    ColourSpace{"422p14", "yuv422p14le", Siting::Centre},
    ColourSpace{"422p16", "yuv422p16le", Siting::Centre},
    ColourSpace{"444p9", "yuv444p9le", Siting::Centre},
    ColourSpace{"444p10", "yuv444p10le", Siting::Centre},
    ColourSpace{"444p12", "yuv444p12le", Siting::Centre},
    ColourSpace{"444p14", "yuv444p14le", Siting::Centre},
    ColourSpace{"444p16", "yuv444p16le", Siting::Centre},
};

std::optional<std::int64_t> Number(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<Ratio> ParseRatio(std::string_view text)
{
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const auto num = Number(text.substr(0, colon));
    const auto den = Number(text.substr(colon + 1));
    if (!num || !den || *num < 0 || *den < 0) {
        return std::nullopt;
    }
    return Ratio{*num, *den};
}

// What the tag sets, or why it cannot be read.
std::optional<std::string> ApplySide(std::string_view value, char tag, std::int32_t& side)
{
    const auto number = Number(value);
    if (!number || *number < 1 || *number > kMaxSide) {
        return std::string("the frame ") + (tag == 'W' ? "width" : "height") + " " + tag +
               std::string(value) + " is not a number from 1 to " + std::to_string(kMaxSide);
    }
    side = static_cast<std::int32_t>(*number);
    return std::nullopt;
}

std::optional<std::string> ApplyColourSpace(std::string_view value, Header& header)
{
    // Tags must match exactly, so "420p10" does not match "420", and "420p11" is reported as
    // unknown.
    const auto* found = std::find_if(kColourSpaces.begin(), kColourSpaces.end(),
                                     [&](const ColourSpace& c) { return c.tag == value; });
    if (found == kColourSpaces.end()) {
        return "unknown colour space C" + std::string(value);
    }
    header.colourSpace = std::string(value);
    header.format = RawVideo::FindFormat(found->format);
    header.siting = found->siting;
    return std::nullopt;
}

// X tags are free for applications; FFmpeg's colour range is the one that changes the picture.
void ApplyExtension(std::string_view value, Header& header)
{
    // Only these two exact values change the range. Other X tags are kept for nothing, and when
    // the range tag repeats, the last one wins.
    if (value == "COLORRANGE=FULL") {
        header.range = RawVideo::Range::Full;
    } else if (value == "COLORRANGE=LIMITED") {
        header.range = RawVideo::Range::Limited;
    }
}

std::optional<std::string> ApplyTag(std::string_view tag, Header& header)
{
    // ApplyTags never passes an empty tag, so front() and substr(1) always have a first character
    // to work from.
    const std::string_view value = tag.substr(1);
    switch (tag.front()) {
    case 'W':
        return ApplySide(value, 'W', header.width);
    case 'H':
        return ApplySide(value, 'H', header.height);
    case 'C':
        return ApplyColourSpace(value, header);
    case 'X':
        ApplyExtension(value, header);
        return std::nullopt;
    case 'F':
    case 'A': {
        const auto ratio = ParseRatio(value);
        if (!ratio) {
            return "the tag " + std::string(tag) + " is not a ratio such as 25:1";
        }
        (tag.front() == 'F' ? header.rate : header.aspect) = *ratio;
        return std::nullopt;
    }
    case 'I':
        // The value must be exactly one of p, t, b, m or ?. For example, "Ip" passes, while "Ipp"
        // and "Ix" are refused.
        if (value.size() != 1 ||
            std::string_view("ptbm?").find(value[0]) == std::string_view::npos) {
            return "unknown interlacing " + std::string(tag);
        }
        header.interlace = value[0];
        return std::nullopt;
    default:
        // The convention asks readers to skip tags they do not know.
        return std::nullopt;
    }
}

// Tags are applied in order, so a repeated W, H, C, F or A keeps its last value. The first tag
// that cannot be read ends the parse with its message.
std::optional<std::string> ApplyTags(std::string_view tags, Header& header)
{
    while (!tags.empty()) {
        // When there is no space, npos is clamped to the length, so the last tag runs to the end.
        const auto end = std::min(tags.find(' '), tags.size());
        const std::string_view tag = tags.substr(0, end);
        // The min keeps the last tag, which has no space after it, from removing more than what
        // remains.
        tags.remove_prefix(std::min(end + 1, tags.size()));
        if (tag.empty()) {
            continue;
        }
        if (auto problem = ApplyTag(tag, header)) {
            return problem;
        }
    }
    return std::nullopt;
}

} // namespace

bool HasMagic(std::span<const std::uint8_t> start)
{
    // Looks only at the first 10 bytes: the magic word followed by a space or newline. Input
    // shorter than that is refused.
    const std::string_view text(reinterpret_cast<const char*>(start.data()),
                                std::min(start.size(), kMagic.size() + 1));
    return text.size() == kMagic.size() + 1 && text.starts_with(kMagic) &&
           (text.back() == ' ' || text.back() == '\n');
}

std::variant<Header, std::string> ParseHeader(std::span<const std::uint8_t> start)
{
    if (!HasMagic(start)) {
        return std::string("not a Y4M file");
    }
    const std::string_view text(reinterpret_cast<const char*>(start.data()),
                                std::min(start.size(), kMaxHeaderLine));
    const auto newline = text.find('\n');
    if (newline == std::string_view::npos) {
        return "the header line has no end in its first " + std::to_string(kMaxHeaderLine) +
               " bytes";
    }
    Header header;
    // Without a C tag, the format is that of C420jpeg, which matches the default colourSpace in
    // Header.
    header.format = RawVideo::FindFormat("yuv420p"); // C420jpeg when no C tag says otherwise
    // The slice starts at the separator after the magic word. A leading space then yields an empty
    // tag that ApplyTags skips, and a header with no tags yields an empty slice.
    if (auto problem = ApplyTags(text.substr(kMagic.size(), newline - kMagic.size()), header)) {
        return *problem;
    }
    // ApplySide refuses 0, so a width or height of 0 here means the tag was never given. When both
    // are missing, the width is reported first.
    if (header.width == 0 || header.height == 0) {
        return std::string("the header gives no frame ") +
               (header.width == 0 ? "width (W)" : "height (H)");
    }
    // The length counts the newline. For example, "YUV4MPEG2 W2 H2\n" gives 16, and the first
    // FRAME line is expected at that byte.
    header.lineLength = static_cast<std::int64_t>(newline) + 1;
    // This is the fixed number of sample bytes after each FRAME line, and FrameTable steps by it.
    header.frameBytes = *header.format->FrameBytes(header.width, header.height);
    return header;
}

} // namespace Y4m
