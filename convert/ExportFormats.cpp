// SPDX-License-Identifier: MIT
#include "convert/ExportFormats.h"

#include "convert/FrameMemory.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace Convert {
namespace {

// Both branches set the option as text through av_dict_set; the encoder reads it when the
// dictionary is passed to it. The frames argument is not read here.
void Ffv1Options(AVCodecContext* c, AVDictionary** options, std::int64_t)
{
    // FFV1 of FFmpeg 5.1 loses pixels of frames 2 or fewer pixels wide or high when they are cut
    // into slices (and refuses a width of 1); such frames are one slice of version 1, which keeps
    // them. Larger frames get slices, so they encode on every core, with checksums.
    if (c->width <= 2 || c->height <= 2) {
        av_dict_set(options, "level", "1", 0);
        return;
    }
    av_dict_set(options, "level", "3", 0);
    av_dict_set(options, "slicecrc", "1", 0);
}

void H264Options(AVCodecContext* c, AVDictionary** options, std::int64_t frames)
{
    // CRF 18 sets a constant quality target instead of a bitrate.
    av_dict_set(options, "crf", "18", 0);
    // x264's own choices unless what it would hold for big frames passes the memory budget.
    const X264Settings bounded = X264SettingsFor(c->width, c->height, c->pix_fmt, frames);
    // Thread count and lookahead are only overridden when the bounded settings differ from the
    // defaults. Otherwise the context and dictionary keep whatever x264 picks on its own.
    if (bounded != X264Defaults()) {
        c->thread_count = bounded.threads;
        av_dict_set_int(options, "rc-lookahead", bounded.lookahead, 0);
    }
    // These fields tag the stream as limited-range BT.709, so players know how to turn its YUV
    // back into RGB.
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
}

// Rows are listed in the order --help and OutputExtensions show them. Each extension is distinct,
// so ExportFormatOf's first match is the only one. Only the mkv row has a nonzero clock, so only
// it can refuse a rate.
constexpr std::array kFormats{
    ExportFormat{"png", nullptr, "png", AV_CODEC_ID_PNG, AV_PIX_FMT_RGB24, nullptr, Fidelity::Exact,
                 false, "PNG images",
                 "one file per frame, named by a frame number pattern such as out%04d.png and "
                 "numbered from 0 as the viewer numbers frames (--start-number to change); one "
                 "frame may go to a plain name",
                 0},
    ExportFormat{"mkv", "matroska", "ffv1", AV_CODEC_ID_FFV1, AV_PIX_FMT_0RGB32, Ffv1Options,
                 Fidelity::Exact, false, "FFV1 video",
                 "a QNM file made from it again is identical, byte for byte; at most 1000 fps, "
                 "as Matroska times frames in whole milliseconds",
                 1000},
    ExportFormat{"mp4", "mp4", "libx264", AV_CODEC_ID_H264, AV_PIX_FMT_YUV420P, H264Options,
                 Fidelity::Lossy, false, "H.264 video",
                 "CRF 18, 4:2:0, which every player plays; an odd width or height gets one more "
                 "pixel, a copy of the last column or row (--yuv444 keeps the size and every "
                 "pixel's colour, for fewer players)",
                 0},
    ExportFormat{"gif", "gif", "gif", AV_CODEC_ID_GIF, AV_PIX_FMT_PAL8, nullptr,
                 Fidelity::UpTo256Colours, true, "animated GIF",
                 "frame delays are whole hundredths of a second, at least 2, so a rate over 50 "
                 "fps plays at 50",
                 0},
};

std::string ExtensionOf(const std::string& path)
{
    // The search also stops at the last '/', so a dot in a directory name does not count.
    // "a.b/out" gives an empty extension, "out.PNG" gives "png", and "out." gives "".
    const auto dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.') {
        return {};
    }
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

const char* FidelityText(Fidelity fidelity)
{
    switch (fidelity) {
    case Fidelity::Exact:
        return "lossless";
    case Fidelity::UpTo256Colours:
        return "lossless up to 256 colours per frame";
    case Fidelity::Lossy:
        return "lossy";
    }
    // This line is reached only for a value outside the three enumerators.
    return "";
}

// `text` as lines of at most `width` columns, each after `indent` spaces but the first, which
// follows what is already in `out`.
void AppendWrapped(std::string& out, const std::string& text, std::size_t indent, std::size_t width)
{
    // Column counting starts at `indent` because the caller has already padded the current line to
    // that column.
    std::size_t column = indent;
    for (std::size_t at = 0; at < text.size();) {
        // Two spaces in a row give a zero-length word, which still adds a separating space.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::size_t length = end - at;
        // A word that is first on its line is never wrapped, so a word longer than the space left
        // overflows. With width 20, indent 8 and column 15, a 5-letter word needs 15+1+5 = 21
        // columns, so it moves to a new line.
        if (column > indent && column + 1 + length > width) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (column > indent) {
            out += ' ';
            ++column;
        }
        out.append(text, at, length);
        column += length;
        // After the last word, `at` passes text.size(), which ends the loop.
        at = end + 1;
    }
    out += '\n';
}

} // namespace

std::span<const ExportFormat> ExportFormats()
{
    return kFormats;
}

// The returned pointer points into the static table and stays valid for the life of the program.
const ExportFormat* ExportFormatOf(const std::string& path)
{
    const std::string extension = ExtensionOf(path);
    for (const ExportFormat& format : kFormats) {
        if (extension == format.extension) {
            return &format;
        }
    }
    return nullptr;
}

EncodedFrame EncodedFrameOf(const ExportFormat& row, int width, int height, bool fullChroma)
{
    // Rows that are not 4:2:0 ignore `fullChroma` and keep the frame's size.
    if (!HasChromaChoice(row)) {
        return {width, height, row.pixelFormat};
    }
    if (fullChroma) {
        return {width, height, AV_PIX_FMT_YUV444P};
    }
    // Adding `width % 2` rounds an odd side up by one: 641x480 becomes 642x480.
    return {width + width % 2, height + height % 2, row.pixelFormat};
}

std::optional<std::string> RateRefusal(const ExportFormat& row, AVRational fps,
                                       const std::string& output)
{
    // At most one frame a tick: ticks then round to distinct times however frames fall.
    if (row.clock == 0 || av_cmp_q(fps, AVRational{row.clock, 1}) <= 0) {
        return std::nullopt;
    }
    const std::string clock = std::to_string(row.clock);
    return output + ": ." + row.extension + " files time frames in whole 1/" + clock +
           " seconds, so at --fps " + std::to_string(fps.num) +
           (fps.den == 1 ? "" : "/" + std::to_string(fps.den)) +
           " frames would share a time: at most " + clock + " fps";
}

bool HasChromaChoice(const ExportFormat& row)
{
    // Only the mp4 row uses this pixel format.
    return row.pixelFormat == AV_PIX_FMT_YUV420P;
}

bool HasQnmExtension(const std::string& path)
{
    return ExtensionOf(path) == "qnm";
}

std::string OutputExtensions()
{
    std::string text = ".qnm";
    for (std::size_t i = 0; i < kFormats.size(); ++i) {
        // Every extension except the last is preceded by ", ". The last is preceded by " or ".
        text += (i + 1 == kFormats.size() ? " or ." : ", .") + std::string(kFormats[i].extension);
    }
    return text;
}

std::string ExportFormatsHelp(std::size_t width)
{
    std::string text;
    for (const ExportFormat& format : kFormats) {
        const std::string head = "  ." + std::string(format.extension);
        // "  .png" has 6 characters and gets 2 spaces, which puts the description at column 8, the
        // indent given to AppendWrapped. The min keeps at least one space after a longer head.
        text += head + std::string(8 - std::min<std::size_t>(head.size(), 7), ' ');
        std::string line = std::string(format.name) + ", " + FidelityText(format.fidelity);
        if (format.details != nullptr) {
            line += std::string(": ") + format.details;
        }
        AppendWrapped(text, line, 8, width);
    }
    return text;
}

} // namespace Convert
