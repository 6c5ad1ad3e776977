// SPDX-License-Identifier: MIT
#include "convert/Convert.h"

#include "convert/Av.h"
#include "convert/Compare.h"
#include "convert/Export.h"
#include "convert/Import.h"
#include "convert/InputFrames.h"
#include "convert/Interrupt.h"
#include "convert/MediaFrames.h"
#include "convert/MediaInfo.h"
#include "convert/Options.h"
#include "convert/QnmSource.h"
#include "convert/RawVideoInput.h"
#include "core/AnimationFile.h"
#include "core/OutputFile.h"
#include "core/QnmFormat.h"
#include "core/Version.h"

extern "C" {
#include <libavutil/log.h>
}

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <unistd.h>

namespace Convert {
namespace {

// Prints one prefixed line to stderr and returns `status`. Report also calls it for warnings and
// notes and discards the result, so printing alone does not decide the exit status.
int Fail(const std::string& why, int status = kFailed)
{
    std::fprintf(stderr, "qnm-convert: %s\n", why.c_str());
    return status;
}

// Writes `text` to stdout; a failed write (a full disk, a closed pipe) is a failure, not success.
int Print(const std::string& text)
{
    // fputs may only fill stdio's buffer; the flush is where a closed pipe or full disk shows, so
    // both results are checked.
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        return Fail(std::string("cannot write the output: ") + std::strerror(errno));
    }
    return kDone;
}

// The warnings an import ends with, and its exit status.
int Report(const Options& o, const ImportReport& report)
{
    // Each count is reported on its own line. Only undecodable frames change the status, to
    // kDamaged; missing numbers and resized images still end with kDone.
    if (report.missing > 0) {
        Fail(o.input + ": warning: " + std::to_string(report.missing) +
             (report.missing == 1 ? " number is" : " numbers are") +
             " missing from the sequence; the files there are were read (--skip-gaps)");
    }
    if (report.resized > 0) {
        Fail(o.input + ": note: " + std::to_string(report.resized) +
             (report.resized == 1 ? " image was" : " images were") +
             " of another size than the first and scaled to " + std::to_string(report.width) +
             " x " + std::to_string(report.height) + " (the first: " + report.firstResized + ")");
    }
    if (!report.note.empty()) {
        Fail(o.input + ": note: " + report.note);
    }
    if (report.undecodable > 0) {
        // In a sequence the file is what the user can look at or render again.
        const std::string where = report.firstDamaged.empty() || report.firstDamaged == o.input
                                      ? ""
                                      : " (the first in " + report.firstDamaged + ")";
        return Fail(o.input + ": warning: " + std::to_string(report.undecodable) +
                        (report.undecodable == 1 ? " frame" : " frames") + " could not be decoded" +
                        where + "; the others were written",
                    kDamaged);
    }
    return kDone;
}

} // namespace

bool IsQnm(const std::string& path)
{
    // A .qnm name is taken at its word, without touching the file.
    if (HasQnmExtension(path)) {
        return true;
    }
    // Only a regular file is looked into. A FIFO is not even opened: reading would take bytes
    // FFmpeg needs, and an open that is closed again lets the writer start and then meet a pipe
    // with no reader (SIGPIPE).
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return false;
    }
    try {
        const auto file = Module1::AnimationFile::Open(path);
        std::array<std::uint8_t, 4> magic{};
        // ReadAt returns the number of bytes read, so a file shorter than 4 bytes is not a QNM
        // animation.
        return file.ReadAt(0, magic) == 4 && QnmFormat::HasMagic(magic);
    } catch (const Failure&) {
        // An unreadable file is left to the FFmpeg path, which reports its own error.
        return false;
    }
}

namespace {

int Convert(const Options& o)
{
    // The direction follows the names: a .qnm output means importing, a QNM input means exporting.
    // Both or neither is refused with kUsage.
    const bool toQnm = HasQnmExtension(o.output);
    const ExportFormat* format = ExportFormatOf(o.output);
    if (!toQnm && format == nullptr) {
        return Fail(o.output + ": unknown output format (use " + OutputExtensions() + ")", kUsage);
    }
    // Progress is drawn only when stderr is a terminal; the null stream turns it off for pipes and
    // logs.
    Progress progress(::isatty(STDERR_FILENO) == 1 ? stderr : nullptr);
    const bool fromQnm = IsQnm(o.input);
    if (fromQnm && toQnm) {
        return Fail("both files are QNM animations: nothing to convert", kUsage);
    }
    if (!fromQnm && !toQnm) {
        return Fail(o.output +
                        ": only QNM animations are exported; to make one, name a .qnm output",
                    kUsage);
    }
    if (const auto why = Misuse(o, fromQnm ? kExporting : kMaking, format)) {
        return Fail(*why, kUsage);
    }
    // Only an export is checked here. format is not null then: an export has a non-.qnm output,
    // and such an output with no format already returned at the unknown-format check.
    if (const auto why =
            fromQnm ? RateRefusal(*format, {o.fps.num, o.fps.den}, o.output) : std::nullopt) {
        return Fail(*why, kUsage);
    }
    if (fromQnm) {
        progress.Done(o.output, Export(o, *format, progress));
        return kDone;
    }
    const ImportReport report = Import(o, progress);
    std::error_code error;
    // The size of the file written, for the final progress line; 0 when it cannot be read.
    const auto size = std::filesystem::file_size(o.output, error);
    progress.Done(o.output, error ? 0 : static_cast<std::int64_t>(size));
    return Report(o, report);
}

int Dispatch(const Options& o)
{
    // --compare reads two inputs, so the geometry options are checked against both; help and
    // version read none.
    if (o.mode == Options::Mode::Compare) {
        CheckInputGeometryUse(o, {o.input, o.output});
    } else if (o.mode != Options::Mode::Help && o.mode != Options::Mode::Version) {
        CheckInputGeometryUse(o, {o.input});
    }
    switch (o.mode) {
    case Options::Mode::Help:
        return Print(HelpText());
    case Options::Mode::Version:
        return Print(std::string("qnm-convert ") + Version::kVersion + "\n");
    case Options::Mode::Info: {
        if (IsRawVideo(o.input)) {
            return Print(RawVideoInfoText(o.input, o));
        }
        if (!IsQnm(o.input)) {
            // A sequence with gaps is described, gaps counted, rather than refused.
            Options describe = o;
            // With skipGaps set, a numbered sequence with holes is described instead of refused,
            // and Damage::Skip lets undecodable frames be counted rather than end the description.
            describe.skipGaps = true;
            MediaFrames frames(o.input, describe, MediaFrames::Damage::Skip);
            return Print(MediaInfoText(o.input, frames.Facts(), o));
        }
        // ShortFile::Accept lets a truncated QNM file still be described.
        const QnmSource source = QnmSource::Open(o.input, QnmFormat::ShortFile::Accept);
        return Print(InfoText(o.input, source));
    }
    case Options::Mode::Compare:
        return Compare(o);
    case Options::Mode::Convert:
        break;
    }
    return Convert(o);
}

} // namespace

int Run(int argc, const char* const* argv)
{
    // The FFmpeg log hook and the interrupt handler are set before parsing, so both are in place
    // for everything that follows.
    RecordAvLog();
    Interrupt::Install();
    Options o;
    try {
        o = ParseOptions(argc, argv);
    } catch (const UsageError& e) {
        // Only a parse error gets the pointer to --help; a UsageError thrown later, by Dispatch,
        // does not.
        Fail(e.what());
        std::fprintf(stderr, "Try 'qnm-convert --help' for more information.\n");
        return kUsage;
    }
    try {
        // Handlers are tried in order, so the last one sees only exceptions that none of the
        // earlier ones match.
        return Dispatch(o);
    } catch (const UsageError& e) {
        return Fail(e.what(), kUsage);
    } catch (const Interrupted&) {
        return Fail(o.input + ": interrupted; nothing written", kInterrupted);
    } catch (const Failure& e) {
        // An output that already exists gets a hint naming --force.
        return Fail(e.GetKind() == Failure::Kind::Exists
                        ? std::string(e.what()) + " (--force replaces it)"
                        : e.what());
    } catch (const std::bad_alloc&) {
        return Fail(o.input + ": not enough memory for frames of this size");
    } catch (const std::exception& e) {
        return Fail(o.input + ": " + e.what());
    }
}

} // namespace Convert
