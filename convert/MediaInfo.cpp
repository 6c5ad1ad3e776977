// SPDX-License-Identifier: MIT
#include "convert/MediaInfo.h"

#include <cstdio>
#include <filesystem>

namespace Convert {
namespace {

std::string Size(int width, int height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

// A rate as people write it: "25", "29.97 (30000/1001)".
std::string RateText(int num, int den)
{
    // A whole rate prints bare, as "25"; any other denominator gets a decimal and the exact
    // fraction.
    if (den == 1) {
        return std::to_string(num);
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(num) / den);
    std::string decimal = text;
    // Three decimals are printed, then trailing zeros and a bare point are cut: 30000/1001 gives
    // "29.970", then "29.97"; 50/2 gives "25.000", then "25".
    decimal.erase(decimal.find_last_not_of('0') + 1);
    if (decimal.back() == '.') {
        decimal.pop_back();
    }
    return decimal + " (" + std::to_string(num) + "/" + std::to_string(den) + ")";
}

std::string ColourText(const Colour& c)
{
    char text[8];
    // Room for '#', six hex digits and the terminator.
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red, c.green, c.blue);
    return text;
}

std::string Name(const std::string& path)
{
    // Only the last path component is kept, so a sequence is named by its first and last file
    // names.
    return std::filesystem::path(path).filename().string();
}

} // namespace

std::string MediaInfoText(const std::string& path, const MediaFacts& f, const Options& o)
{
    std::string text = path + ": ";
    if (f.sequence) {
        // front() and back() need at least one file; Facts() sets `sequence` only when the list of
        // files is not empty.
        text += "image sequence of " + std::to_string(f.files.size()) + " files, " +
                Name(f.files.front()) + " to " + Name(f.files.back());
        if (f.missing > 0) {
            text +=
                " (" + std::to_string(f.missing) + " numbers missing: refused unless --skip-gaps)";
        }
        text += "; the first is " + f.codec + "\n";
    } else {
        text += f.container + (f.codec.empty() ? "" : ", video " + f.codec) + "\n";
    }
    if (f.width > 0 && f.height > 0) {
        text += "frame size: " + Size(f.width, f.height) + " pixels" +
                (f.pixelFormat.empty() ? "" : " (" + f.pixelFormat + ")") + "\n";
    } else {
        text += "frame size: not known: FFmpeg could not decode a frame" +
                (f.sizeUnknown.empty() ? std::string() : " (" + f.sizeUnknown + ")") + "\n";
    }
    // Equal numerator and denominator, such as the 1:1 default, means square pixels.
    const bool square = f.sarNum == f.sarDen;
    text += "pixel aspect: " + std::to_string(f.sarNum) + ":" + std::to_string(f.sarDen);
    if (square) {
        text += " (square)\n";
    } else {
        // The size a QNM file gets follows --stored-pixels: the stored size when set, the shown
        // size otherwise.
        text += " (shown as " + Size(f.shownWidth, f.shownHeight) +
                "; a QNM file made from it is " +
                (o.storedPixels ? Size(f.width, f.height) + ", as --stored-pixels asks"
                                : Size(f.shownWidth, f.shownHeight) + " unless --stored-pixels") +
                ")\n";
    }
    if (f.sequence) {
        text += "frame rate: " + std::to_string(f.rateNum) +
                " fps (images hold none; --start and --duration count at this rate)\n";
    } else if (f.rateNum > 0) {
        text += "frame rate: " + RateText(f.rateNum, f.rateDen) + " fps\n";
    } else {
        text += "frame rate: not given by the file\n";
    }
    if (f.frames > 0) {
        text += "frames: " + std::string(f.framesExact ? "" : "about ") + std::to_string(f.frames);
        if (f.rateNum > 0) {
            char seconds[32];
            // Duration is frames × rateDen / rateNum: 300 frames at 30000/1001 give 300 × 1001 /
            // 30000 = 10.010 s.
            std::snprintf(seconds, sizeof seconds, "%.3f",
                          static_cast<double>(f.frames) * f.rateDen / f.rateNum);
            text += std::string(" (") + seconds + " s)";
        }
        text += "\n";
    } else {
        text += "frames: not known before reading them\n";
    }
    // An empty pixel format means FFmpeg gave no name for it, so whether it has alpha cannot be
    // told.
    if (f.pixelFormat.empty()) {
        text += "transparency: not known\n";
    } else if (f.alpha) {
        text += "transparency: yes; transparent pixels show " + ColourText(o.background) +
                (o.backgroundGiven ? " (--background)" : " (black, the default; --background)") +
                "\n";
    } else {
        text += "transparency: none\n";
    }
    return text;
}

} // namespace Convert
