// SPDX-License-Identifier: MIT
// The formats a QNM animation is exported to, one row each. Everything that differs between two
// formats is in its row, so the dispatch, the messages, --help and the tests read this one table:
// a new format is a new row (and its paragraph in the manual page and README).
#pragma once

#include "convert/Av.h"

#include <optional>
#include <span>
#include <string>

namespace Convert {

// What an export keeps of the frames.
enum class Fidelity {
    Exact,          // every pixel, for every frame size
    UpTo256Colours, // every pixel of a frame with at most 256 colours
    Lossy,
};

struct ExportFormat
{
    const char* extension; // lower case, without the dot
    // FFmpeg's muxer; nullptr for one file per frame, named by a frame number pattern.
    const char* muxer;
    const char* encoder; // FFmpeg's encoder, by name
    AVCodecID codec;     // any encoder of this codec when the named one is missing
    // The pixel format the encoder is given (see EncodedFrameOf for 4:2:0).
    AVPixelFormat pixelFormat;
    // Sets the encoder's options for a clip of `frames` frames; the context already holds the
    // frame size. Null for FFmpeg's defaults.
    void (*configure)(AVCodecContext* encoder, AVDictionary** options, std::int64_t frames);
    Fidelity fidelity;
    // Frame times are whole hundredths of a second (GIF's delays) instead of frames at --fps.
    bool centiseconds;
    // For --help: what it is ("FFV1 video"), and what else a user should know, if anything.
    const char* name;
    const char* details;
    // Times the muxer can tell apart in a second, whatever the encoder's time base (Matroska:
    // milliseconds); 0 when it keeps the encoder's. A faster rate would give frames one time.
    int clock;
};

// Every format, in the order --help lists them.
std::span<const ExportFormat> ExportFormats();

// The format an output name asks for by its extension (in any case); nullptr for a name we do
// not export to.
const ExportFormat* ExportFormatOf(const std::string& path);

// The frames an encoder of `row` is given for frames of width x height. 4:2:0 needs an even
// width and height, so an odd side is one pixel longer, its last column or row repeated; with
// `fullChroma` a 4:2:0 row gives 4:4:4 at the frame's own size instead (fewer players play it).
struct EncodedFrame
{
    int width = 0;
    int height = 0;
    AVPixelFormat format = AV_PIX_FMT_NONE;
};
EncodedFrame EncodedFrameOf(const ExportFormat& row, int width, int height, bool fullChroma);

// Why frames at `fps` cannot be written to `row`'s files (named `output` in the message), or
// nothing when they can.
std::optional<std::string> RateRefusal(const ExportFormat& row, AVRational fps,
                                       const std::string& output);

// Whether the row's frames are 4:2:0, which --yuv444 changes.
bool HasChromaChoice(const ExportFormat& row);

// Whether an output name asks for a QNM file (a conversion the other way).
bool HasQnmExtension(const std::string& path);

// Every extension qnm-convert writes, for messages: ".qnm, .png, .mkv, .mp4 or .gif".
std::string OutputExtensions();

// The formats as --help lists them, one paragraph per row wrapped to `width` columns.
std::string ExportFormatsHelp(std::size_t width);

} // namespace Convert
