// SPDX-License-Identifier: MIT
#include "core/CommandLine.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <numeric>
#include <optional>

namespace CommandLine {

// No arguments give an empty string, which Parse treats as an empty path; one argument comes back
// unchanged, and an empty argument still adds its separating space.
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

namespace {

// Accepts only a positive decimal integer that fills the whole text. from_chars takes no leading
// '+' or spaces, trailing characters fail the end check, and an empty text fails too. Zero and
// negatives are refused, and a value past int64 fails with an out-of-range error.
std::optional<std::int64_t> Whole(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value <= 0) {
        return std::nullopt;
    }
    return value;
}

// "1920x1080" (x, X or *), each side 1 to 2^31 - 1.
std::optional<std::pair<std::int32_t, std::int32_t>> SizeOf(std::string_view text)
{
    // Only the first x, X or * splits the text, so "10x20x30" leaves "20x30" as the height, which
    // Whole rejects.
    const auto cross = text.find_first_of("xX*");
    if (cross == std::string_view::npos) {
        return std::nullopt;
    }
    const auto width = Whole(text.substr(0, cross)), height = Whole(text.substr(cross + 1));
    // Each side is checked against int32's maximum before the narrowing casts below, so the casts
    // cannot wrap.
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    if (!width || !height || *width > kMax || *height > kMax) {
        return std::nullopt;
    }
    return std::pair{static_cast<std::int32_t>(*width), static_cast<std::int32_t>(*height)};
}

} // namespace

// The slash form keeps numerator and denominator as given, unreduced. The decimal form joins the
// digits before and after the dot into one integer over a power of ten, then reduces: "29.97"
// gives 2997/100, and "25.50" gives 2550/100, reduced to 51/2.
std::optional<RawGeometry::Rate> RateOf(std::string_view text)
{
    if (const auto slash = text.find('/'); slash != std::string_view::npos) {
        const auto num = Whole(text.substr(0, slash)), den = Whole(text.substr(slash + 1));
        return num && den ? std::optional<RawGeometry::Rate>({*num, *den}) : std::nullopt;
    }
    // With no dot, `dot` is npos, so substr takes the whole text and den stays 1.
    const auto dot = text.find('.');
    std::string digits(text.substr(0, dot));
    std::int64_t den = 1;
    if (dot != std::string_view::npos) {
        const std::string_view decimals = text.substr(dot + 1);
        // At most six decimals keeps den at or below 10^6. An empty whole part is allowed: ".5"
        // gives 5/10, reduced to 1/2.
        if (decimals.empty() || decimals.size() > 6) {
            return std::nullopt;
        }
        digits += decimals;
        for (std::size_t i = 0; i < decimals.size(); ++i) {
            den *= 10;
        }
    }
    // Only plain digits, at most 15 of them, reach Whole, which keeps the numerator inside int64.
    // A zero value such as "0.0" (digits "00") is still refused by Whole.
    const auto num =
        digits.find_first_not_of("0123456789") == std::string::npos && digits.size() < 16
            ? Whole(digits)
            : std::nullopt;
    if (!num) {
        return std::nullopt;
    }
    // Both values are positive here, so common is at least 1 and the divisions are defined.
    const std::int64_t common = std::gcd(*num, den);
    return RawGeometry::Rate{*num / common, den / common};
}

namespace {

// "TEXT "VALUE"AFTER", built by appending: GCC 12 for aarch64 sees a false overlap
// (-Wrestrict) in a literal added to a string here.
std::string Quoted(std::string_view text, std::string_view value, std::string_view after = {})
{
    std::string line(text);
    line += '"';
    line += value;
    line += '"';
    line += after;
    return line;
}

// Reads one "--size WxH" pair into `given`; the text of what is wrong otherwise.
std::optional<std::string> ReadRawOption(std::string_view name, std::string_view value,
                                         RawGeometry::Given& given)
{
    // Any name other than --size or --format is read as --rate, so callers pass only names
    // IsRawOption accepts. A repeated option overwrites the earlier value.
    if (name == "--size") {
        given.size = SizeOf(value);
        return given.size
                   ? std::nullopt
                   : std::optional<std::string>(Quoted("--size: ", value, " is not WIDTHxHEIGHT"));
    }
    if (name == "--format") {
        given.format = RawVideo::FindFormat(value);
        return given.format != nullptr
                   ? std::nullopt
                   : std::optional<std::string>(Quoted("--format: unknown pixel format ", value));
    }
    given.rate = RateOf(value);
    return given.rate ? std::nullopt
                      : std::optional<std::string>(
                            Quoted("--rate: ", value, " is not a rate in frames per second"));
}

bool IsRawOption(std::string_view text)
{
    return text == "--size" || text == "--format" || text == "--rate";
}

Request ParseRaw(std::span<const char* const> arguments)
{
    Request request;
    // Pairs are taken from the front while the front is a raw option. Example: "--size 640x480
    // --rate 25 clip.yuv" takes two pairs and leaves "clip.yuv". An option without its value, or a
    // bad value, stops the loop with misuse set.
    while (!arguments.empty() && IsRawOption(arguments.front())) {
        if (arguments.size() < 2) {
            request.misuse = std::string(arguments.front()) + " needs a value";
            break;
        }
        if (auto problem = ReadRawOption(arguments[0], arguments[1], request.raw)) {
            request.misuse = std::move(*problem);
            break;
        }
        arguments = arguments.subspan(2);
    }
    if (request.misuse.empty()) {
        // Only one "--" after the options is dropped; a second one becomes part of the path.
        if (!arguments.empty() && std::string_view(arguments.front()) == "--") {
            arguments = arguments.subspan(1);
        }
        // Options that follow the file name are not read: "--size 2x2 a --rate 5" names the file
        // "a --rate 5".
        request.path = Join(arguments);
        if (request.path.empty()) {
            request.misuse = "--size, --format and --rate describe a FILE, and none is named";
        }
    }
    // The action is chosen last, from misuse alone, so each failure above only needs to set the
    // text.
    request.action = request.misuse.empty() ? Action::Open : Action::Misuse;
    return request;
}

} // namespace

// The checks run in a fixed order. Raw options come first, so "--size" wins over "--help". A
// leading "--" comes next. Only then is the whole joined text compared with the help and version
// names, which is why "-h x" opens a file named "-h x".
Request Parse(std::span<const char* const> arguments)
{
    if (!arguments.empty() && IsRawOption(arguments.front())) {
        return ParseRaw(arguments);
    }
    if (!arguments.empty() && std::string_view(arguments.front()) == "--") {
        // Everything after "--" is the path, with no help or version check; "--" alone gives an
        // empty path.
        return {Action::Open, Join(arguments.subspan(1)), {}, {}};
    }
    std::string text = Join(arguments);
    if (text == "--help" || text == "-h") {
        return {Action::Help, {}, {}, {}};
    }
    if (text == "--version" || text == "-v") {
        return {Action::Version, {}, {}, {}};
    }
    return {Action::Open, std::move(text), {}, {}};
}

std::string UsageText(std::string_view programName)
{
    const std::string name(programName);
    return "Usage: " + name + " [FILE]\n" + "       " + name + " -- FILE\n" + "       " + name +
           " [--size WxH] [--format PIXFMT] [--rate R] [--] FILE\n"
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
           "  -v, --version    show the version and exit\n"
           "\n"
           "A raw video file (.yuv, .rgb, .nv12...) whose name does not say its geometry is asked\n"
           "about in a dialog; these, in front of its name, state it instead:\n"
           "  --size WxH       frame width and height (1920x1080)\n"
           "  --format PIXFMT  sample format, as FFmpeg names it (yuv420p, yuv420p10le, nv12,\n"
           "                   yuyv422, uyvy422, gray, gray16le, rgb24, bgr24, gbrp, ...)\n"
           "  --rate R         frames per second (25, 29.97, 30000/1001); sets the rate box\n";
}

std::string VersionText(std::string_view version)
{
    return "qnmview " + std::string(version) + "\n";
}

// errno is cleared first, so a failure that sets no errno prints a bare "write error" and no stale
// reason. Success needs every byte written, a successful flush and no error flag on the stream; if
// any of these fails, the status is 1.
int WriteOut(std::string_view program, std::string_view text, std::FILE* out, std::FILE* errors)
{
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (written && std::fflush(out) == 0 && std::ferror(out) == 0) {
        return 0;
    }
    // errno is saved before fprintf runs, since fprintf may change it.
    const int error = errno;
    std::fprintf(errors, "%.*s: write error%s%s\n", static_cast<int>(program.size()),
                 program.data(), error != 0 ? ": " : "", error != 0 ? std::strerror(error) : "");
    return 1;
}

} // namespace CommandLine
