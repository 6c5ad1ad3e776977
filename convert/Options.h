// SPDX-License-Identifier: MIT
// The converter's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

namespace Convert {

// A command line that does not make sense; what() says why, for "qnm-convert: <why>".
class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct Rate
{
    int num = 24;
    int den = 1;
};

// A colour of 8-bit red, green and blue.
struct Colour
{
    std::uint8_t red = 0, green = 0, blue = 0;
};

struct Options
{
    enum class Mode { Convert, Info, Compare, Help, Version };
    Mode mode = Mode::Convert;
    std::string input;
    std::string output;
    // The frame size wanted; 0 for a side that follows the source (keeping the aspect when the
    // other side is given).
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int64_t startUs = 0;
    std::optional<std::int64_t> durationUs;
    std::optional<std::int32_t> frames;
    std::int32_t every = 1;
    // The number of the first PNG file of an export (0, like the viewer's frame numbers).
    std::int32_t startNumber = 0;
    Rate fps;
    bool force = false;
    // Write a QNM file even when its planes lie past the format's 32-bit offset limit.
    bool allowLarge = false;
    // Making QNM files: what transparent pixels are composited over.
    Colour background;
    bool backgroundGiven = false;
    // Making QNM files: a numbered pattern with numbers missing is read with the files it has.
    bool skipGaps = false;
    // Making QNM files: frames of non-square pixels keep their stored samples instead of being
    // resampled to square pixels at the display aspect.
    bool storedPixels = false;
    // MP4 export: 4:4:4 at the frame's own size instead of 4:2:0 at an even size.
    bool fullChroma = false;
    // --compare: JSON instead of lines; stop at the end of the shorter input.
    bool json = false;
    bool shortest = false;
    // --compare: B's frame k + offset is compared with A's frame k.
    std::int32_t offset = 0;
    // Raw video inputs: their geometry, in place of what their names say (0 or empty: the name's).
    std::int32_t inputWidth = 0, inputHeight = 0;
    std::string inputFormat;
    std::optional<Rate> inputRate;

    bool InputGeometryGiven() const
    {
        return inputWidth != 0 || !inputFormat.empty() || inputRate.has_value();
    }

    // Whether the options cut the input down (then a long input is no reason to refuse).
    bool Cut() const { return durationUs || frames || every > 1; }
};

struct ExportFormat;

// What a run of qnm-convert does, as far as an option cares: the bits of OptionRow::uses.
enum Use : unsigned {
    kMaking = 1U << 0,    // INPUT to OUTPUT.qnm
    kExporting = 1U << 1, // INPUT.qnm to another format
    kInfo = 1U << 2,      // --info
    kComparing = 1U << 3, // --compare
};

// One option of the command line. Parsing, --help, the checks of which option goes with which
// run and the documentation tests all read the rows of OptionTable(), so an option is one row
// there (and its entries in the manual page and README).
struct OptionRow
{
    const char* name;            // "--size"
    const char* alias = nullptr; // a short form ("-y")
    const char* value = nullptr; // what it takes, as --help names it ("TIME"); none for a switch
    // Where it does something (Use bits); the others of `tolerated` accept it and ignore it, and
    // the rest refuse it. The selectors of a run (--info, --compare, --help, --version) use none.
    unsigned uses = 0;
    unsigned tolerated = 0;
    // Where it is refused outside --compare (--compare lists what it takes instead): the message.
    // nullptr for "NAME does not apply here".
    const char* misuse = nullptr;
    // Narrows kExporting to the formats it applies to (--yuv444: 4:2:0 ones); nullptr for all.
    bool (*fits)(const ExportFormat& format) = nullptr;
    // --help's words, one line each, '\n' between them.
    const char* help = "";
    // Sets it in `o` from `value` (empty for a switch). Throws UsageError.
    void (*apply)(const std::string& value, Options& o) = nullptr;
    // Whether `o` holds it (a value other than the default); nullptr for the selectors.
    bool (*given)(const Options& o) = nullptr;
};

// Every option, in the order --help lists them.
std::span<const OptionRow> OptionTable();

// The refusal of the first option in `o` that does not go with a run of `use` (Use bits: one
// run, or at parsing the runs still possible) and, when exporting, with `format`; nullopt when
// all do.
std::optional<std::string> Misuse(const Options& o, unsigned use,
                                  const ExportFormat* format = nullptr);

// Reads argv. Arguments are file names exactly as given (bytes, not re-encoded). Throws
// UsageError.
Options ParseOptions(int argc, const char* const* argv);

// The text --help prints.
std::string HelpText();

} // namespace Convert
