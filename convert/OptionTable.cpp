// SPDX-License-Identifier: MIT
// The rows of qnm-convert's options and the parsers of their values.
#include "convert/ExportFormats.h"
#include "convert/Options.h"
#include "render/SampleFormat.h"

extern "C" {
#include <libavutil/parseutils.h>
}

#include <array>
#include <charconv>
#include <string_view>

namespace Convert {
namespace {

// The largest side --size and --input-size accept. Count takes 1 to 65536; only Side lets a side
// be 0, and only by leaving it empty.
constexpr std::int32_t kMaxSide = 65536;
// 2^30, 1073741824, bounds --frames, --every, --start-number and both signs of --offset. It lies
// within std::int32_t, so the narrowing casts in Count and Offset keep every accepted value.
constexpr std::int64_t kMaxCount = std::int64_t{1} << 30;

// Reads the whole of `text` as a decimal integer, or gives nullopt. "12" is 12, while "", "12x", "
// 12", "+12" and anything past the range of std::int64_t give nullopt.
std::optional<std::int64_t> Integer(std::string_view text)
{
    std::int64_t value = 0;
    // std::from_chars takes an optional leading '-' but no '+' or space. It reports a value too
    // large for std::int64_t as an error instead of wrapping.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A partial parse is a refusal: for "12x", end stops at 'x', short of the text's end.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Gives a whole number in [min, max] for `option`, or throws a UsageError naming the option and
// the range. Count("--every", "0", kMaxCount) throws "--every wants a whole number from 1 to
// 1073741824, not '0'". min defaults to 1; --start-number passes 0.
std::int32_t Count(std::string_view option, std::string_view text, std::int64_t max,
                   std::int64_t min = 1)
{
    const auto value = Integer(text);
    if (!value || *value < min || *value > max) {
        throw UsageError(std::string(option) + " wants a whole number from " + std::to_string(min) +
                         " to " + std::to_string(max) + ", not '" + std::string(text) + "'");
    }
    return static_cast<std::int32_t>(*value);
}

// One side of --size. An empty side is 0, a side left to follow the source, while a written "0" is
// refused by Count's minimum of 1.
std::int32_t Side(std::string_view text)
{
    return text.empty() ? 0 : Count("--size", text, kMaxSide);
}

// Splits at the first 'x'. "1280x720" gives 1280 by 720, "1280" and "1280x" give width 1280 with
// height 0, and "x720" gives width 0 with height 720.
void ParseSize(std::string_view text, Options& options)
{
    const auto x = text.find('x');
    options.width = Side(text.substr(0, x));
    // Without the npos test, npos + 1 wraps to 0, and "1280" would be read again as the height.
    options.height = x == std::string_view::npos ? 0 : Side(text.substr(x + 1));
    // "x" and "" leave both sides 0, which asks for no size at all, so they are refused.
    if (options.width == 0 && options.height == 0) {
        throw UsageError("--size wants WIDTHxHEIGHT, WIDTH or xHEIGHT, not '" + std::string(text) +
                         "'");
    }
}

// A time in microseconds: av_parse_time with its duration flag set reads "12.5" as 12500000 and
// "1:02:03.5" as 3723500000. Negative times are refused. `positive` also refuses 0, which
// --duration asks for and --start does not.
std::int64_t Time(std::string_view option, const std::string& text, bool positive)
{
    std::int64_t us = 0;
    if (av_parse_time(&us, text.c_str(), 1) < 0 || us < 0 || (positive && us == 0)) {
        throw UsageError(std::string(option) + " wants a time such as 12.5 or 1:02:03.5, not '" +
                         text + "'");
    }
    return us;
}

// A signed frame count for --offset. A leading '+' is dropped first because Integer refuses it, so
// "+5" and "5" both give 5, and "-5" gives -5.
std::int32_t Offset(std::string_view text)
{
    const auto value = Integer(text.starts_with('+') ? text.substr(1) : text);
    // The range is symmetric, -2^30 to 2^30, unlike Count's, which starts at 1.
    if (!value || *value < -kMaxCount || *value > kMaxCount) {
        throw UsageError("--offset wants a whole number of frames from " +
                         std::to_string(-kMaxCount) + " to " + std::to_string(kMaxCount) +
                         ", not '" + std::string(text) + "'");
    }
    return static_cast<std::int32_t>(*value);
}

// av_parse_color reads colour names and hex forms; a length of -1 makes it read the whole
// NUL-terminated text. Any alpha it parses is dropped, as Colour holds only red, green and blue.
Colour ParseColour(const std::string& text)
{
    std::uint8_t rgba[4] = {};
    if (av_parse_color(rgba, text.c_str(), -1, nullptr) < 0) {
        throw UsageError("--background wants a colour such as black, white, #808080 or 0x1e90ff, "
                         "not '" +
                         text + "'");
    }
    return {rgba[0], rgba[1], rgba[2]};
}

// A frame rate as a positive fraction, shared by --fps and --input-rate. av_parse_video_rate takes
// "24", "29.97" or "30000/1001". A zero or negative numerator or denominator is refused, along
// with text it cannot read.
Rate ParseRate(std::string_view option, const std::string& text)
{
    AVRational rate{0, 1};
    if (av_parse_video_rate(&rate, text.c_str()) < 0 || rate.num <= 0 || rate.den <= 0) {
        throw UsageError(std::string(option) +
                         " wants a rate such as 24, 29.97 or 30000/1001, not '" + text + "'");
    }
    return {rate.num, rate.den};
}

// A raw input's size has no aspect to keep: both sides.
void ParseInputSize(std::string_view text, Options& options)
{
    // Unlike --size, both sides are required. "x1080", "1920x" and "1920" are refused before Count
    // sees a side, and a side of 0 is then refused by Count.
    const auto x = text.find('x');
    if (x == std::string_view::npos || x == 0 || x + 1 == text.size()) {
        throw UsageError("--input-size wants WIDTHxHEIGHT, not '" + std::string(text) + "'");
    }
    // Text after a second 'x', as in "1920x1080x3", leaves "1080x3" for the height, which Integer
    // refuses.
    options.inputWidth = Count("--input-size", text.substr(0, x), kMaxSide);
    options.inputHeight = Count("--input-size", text.substr(x + 1), kMaxSide);
}

// Accepts only names RawVideo::FindFormat knows. A refusal lists every name of
// RawVideo::KnownFormats, so the user sees the choices.
void ParseInputFormat(const std::string& text, Options& options)
{
    if (RawVideo::FindFormat(text) == nullptr) {
        std::string known;
        for (const RawVideo::SampleFormat& format : RawVideo::KnownFormats()) {
            // The separator goes before every name but the first: "a", then "a, b", then "a, b,
            // c".
            known += (known.empty() ? "" : ", ") + std::string(format.name);
        }
        throw UsageError("--input-format wants one of " + known + ", not '" + text + "'");
    }
    // Stored as given. An empty inputFormat means none was given, which is what the row's `given`
    // tests.
    options.inputFormat = text;
}

// Making or exporting. Which of the two a conversion is shows only from its files, so UsesOf
// allows options of either at parsing.
constexpr unsigned kConverting = kMaking | kExporting;
// Every run that looks at files. Put in `tolerated`, it lets an option be given in any of them
// without being refused.
constexpr unsigned kAnyRun = kMaking | kExporting | kInfo | kComparing;
// The refusal shared by the three making-only rows, used as their `misuse`.
constexpr const char* kMakingOnly =
    "--background, --skip-gaps and --stored-pixels are for making QNM files";

// The refusal shared by the three raw-input rows, which list neither exporting nor any `tolerated`
// run.
constexpr const char* kRawOnly =
    "--input-size, --input-format and --input-rate are for raw video inputs";

using Value = const std::string&;

// --info describes an input with every option it is given; the rows say so with kInfo in
// `tolerated` where the option changes nothing there.
const std::array kRows{
    OptionRow{.name = "--size",
              .value = "WxH | W | xH",
              .uses = kMaking,
              .tolerated = kInfo,
              .misuse = "--size is for making QNM files: exported frames keep their size",
              .help = "making QNM files only: scale frames to W x H pixels; with one\n"
                      "side given, the other keeps the aspect ratio of the size shown\n"
                      "(swscale's area filter for reducing, bicubic for enlarging)",
              .apply = [](Value v, Options& o) { ParseSize(v, o); },
              .given = [](const Options& o) { return o.width != 0 || o.height != 0; }},
    OptionRow{.name = "--start",
              .value = "TIME",
              .uses = kConverting,
              .tolerated = kInfo,
              .help = "skip the input's first TIME (12.5, 1:30 or 1:02:03.5)",
              .apply = [](Value v, Options& o) { o.startUs = Time("--start", v, false); },
              .given = [](const Options& o) { return o.startUs != 0; }},
    OptionRow{.name = "--duration",
              .value = "TIME",
              .uses = kConverting,
              .tolerated = kInfo,
              .help = "keep TIME of the input from the start",
              .apply = [](Value v, Options& o) { o.durationUs = Time("--duration", v, true); },
              .given = [](const Options& o) { return o.durationUs.has_value(); }},
    OptionRow{.name = "--frames",
              .value = "N",
              .uses = kConverting | kComparing,
              .tolerated = kInfo,
              .help = "keep at most N frames",
              .apply = [](Value v, Options& o) { o.frames = Count("--frames", v, kMaxCount); },
              .given = [](const Options& o) { return o.frames.has_value(); }},
    OptionRow{.name = "--every",
              .value = "K",
              .uses = kConverting,
              .tolerated = kInfo,
              .help = "keep every K-th frame (the 1st, the K+1-th, ...) of those the\n"
                      "times select; --frames then counts the frames kept",
              .apply = [](Value v, Options& o) { o.every = Count("--every", v, kMaxCount); },
              .given = [](const Options& o) { return o.every != 1; }},
    OptionRow{
        .name = "--fps",
        .value = "RATE",
        .uses = kExporting,
        .tolerated = kAnyRun,
        .help = "frame rate of a QNM file, which holds none: the rate an exported\n"
                "video plays at, and how TIME counts frames of a QNM input\n"
                "(default 24; 29.97 or 30000/1001 work)",
        .apply = [](Value v, Options& o) { o.fps = ParseRate("--fps", v); },
        .given =
            [](const Options& o) { return o.fps.num != Rate{}.num || o.fps.den != Rate{}.den; }},
    OptionRow{.name = "--start-number",
              .value = "N",
              .uses = kExporting,
              .tolerated = kAnyRun,
              .help = "exporting PNG files: number the first file N (default 0)",
              .apply = [](Value v,
                          Options& o) { o.startNumber = Count("--start-number", v, kMaxCount, 0); },
              .given = [](const Options& o) { return o.startNumber != 0; }},
    OptionRow{.name = "--yuv444",
              .uses = kExporting,
              .tolerated = kInfo,
              .misuse = "--yuv444 is for exporting .mp4 files",
              .fits = HasChromaChoice,
              .help = "exporting MP4: keep every pixel's colour (4:4:4) and an odd\n"
                      "width or height as it is; fewer players play such files",
              .apply = [](Value, Options& o) { o.fullChroma = true; },
              .given = [](const Options& o) { return o.fullChroma; }},
    OptionRow{.name = "--force",
              .alias = "-y",
              .uses = kConverting,
              .tolerated = kInfo,
              .help = "replace OUTPUT if it exists (it is never replaced otherwise)",
              .apply = [](Value, Options& o) { o.force = true; },
              .given = [](const Options& o) { return o.force; }},
    OptionRow{.name = "--allow-large",
              .uses = kMaking,
              .tolerated = kInfo,
              .misuse = "--allow-large is for making QNM files",
              .help = "making QNM files only: write planes past byte 2^31 - 1, the\n"
                      "format's 32-bit offset limit (qnmview reads such files; readers\n"
                      "that seek with 32-bit offsets do not)",
              .apply = [](Value, Options& o) { o.allowLarge = true; },
              .given = [](const Options& o) { return o.allowLarge; }},
    OptionRow{.name = "--background",
              .value = "COLOR",
              .uses = kMaking | kInfo,
              .misuse = kMakingOnly,
              .help = "making QNM files only: the colour transparent pixels show\n"
                      "(default black; white, #808080, 0x1e90ff...); opaque frames\n"
                      "keep their exact colours",
              .apply =
                  [](Value v, Options& o) {
                      // `backgroundGiven` is kept apart from the colour because a colour equal to
                      // the default black would otherwise look as if none was given. The row's
                      // `given` reads the flag.
                      o.background = ParseColour(v);
                      o.backgroundGiven = true;
                  },
              .given = [](const Options& o) { return o.backgroundGiven; }},
    OptionRow{.name = "--skip-gaps",
              .uses = kMaking,
              .tolerated = kInfo,
              .misuse = kMakingOnly,
              .help = "making QNM files only: read a numbered sequence with numbers\n"
                      "missing, and say how many were",
              .apply = [](Value, Options& o) { o.skipGaps = true; },
              .given = [](const Options& o) { return o.skipGaps; }},
    OptionRow{.name = "--stored-pixels",
              .uses = kMaking | kInfo,
              .misuse = kMakingOnly,
              .help = "making QNM files only: keep the stored samples of frames with\n"
                      "non-square pixels instead of resampling to square pixels",
              .apply = [](Value, Options& o) { o.storedPixels = true; },
              .given = [](const Options& o) { return o.storedPixels; }},
    OptionRow{.name = "--input-size",
              .value = "WxH",
              .uses = kMaking | kInfo | kComparing,
              .misuse = kRawOnly,
              .help = "raw video input (.yuv, .rgb, .nv12...): its frame size, in place\n"
                      "of the one its name gives (--size scales the output)",
              .apply = [](Value v, Options& o) { ParseInputSize(v, o); },
              .given = [](const Options& o) { return o.inputWidth != 0; }},
    OptionRow{.name = "--input-format",
              .value = "PIXFMT",
              .uses = kMaking | kInfo | kComparing,
              .misuse = kRawOnly,
              .help = "raw video input: its sample format, as FFmpeg names it\n"
                      "(yuv420p, yuv420p10le, nv12, yuyv422, gray16le, rgb24...)",
              .apply = [](Value v, Options& o) { ParseInputFormat(v, o); },
              .given = [](const Options& o) { return !o.inputFormat.empty(); }},
    OptionRow{.name = "--input-rate",
              .value = "RATE",
              .uses = kMaking | kInfo | kComparing,
              .misuse = kRawOnly,
              .help = "raw video input: its frame rate, for --start and --duration\n"
                      "(default: the name's, else 25)",
              .apply = [](Value v, Options& o) { o.inputRate = ParseRate("--input-rate", v); },
              .given = [](const Options& o) { return o.inputRate.has_value(); }},
    OptionRow{.name = "--info",
              .help = "print frame size, frame count, expected and actual length,\n"
                      "whether FILE is complete, truncated or has trailing bytes, and\n"
                      "whether its planes pass the 32-bit offset limit; of any other\n"
                      "input: its format, frame size, pixel aspect and the size shown,\n"
                      "frame rate, frame count and whether it has transparency (and\n"
                      "the --background it would show)",
              .apply = [](Value, Options& o) { o.mode = Options::Mode::Info; }},
    OptionRow{.name = "--compare",
              .help = "compare A with B frame by frame; A and B are QNM files or\n"
                      "anything a QNM file can be made from, decoded as they are read",
              .apply = [](Value, Options& o) { o.mode = Options::Mode::Compare; }},
    OptionRow{.name = "--json",
              .uses = kComparing,
              .misuse = "--json is for --compare",
              .help = "--compare: print one JSON object instead of lines",
              .apply = [](Value, Options& o) { o.json = true; },
              .given = [](const Options& o) { return o.json; }},
    OptionRow{.name = "--shortest",
              .uses = kComparing,
              .misuse = "--shortest is for --compare",
              .help = "--compare: stop at the end of the shorter input",
              .apply = [](Value, Options& o) { o.shortest = true; },
              .given = [](const Options& o) { return o.shortest; }},
    OptionRow{.name = "--offset",
              .value = "N",
              .uses = kComparing,
              .misuse = "--offset is for --compare",
              .help = "--compare: pair A's frame k with B's frame k + N (N may be\n"
                      "negative); A's frames with no such frame in B are listed as\n"
                      "missing, and inputs of different lengths are not refused",
              .apply = [](Value v, Options& o) { o.offset = Offset(v); },
              .given = [](const Options& o) { return o.offset != 0; }},
    OptionRow{.name = "--help",
              .alias = "-h",
              .help = "print this help",
              .apply = [](Value, Options& o) { o.mode = Options::Mode::Help; }},
    OptionRow{.name = "--version",
              .alias = "-v",
              .help = "print the version",
              .apply = [](Value, Options& o) { o.mode = Options::Mode::Version; }},
};

} // namespace

// The rows live for the whole run. Their order is --help's order, and it also decides which
// misused option Misuse reports first.
std::span<const OptionRow> OptionTable()
{
    return kRows;
}

} // namespace Convert
