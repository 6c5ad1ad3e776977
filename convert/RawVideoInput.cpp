// SPDX-License-Identifier: MIT
#include "convert/RawVideoInput.h"

#include "convert/DisplayGeometry.h"
#include "convert/MediaFrames.h"
#include "convert/MediaInfo.h"
#include "core/Failure.h"
#include "core/QnmFormat.h"
#include "core/RawFrameSource.h"
#include "core/RawGeometry.h"
#include "core/Y4mFrameSource.h"
#include "core/Y4mHeader.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <span>
#include <variant>
#include <vector>

namespace Convert {
namespace {

// FFmpeg's rate for raw video and Y4M files that give none.
constexpr int kDefaultRate = 25;

// The file's first bytes, up to a Y4M header's longest line.
std::vector<std::uint8_t> FirstBytes(const std::string& path)
{
    // Decides whether a path is a Y4M or raw video file the viewer's sources read, and opens it
    // into a RawVideoInput. Detection reads at most one Y4M header line from the start: Y4M magic
    // means Y4M unless the header fails only on FFmpeg's C444alpha, and any other file needs a raw
    // extension and no QNM magic. OpenRaw settles the geometry from the name, the file length and
    // the --input options, OpenY4m takes it from the header, and both pass the rate through
    // SetRate, which falls back to 25/1. ShortFrameNote and RawVideoInfoText report on the opened
    // input.
    std::vector<std::uint8_t> start(Y4m::kMaxHeaderLine);
    try {
        const auto file = Module1::AnimationFile::Open(path);
        // A negative count from ReadAt is clamped to 0, and a file shorter than a header line
        // shrinks the buffer to the bytes read.
        start.resize(static_cast<std::size_t>(std::max<std::int64_t>(file.ReadAt(0, start), 0)));
    } catch (const Failure&) {
        // A file that cannot be opened gives an empty start instead of an exception, so detection
        // answers rather than throws.
        start.clear();
    }
    return start;
}

// FFmpeg's 4:4:4 with alpha, which the viewer does not show, is still FFmpeg's to read. No
// other colour space goes there: FFmpeg reads one it does not know as 4:2:0.
bool IsFfmpegsY4m(std::span<const std::uint8_t> start)
{
    const auto parsed = Y4m::ParseHeader(start);
    const auto* problem = std::get_if<std::string>(&parsed);
    // Only a header whose parse fails with exactly this message counts as FFmpeg's.
    return problem != nullptr && problem->ends_with("unknown colour space C444alpha");
}

bool IsRegularFile(const std::string& path)
{
    std::error_code error;
    // The error_code form returns false for a missing path or a pipe instead of throwing.
    return std::filesystem::is_regular_file(path, error);
}

RawGeometry::Given GivenBy(const Options& o)
{
    RawGeometry::Given given;
    // A zero width means no size was given; the height is taken together with the width.
    if (o.inputWidth != 0) {
        given.size = {o.inputWidth, o.inputHeight};
    }
    if (!o.inputFormat.empty()) {
        given.format = RawVideo::FindFormat(o.inputFormat);
    }
    if (o.inputRate) {
        given.rate = RawGeometry::Rate{o.inputRate->num, o.inputRate->den};
    }
    return given;
}

// How to say what the name does not, with the best guess to start from.
std::string Hint(const RawGeometry::Guess& guess)
{
    std::string text = "; give it with --input-size WxH and --input-format PIXFMT";
    if (guess.best) {
        text += " (perhaps --input-size " + std::to_string(guess.best->width) + "x" +
                std::to_string(guess.best->height) + " --input-format " +
                std::string(guess.best->format->name) + ")";
    }
    return text;
}

// A rate as an int fraction, FFmpeg's default when it has none or does not fit one.
void SetRate(std::int64_t num, std::int64_t den, RawVideoInput& input)
{
    // A rate outside 1..INT_MAX over 1..INT_MAX falls back to 25/1; e.g. 30000/1001 stays and
    // gives 29.97, while 0/0 becomes 25/1.
    if (num <= 0 || den <= 0 || num > INT_MAX || den > INT_MAX) {
        num = kDefaultRate;
        den = 1;
    }
    input.rate = static_cast<double>(num) / static_cast<double>(den);
    input.rateNum = static_cast<int>(num);
    input.rateDen = static_cast<int>(den);
}

RawVideoInput OpenRaw(const std::string& path, const Options& o)
{
    const std::int64_t length = Module1::AnimationFile::Open(path).Size();
    if (length <= 0) {
        throw Failure(path, "the file is empty");
    }
    const RawGeometry::Guess guess = RawGeometry::FromName(path, length, GivenBy(o));
    // Only the user can supply a geometry the name does not settle, so this is a UsageError with a
    // hint rather than a Failure.
    if (!guess.settled || !guess.best) {
        throw UsageError(path + ": cannot tell the frame size of this raw video: " + guess.reason +
                         Hint(guess));
    }
    const RawGeometry::Geometry& geometry = *guess.best;
    // A length too short for one frame of the chosen geometry leaves zero frames, which is refused
    // here instead of opening an empty source.
    if (geometry.frames == 0) {
        throw Failure(path, "shorter than one frame of " + RawGeometry::Describe(geometry) + " (" +
                                guess.reason + ")");
    }
    RawVideoInput input;
    input.source = Module1::RawFrameSource::Open(path, geometry);
    input.frames = geometry.frames;
    SetRate(geometry.rate.num, geometry.rate.den, input);
    input.geometryLine = RawGeometry::Describe(geometry) + " (" + guess.reason + ")";
    // The bytes of a final partial frame; e.g. 1000 bytes at 300 bytes a frame give 3 frames and
    // 100 bytes left, which ShortFrameNote reports.
    input.bytesAfterFrames = length - geometry.frames * input.source->FrameBytes();
    return input;
}

RawVideoInput OpenY4m(const std::string& path)
{
    Module1::OpenedSource opened = Module1::Y4mFrameSource::Open(path);
    if (opened.rejection) {
        throw Failure(path, *opened.rejection);
    }
    std::unique_ptr<Module1::Y4mFrameSource> y4m(
        static_cast<Module1::Y4mFrameSource*>(opened.source.release()));
    const Y4m::Header& header = y4m->Header();
    RawVideoInput input;
    input.frames = y4m->FrameCount();
    SetRate(header.rate.num, header.rate.den, input);
    const Y4m::Ratio aspect = header.aspect;
    // An aspect of 0:0, or one that does not fit int, keeps the default 1:1 square pixels.
    if (aspect.num > 0 && aspect.den > 0 && aspect.num <= INT_MAX && aspect.den <= INT_MAX) {
        input.sarNum = static_cast<int>(aspect.num);
        input.sarDen = static_cast<int>(aspect.den);
    }
    input.bytesAfterFrames = y4m->BytesAfterFrames();
    // Moved last, as `header` and the counts above are read through `y4m`.
    input.source = std::move(y4m);
    return input;
}

} // namespace

bool IsY4m(const std::string& path)
{
    return IsRegularFile(path) && Y4m::HasMagic(FirstBytes(path));
}

bool IsRawVideo(const std::string& path)
{
    if (!IsRegularFile(path)) {
        return false;
    }
    const auto start = FirstBytes(path);
    if (Y4m::HasMagic(start)) {
        // A file with Y4M magic counts whatever its extension, unless it is FFmpeg's C444alpha.
        return !IsFfmpegsY4m(start);
    }
    // Any other file needs a raw extension and must not start with QNM magic.
    return !QnmFormat::HasMagic(start) && Module1::HasRawExtension(path);
}

RawVideoInput OpenRawVideo(const std::string& path, const Options& o)
{
    return IsY4m(path) ? OpenY4m(path) : OpenRaw(path, o);
}

std::string ShortFrameNote(const RawVideoInput& input)
{
    if (input.bytesAfterFrames <= 0) {
        return {};
    }
    return "the last " + std::to_string(input.bytesAfterFrames) +
           (input.bytesAfterFrames == 1 ? " byte is" : " bytes are") + " not a whole frame and " +
           (input.bytesAfterFrames == 1 ? "was" : "were") + " left out";
}

std::string RawVideoInfoText(const std::string& path, const Options& o)
{
    const RawVideoInput input = OpenRawVideo(path, o);
    const Module1::RawVideoSource& source = *input.source;
    MediaFacts facts;
    facts.container = source.FormatName();
    facts.pixelFormat = source.Format().name;
    facts.width = facts.shownWidth = source.Width();
    facts.height = facts.shownHeight = source.Height();
    facts.sarNum = input.sarNum;
    facts.sarDen = input.sarDen;
    Options square = o;
    // With storedPixels off, DisplaySize gives the shown size from the aspect ratio, so the report
    // lists both stored and shown sizes.
    square.storedPixels = false;
    DisplaySize(square, AVRational{input.sarNum, input.sarDen}, facts.shownWidth,
                facts.shownHeight);
    facts.rateNum = input.rateNum;
    facts.rateDen = input.rateDen;
    facts.frames = input.frames;
    facts.framesExact = true;
    std::string text = MediaInfoText(path, facts, o);
    if (!input.geometryLine.empty()) {
        text += "geometry: " + input.geometryLine + "\n";
    }
    if (const std::string note = ShortFrameNote(input); !note.empty()) {
        text += "note: " + note + "\n";
    }
    return text;
}

} // namespace Convert
