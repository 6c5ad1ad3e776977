// SPDX-License-Identifier: MIT
#include "convert/Options.h"

#include "convert/ExportFormats.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace Convert {
namespace {

// Where --help's words of an option start: after its name and value, at least three spaces on.
constexpr std::size_t kHelpColumn = 23;

// Matches the name or the short alias exactly, in table order. An abbreviation such as "--siz"
// finds nothing, and ParseOptions calls it unknown.
const OptionRow* RowNamed(std::string_view name)
{
    for (const OptionRow& row : OptionTable()) {
        if (name == row.name || (row.alias != nullptr && name == row.alias)) {
            return &row;
        }
    }
    return nullptr;
}

// What a run of `mode` may be, in Use bits: before the files are looked at, a conversion may
// still go either way.
unsigned UsesOf(Options::Mode mode)
{
    // Help and Version fall through with Convert, though ParseOptions returns before asking for
    // them.
    switch (mode) {
    case Options::Mode::Info:
        return kInfo;
    case Options::Mode::Compare:
        return kComparing;
    case Options::Mode::Convert:
    case Options::Mode::Help:
    case Options::Mode::Version:
        break;
    }
    // Both conversion bits, so an option of either kind passes at parsing.
    return kMaking | kExporting;
}

// "--frames, --json and --shortest": the options a run of `use` reads.
std::string NamesOfUse(unsigned use)
{
    // Only rows with `given` count, which leaves out the run selectors. `tolerated` is not
    // consulted, so an option a run merely ignores is not listed.
    std::vector<std::string> names;
    for (const OptionRow& row : OptionTable()) {
        if (row.given != nullptr && (row.uses & use) != 0) {
            names.emplace_back(row.name);
        }
    }
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Joins with ", " and a final " and ": one name stands alone, two give "a and b", and
        // three give "a, b and c".
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return text;
}

std::string Refusal(const OptionRow& row, unsigned use)
{
    // A --compare run lists what it accepts instead of the row's own message, which speaks of
    // other runs.
    if (use == kComparing) {
        return "--compare takes only " + NamesOfUse(kComparing);
    }
    // Rows without a message of their own get the generic one built from their name.
    return row.misuse != nullptr ? row.misuse : std::string(row.name) + " does not apply here";
}

// The rows as --help lists them: "  -y, --force   replace ...", the words wrapped as the row
// has them.
std::string OptionsHelp()
{
    std::string text;
    for (const OptionRow& row : OptionTable()) {
        // Two spaces of indent, then "-y, " when the row has an alias, then the name and the value
        // placeholder.
        std::string head = "  ";
        if (row.alias != nullptr) {
            head += std::string(row.alias) + ", ";
        }
        head += row.name;
        if (row.value != nullptr) {
            head += std::string(" ") + row.value;
        }
        // Pads the head to kHelpColumn, but by at least three spaces. "  -y, --force" is 13
        // characters and gets 10 spaces, while the 21 characters of "  --size WxH | W | xH" get 3.
        text += head + std::string(std::max(kHelpColumn, head.size() + 3) - head.size(), ' ');
        // Copies the help words a character at a time and indents the line after each '\n' by
        // kHelpColumn spaces. The row's own line breaks thus become continuation lines under its
        // words.
        for (const char* at = row.help; *at != '\0'; ++at) {
            text += *at;
            if (*at == '\n') {
                text += std::string(kHelpColumn, ' ');
            }
        }
        text += '\n';
    }
    return text;
}

} // namespace

// Two passes in table order, each returning the first refusal. The first finds an option given in
// a run that is in neither its `uses` nor its `tolerated`; the second finds an option whose `fits`
// refuses `format`.
std::optional<std::string> Misuse(const Options& o, unsigned use, const ExportFormat* format)
{
    for (const OptionRow& row : OptionTable()) {
        // Selectors have no `given`, so they are never refused. An option at its default value
        // counts as not given and passes in any run.
        if (row.given != nullptr && row.given(o) && ((row.uses | row.tolerated) & use) == 0) {
            return Refusal(row, use);
        }
    }
    // Only once every option goes with the run: an option of the wrong run is the first thing
    // to say.
    for (const OptionRow& row : OptionTable()) {
        // The format check needs both a format and a `fits` rule. With `format` nullptr, as at
        // parsing, this pass returns nothing.
        if (format != nullptr && row.fits != nullptr && row.given != nullptr && row.given(o) &&
            !row.fits(*format)) {
            return Refusal(row, use);
        }
    }
    return std::nullopt;
}

// argv[0] is skipped. Options and files may be mixed in any order; files keep theirs, the first
// being INPUT.
Options ParseOptions(int argc, const char* const* argv)
{
    Options o;
    std::vector<std::string> files;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" or an empty argument is a file name. So is every argument after "--", even
        // one that starts with '-'.
        if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
            files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        // --name=value, or --name then value as the next argument.
        const auto eq = arg.find('=');
        // Without '=', the whole argument is the name, since substr up to npos takes it all.
        const std::string name = arg.substr(0, eq);
        const OptionRow* row = RowNamed(name);
        // A switch given "=value" is unknown, so "--force=1" is refused as "unknown option
        // --force".
        if (row == nullptr || (row->value == nullptr && eq != std::string::npos)) {
            throw UsageError("unknown option " + name);
        }
        std::string value;
        if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
        } else if (row->value != nullptr) {
            if (++i == argc) {
                throw UsageError(arg + " needs a value");
            }
            value = argv[i];
        }
        row->apply(value, o);
        // --help and --version stop the parse at once, skipping later arguments, the file count
        // and the option checks. So "--help --bogus" prints help, while "--bogus --help" is an
        // unknown option.
        if (o.mode == Options::Mode::Help || o.mode == Options::Mode::Version) {
            return o;
        }
    }
    // Checked before Misuse, so this message comes first even in a --compare run, which would
    // refuse --duration.
    if (o.durationUs && o.frames) {
        throw UsageError("--frames and --duration both set the length: give one");
    }
    // No format is passed here, so only the run check is made, against the runs UsesOf still
    // allows.
    if (const auto why = Misuse(o, UsesOf(o.mode))) {
        throw UsageError(*why);
    }
    // Only a --compare run gets here with both set, as Misuse refuses --shortest in any other.
    if (o.frames && o.shortest) {
        throw UsageError("--frames and --shortest both say how many frames to compare: give one");
    }
    // --info takes one file; a conversion and --compare take two.
    const std::size_t wanted = o.mode == Options::Mode::Info ? 1 : 2;
    if (files.size() != wanted) {
        throw UsageError(o.mode == Options::Mode::Info      ? "--info takes one file"
                         : o.mode == Options::Mode::Compare ? "--compare takes two files, A and B"
                                                            : "give an INPUT and an OUTPUT");
    }
    o.input = files[0];
    // An --info run has no OUTPUT and leaves it empty.
    o.output = wanted == 2 ? files[1] : std::string();
    return o;
}

std::string HelpText()
{
    // The width handed to ExportFormatsHelp for its part of the text. The other paragraphs are
    // fixed raw strings, joined with the option list that OptionsHelp builds from the table.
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

Y4M and raw video files (.y4m; .yuv, .rgb, .raw, .gray, .nv12...) are read as qnmview
reads them, the same pixels. A raw file's geometry comes from its name or its folder's
(take_1920x1080_50fps_yuv420p10le.yuv); a name that does not settle it is refused with
the reason, unless --input-size, --input-format and --input-rate give it.

Exporting: the extension of OUTPUT picks the format:
)" + ExportFormatsHelp(kHelpWidth) +
           R"(A lossless export is decoded again as it is written and compared with its frames: one
that would differ fails. Frames missing from a truncated QNM file are exported black, with a
warning.

Options:
)" + OptionsHelp() +
           R"(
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
