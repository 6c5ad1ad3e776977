// SPDX-License-Identifier: MIT
#include "convert/Options.h"

#include "convert/ExportFormats.h"

extern "C" {
#include <libavutil/parseutils.h>
}

#include <charconv>
#include <string_view>
#include <vector>

namespace Convert {
namespace {

constexpr std::int32_t kMaxSide = 65536;

std::optional<std::int64_t> Integer(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::int32_t Count(std::string_view option, std::string_view text, std::int64_t max)
{
    const auto value = Integer(text);
    if (!value || *value < 1 || *value > max) {
        throw UsageError(std::string(option) + " wants a whole number from 1 to " +
                         std::to_string(max) + ", not '" + std::string(text) + "'");
    }
    return static_cast<std::int32_t>(*value);
}

std::int32_t Side(std::string_view text)
{
    return text.empty() ? 0 : Count("--size", text, kMaxSide);
}

void ParseSize(std::string_view text, Options& options)
{
    const auto x = text.find('x');
    options.width = Side(text.substr(0, x));
    options.height = x == std::string_view::npos ? 0 : Side(text.substr(x + 1));
    if (options.width == 0 && options.height == 0) {
        throw UsageError("--size wants WIDTHxHEIGHT, WIDTH or xHEIGHT, not '" + std::string(text) +
                         "'");
    }
}

std::int64_t Time(std::string_view option, const std::string& text, bool positive)
{
    std::int64_t us = 0;
    if (av_parse_time(&us, text.c_str(), 1) < 0 || us < 0 || (positive && us == 0)) {
        throw UsageError(std::string(option) + " wants a time such as 12.5 or 1:02:03.5, not '" +
                         text + "'");
    }
    return us;
}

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

Rate ParseRate(const std::string& text)
{
    AVRational rate{0, 1};
    if (av_parse_video_rate(&rate, text.c_str()) < 0 || rate.num <= 0 || rate.den <= 0) {
        throw UsageError("--fps wants a rate such as 24, 29.97 or 30000/1001, not '" + text + "'");
    }
    return {rate.num, rate.den};
}

// Applies one option that takes a value.
void Apply(std::string_view name, const std::string& value, Options& o)
{
    if (name == "--size") {
        ParseSize(value, o);
    } else if (name == "--start") {
        o.startUs = Time(name, value, false);
    } else if (name == "--duration") {
        o.durationUs = Time(name, value, true);
    } else if (name == "--frames") {
        o.frames = Count(name, value, std::int64_t{1} << 30);
    } else if (name == "--every") {
        o.every = Count(name, value, std::int64_t{1} << 30);
    } else if (name == "--fps") {
        o.fps = ParseRate(value);
    } else if (name == "--background") {
        o.background = ParseColour(value);
        o.backgroundGiven = true;
    } else if (name == "--start-number") {
        o.startNumber = value == "0" ? 0 : Count(name, value, std::int64_t{1} << 30);
    } else {
        throw UsageError("unknown option " + std::string(name));
    }
}

bool TakesValue(std::string_view name)
{
    for (const char* option : {"--size", "--start", "--duration", "--frames", "--every", "--fps",
                               "--start-number", "--background"}) {
        if (name == option) {
            return true;
        }
    }
    return false;
}

// --compare reads both inputs whole, at their own size; of the other options only --frames
// (how many frames to compare) applies.
void CheckCompareOptions(const Options& o)
{
    if (o.width != 0 || o.height != 0 || o.startUs != 0 || o.durationUs || o.every != 1 ||
        o.force || o.allowLarge || o.MakingOnly() || o.fullChroma) {
        throw UsageError("--compare takes only --frames, --shortest and --json");
    }
    if (o.frames && o.shortest) {
        throw UsageError("--frames and --shortest both say how many frames to compare: give one");
    }
}

} // namespace

Options ParseOptions(int argc, const char* const* argv)
{
    Options o;
    std::vector<std::string> files;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
            files.push_back(arg);
        } else if (arg == "--") {
            optionsEnd = true;
        } else if (arg == "--help" || arg == "-h") {
            o.mode = Options::Mode::Help;
            return o;
        } else if (arg == "--version" || arg == "-v") {
            o.mode = Options::Mode::Version;
            return o;
        } else if (arg == "--info") {
            o.mode = Options::Mode::Info;
        } else if (arg == "--compare") {
            o.mode = Options::Mode::Compare;
        } else if (arg == "--json") {
            o.json = true;
        } else if (arg == "--shortest") {
            o.shortest = true;
        } else if (arg == "--force" || arg == "-y") {
            o.force = true;
        } else if (arg == "--allow-large") {
            o.allowLarge = true;
        } else if (arg == "--skip-gaps") {
            o.skipGaps = true;
        } else if (arg == "--stored-pixels") {
            o.storedPixels = true;
        } else if (arg == "--yuv444") {
            o.fullChroma = true;
        } else if (const auto eq = arg.find('='); eq != std::string::npos) {
            Apply(std::string_view(arg).substr(0, eq), arg.substr(eq + 1), o);
        } else if (TakesValue(arg)) {
            if (++i == argc) {
                throw UsageError(arg + " needs a value");
            }
            Apply(arg, argv[i], o);
        } else {
            throw UsageError("unknown option " + arg);
        }
    }
    if (o.durationUs && o.frames) {
        throw UsageError("--frames and --duration both set the length: give one");
    }
    if (o.mode == Options::Mode::Compare) {
        CheckCompareOptions(o);
    } else if (o.json || o.shortest) {
        throw UsageError(std::string(o.json ? "--json" : "--shortest") + " is for --compare");
    }
    const std::size_t wanted = o.mode == Options::Mode::Info ? 1 : 2;
    if (files.size() != wanted) {
        throw UsageError(o.mode == Options::Mode::Info      ? "--info takes one file"
                         : o.mode == Options::Mode::Compare ? "--compare takes two files, A and B"
                                                            : "give an INPUT and an OUTPUT");
    }
    o.input = files[0];
    o.output = wanted == 2 ? files[1] : std::string();
    return o;
}

std::string HelpText()
{
    constexpr std::size_t kHelpWidth = 88;
    return R"(Usage: qnm-convert [OPTIONS] INPUT OUTPUT.qnm   make a QNM animation
       qnm-convert [OPTIONS] INPUT.qnm OUTPUT   export a QNM animation
       qnm-convert --info FILE                  describe a QNM animation or an input
       qnm-convert --compare [--json] A B       compare two animations frame by frame

Making a QNM file: INPUT is anything FFmpeg reads: a video file (mp4, mkv, webm, mov,
avi...), an image sequence pattern such as frame%04d.png (numbered from any start,
render.%04d.png from 1001 too), a folder (all its images, in natural name order: 2
before 10), a quoted glob such as 'shots/*.png' (natural name order too), a single image
or an animated GIF. A sequence with numbers missing is refused with the first missing
file named, unless --skip-gaps. Frames become 8-bit RGB exactly as `ffmpeg -pix_fmt gbrp`
gives them; transparent pixels show the --background colour (black by default), and
non-square pixels are resampled to square ones at the size players show (720 x 576 at
64:45 becomes 1024 x 576) unless --stored-pixels. Frames that cannot be decoded (a file
cut short or damaged) are left out: the others are written, one warning line says how many
were lost, and the exit status is 3; with no decodable frame it is an error. Image
sequences, folders and globs play at 25 fps for --start and --duration.

Exporting: the extension of OUTPUT picks the format:
)" + ExportFormatsHelp(kHelpWidth) +
           R"(A lossless export is decoded again as it is written and compared with its frames: one
that would differ fails. Frames missing from a truncated QNM file are exported black, with a
warning.

Options:
  --size WxH | W | xH   making QNM files only: scale frames to W x H pixels; with one
                       side given, the other keeps the aspect ratio of the size shown
                       (swscale's area filter for reducing, bicubic for enlarging)
  --start TIME         skip the input's first TIME (12.5, 1:30 or 1:02:03.5)
  --duration TIME      keep TIME of the input from the start
  --frames N           keep at most N frames
  --every K            keep every K-th frame (the 1st, the K+1-th, ...) of those the
                       times select; --frames then counts the frames kept
  --fps RATE           frame rate of a QNM file, which holds none: the rate an exported
                       video plays at, and how TIME counts frames of a QNM input
                       (default 24; 29.97 or 30000/1001 work)
  --start-number N     exporting PNG files: number the first file N (default 0)
  --yuv444             exporting MP4: keep every pixel's colour (4:4:4) and an odd
                       width or height as it is; fewer players play such files
  -y, --force          replace OUTPUT if it exists (it is never replaced otherwise)
  --allow-large        making QNM files only: write planes past byte 2^31 - 1, the
                       format's 32-bit offset limit (qnmview reads such files; readers
                       that seek with 32-bit offsets do not)
  --background COLOR   making QNM files only: the colour transparent pixels show
                       (default black; white, #808080, 0x1e90ff...); opaque frames
                       keep their exact colours
  --skip-gaps          making QNM files only: read a numbered sequence with numbers
                       missing, and say how many were
  --stored-pixels      making QNM files only: keep the stored samples of frames with
                       non-square pixels instead of resampling to square pixels
  --info               print frame size, frame count, expected and actual length,
                       whether FILE is complete, truncated or has trailing bytes, and
                       whether its planes pass the 32-bit offset limit; of any other
                       input: its format, frame size, pixel aspect and the size shown,
                       frame rate, frame count and whether it has transparency (and
                       the --background it would show)
  --compare            compare A with B frame by frame; A and B are QNM files or
                       anything a QNM file can be made from, decoded as they are read
  --json               --compare: print one JSON object instead of lines
  --shortest           --compare: stop at the end of the shorter input
  -h, --help           print this help
  -v, --version        print the version

A QNM file holds at most 32768 frames (what the viewer can address): a longer input
is refused unless --duration, --frames or --every cut it down. Every plane must start
within the first 2^31 - 1 bytes: at 1920 x 1080 that is 345 frames, at 3840 x 2160 86.
An input with more frames at its size is refused (before anything is written when its
length is known) unless --allow-large is given.

OUTPUT appears only when complete: the work goes to an unnamed file in its folder,
named at the end; an error, Ctrl+C or a killed process leaves nothing under any name
(a second Ctrl+C ends at once). A PNG export writes every frame or none.
OUTPUT must be a regular file or absent; a FIFO, device, socket or folder is refused.
A progress line is shown on stderr when it is a terminal; a conversion that succeeds
leaves a summary in its place (frames, time, output size).

Comparing: one line per frame, from frame 0: PSNR of red, green, blue and of all three
channels in dB (peak 255; the overall figure from the mean squared error of the three
channels; inf for identical frames), the largest difference of any channel and the
number of pixels that differ in any channel; then a summary: frames compared and
identical, the mean PSNR (from the mean squared error of all frames, as FFmpeg's psnr
filter reports it) and the lowest one. --frames N compares the first N frames; without
it or --shortest, A and B must have the same number of frames. With --json, the same
as {"a", "b", "width", "height", "frames": [{"frame", "psnr_r", "psnr_g", "psnr_b",
"psnr", "max_difference", "differing_pixels"}...], "summary": {"compared",
"identical", "psnr_mean", "psnr_min"}}, a PSNR of identical frames as null, and on
trouble "error" with the message in place of "summary".

Exit status: 0 done, 1 the conversion failed, 2 a usage error, 3 a QNM file was made but
frames of the input could not be decoded (one line says how many), 130 interrupted.
With --compare, as cmp: 0 every compared frame identical, 1 some differ, 2 trouble (an
unreadable or truncated input, frames of different sizes, a different frame count).
)";
}

} // namespace Convert
