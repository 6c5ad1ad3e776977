// SPDX-License-Identifier: MIT
#include "core/RawGeometry.h"

#include "core/RawNameClues.h"

#include <array>
#include <cstdio>

namespace RawGeometry {
namespace {

// Tried, without being settled, when the name gives no size at all.
constexpr std::array<std::pair<std::int32_t, std::int32_t>, 8> kCommonSizes{{
    {1920, 1080},
    {1280, 720},
    {3840, 2160},
    {352, 288},
    {176, 144},
    {720, 576},
    {720, 480},
    {640, 480},
}};

// Views into the caller's string, valid only while it lives.
struct Path
{
    std::string_view folder; // the folder's own name
    std::string_view stem;
    std::string_view extension;
};

// "/v/1080p/clip.yuv" splits into folder "1080p", stem "clip" and extension "yuv"; a name without
// a slash has no folder.
Path Split(std::string_view path)
{
    Path parts;
    const auto slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (slash != std::string_view::npos) {
        const std::string_view folder = path.substr(0, slash);
        const auto up = folder.rfind('/');
        parts.folder = up == std::string_view::npos ? folder : folder.substr(up + 1);
    }
    const auto dot = name.rfind('.');
    // A leading dot, as in ".clip", is part of the stem, not an extension.
    parts.stem = dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
    // The stem equals the whole name exactly when no extension was split off.
    parts.extension = parts.stem.size() == name.size() ? "" : name.substr(dot + 1);
    return parts;
}

// An 8-bit planar format at a bit depth the name gives elsewhere: yuv420p and 10bit make
// yuv420p10le, gray and 16bit gray16le.
const RawVideo::SampleFormat* AtDepth(const RawVideo::SampleFormat* format,
                                      std::optional<int> depth)
{
    // Only an 8-bit planar format moves to a named depth that differs from its own; anything else
    // comes back as it was.
    if (!depth || *depth == format->bitDepth || format->bitDepth != 8 ||
        format->layout != RawVideo::Layout::Planar) {
        return format;
    }
    const auto* deeper =
        RawVideo::FindFormat(std::string(format->name) + std::to_string(*depth) + "le");
    return deeper != nullptr ? deeper : format;
}

// What the name, its folder and the user say about a frame; formatNamed is false only when the
// yuv420p default filled the format list.
struct Clues
{
    std::vector<std::pair<std::int32_t, std::int32_t>> sizes;
    std::vector<const RawVideo::SampleFormat*> formats;
    bool formatNamed = false;
    bool sizeGiven = false; // by the user, not the name
    bool formatGiven = false;
    Rate rate;
};

// The file's own name first; its folder's name fills what the file name leaves open.
Clues Gather(const Path& path)
{
    const NameClues file = CluesOf(path.stem);
    const NameClues folder = CluesOf(path.folder);
    Clues clues;
    // The file's sizes replace the folder's wholly rather than merging with them; the same goes
    // for formats, depth and rate.
    clues.sizes = !file.sizes.empty() ? file.sizes : folder.sizes;
    const auto depth = file.bitDepth ? file.bitDepth : folder.bitDepth;
    auto formats = !file.formats.empty() ? file.formats : folder.formats;
    if (formats.empty()) {
        if (const auto* byExtension = FormatOfExtension(path.extension)) {
            formats.push_back(byExtension);
        }
    }
    // Taken before the default is added, so the assumed yuv420p never counts as named.
    clues.formatNamed = !formats.empty();
    if (formats.empty()) {
        formats.push_back(RawVideo::FindFormat("yuv420p")); // what FFmpeg assumes of raw video
    }
    for (const auto* format : formats) {
        clues.formats.push_back(AtDepth(format, depth));
    }
    if (const auto rate = file.rate ? file.rate : folder.rate) {
        clues.rate = {rate->first, rate->second};
    }
    return clues;
}

std::optional<Geometry> Fit(std::pair<std::int32_t, std::int32_t> size,
                            const RawVideo::SampleFormat* format, const Rate& rate,
                            std::int64_t length)
{
    const auto bytes = format->FrameBytes(size.first, size.second);
    // A fit needs at least one frame and no leftover bytes: with 100-byte frames, 300 bytes fit as
    // 3 frames, 301 do not.
    if (!bytes || length < *bytes || length % *bytes != 0) {
        return std::nullopt;
    }
    return Geometry{size.first, size.second, format, rate, length / *bytes};
}

std::vector<Geometry> Fitting(const std::vector<std::pair<std::int32_t, std::int32_t>>& sizes,
                              const std::vector<const RawVideo::SampleFormat*>& formats,
                              const Rate& rate, std::int64_t length)
{
    std::vector<Geometry> fitting;
    // Sizes in the outer loop: every format is tried at the first size before the next, and the
    // first fit later becomes the best guess.
    for (const auto& size : sizes) {
        for (const auto* format : formats) {
            if (auto geometry = Fit(size, format, rate, length)) {
                fitting.push_back(*geometry);
            }
        }
    }
    return fitting;
}

std::string FramesCount(std::int64_t frames)
{
    return std::to_string(frames) + (frames == 1 ? " frame" : " frames");
}

std::string SizeText(std::pair<std::int32_t, std::int32_t> size)
{
    return std::to_string(size.first) + "x" + std::to_string(size.second);
}

std::string FramesText(std::int64_t length, std::int64_t frameBytes)
{
    // An exact count prints as a whole number; otherwise 2 decimals, then 6, with trailing zeros
    // stripped: 250 bytes of 100-byte frames give "2.5".
    if (length % frameBytes == 0) {
        return std::to_string(length / frameBytes);
    }
    const double frames = static_cast<double>(length) / static_cast<double>(frameBytes);
    for (const int decimals : {2, 6}) {
        std::array<char, 64> text{};
        std::snprintf(text.data(), text.size(), "%.*f", decimals, frames);
        std::string shown(text.data());
        // The %f output always holds a dot, so stripping zeros stops there at the latest.
        while (shown.back() == '0') {
            shown.pop_back();
        }
        // A bare dot means the fraction vanished at this precision; the 6-decimal pass, then
        // "about N", follows.
        if (shown.back() != '.') {
            return shown;
        }
    }
    std::string about = "about ";
    about += std::to_string(length / frameBytes);
    return about;
}

std::string Listed(const std::vector<std::string>& items)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Joins as "a", "a and b", "a, b and c".
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    }
    return text;
}

// The first few that fit; a reason line stays short enough to read in a dialog.
std::string FitsText(const std::vector<Geometry>& fitting)
{
    constexpr std::size_t kShown = 3;
    std::vector<std::string> items;
    for (const Geometry& g : fitting) {
        // With five fits the text shows three and "2 more".
        if (items.size() == kShown) {
            items.push_back(std::to_string(fitting.size() - kShown) + " more");
            break;
        }
        items.push_back(SizeText({g.width, g.height}) + " " + std::string(g.format->name) + " (" +
                        FramesCount(g.frames) + ")");
    }
    return Listed(items);
}

std::string NameSays(const Clues& clues)
{
    std::vector<std::string> sizes;
    for (const auto& size : clues.sizes) {
        sizes.push_back(SizeText(size));
    }
    std::vector<std::string> formats;
    if (clues.formatNamed) {
        for (const auto* format : clues.formats) {
            formats.emplace_back(format->name);
        }
    }
    // Sizes land under "the name says" or "given" by their source; formats follow formatGiven the
    // same way, so a given size and a named format make "the name says yuv422p; given 640x480".
    std::string named = clues.sizeGiven ? "" : Listed(sizes);
    std::string given = clues.sizeGiven ? Listed(sizes) : "";
    std::string& formatsGoTo = clues.formatGiven ? given : named;
    if (!formats.empty()) {
        formatsGoTo += formatsGoTo.empty() ? "" : " ";
        formatsGoTo += Listed(formats);
    }
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) of "literal" + std::string here.
    std::string text;
    if (!named.empty()) {
        text += "the name says ";
        text += named;
    }
    if (!given.empty()) {
        text += text.empty() ? "" : "; ";
        text += "given ";
        text += given;
    }
    return text;
}

// Nothing named fits: how many frames the name's first reading makes, and what else would fit.
Guess NothingNamedFits(const Clues& clues, std::int64_t length)
{
    Guess guess;
    // The first size and first format are the name's first reading; its frame count is quoted even
    // when fractional.
    const auto* format = clues.formats.front();
    const auto size = clues.sizes.front();
    guess.reason = NameSays(clues) + "; the length is " +
                   FramesText(length, *format->FrameBytes(size.first, size.second)) +
                   " frames of " + std::string(format->name);
    // Only when no format was named are all known formats tried at the named sizes; a named format
    // is never second-guessed.
    if (!clues.formatNamed) {
        std::vector<const RawVideo::SampleFormat*> all;
        for (const auto& known : RawVideo::KnownFormats()) {
            all.push_back(&known);
        }
        guess.fitting = Fitting(clues.sizes, all, clues.rate, length);
        if (!guess.fitting.empty()) {
            guess.reason += "; it fits ";
            guess.reason += FitsText(guess.fitting);
        }
    }
    // With no fit the best guess is the first reading with its frames truncated; settled stays
    // false either way.
    guess.best = guess.fitting.empty()
                     ? Geometry{size.first, size.second, format, clues.rate,
                                length / *format->FrameBytes(size.first, size.second)}
                     : guess.fitting.front();
    return guess;
}

Guess NoSizeNamed(const Clues& clues, std::int64_t length)
{
    Guess guess;
    // The common sizes are tried in table order, so 1920x1080 leads; best is left empty when
    // nothing fits.
    guess.fitting =
        Fitting({kCommonSizes.begin(), kCommonSizes.end()}, clues.formats, clues.rate, length);
    guess.reason = "the name gives no frame size";
    if (!guess.fitting.empty()) {
        guess.reason += "; the length fits " + FitsText(guess.fitting);
        guess.best = guess.fitting.front();
    }
    return guess;
}

// The user's word replaces the name's.
void Apply(const Given& given, Clues& clues)
{
    // Given values replace the name's lists outright instead of joining them.
    if (given.size) {
        clues.sizes = {*given.size};
        clues.sizeGiven = true;
    }
    if (given.format != nullptr) {
        clues.formats = {given.format};
        // formatNamed is set too so NameSays lists the given format.
        clues.formatNamed = clues.formatGiven = true;
    }
    if (given.rate) {
        clues.rate = *given.rate;
    }
}

// Size and format both given: the whole frames the length holds, however many bytes follow.
Guess Told(const Clues& clues, std::int64_t length)
{
    const auto size = clues.sizes.front();
    const auto* format = clues.formats.front();
    const std::int64_t frameBytes = format->FrameBytes(size.first, size.second).value_or(0);
    // A size FrameBytes cannot give a value for yields an unsettled guess with no best.
    if (frameBytes <= 0) {
        return {std::nullopt, false, {}, NameSays(clues) + "; no such frame size"};
    }
    // Frames are truncated and any trailing bytes ignored: 1000 bytes of 300-byte frames give 3,
    // reported as "3.33" frames.
    const Geometry geometry{size.first, size.second, format, clues.rate, length / frameBytes};
    // Settled even when the length is not a multiple, since the user stated both size and format.
    return {geometry,
            true,
            {geometry},
            NameSays(clues) + "; the length is " + FramesText(length, frameBytes) + " frames"};
}

} // namespace

Guess FromName(std::string_view path, std::int64_t length)
{
    return FromName(path, length, Given{});
}

Guess FromName(std::string_view path, std::int64_t length, const Given& given)
{
    // An empty or negative length is refused before any name is read.
    if (length <= 0) {
        return {std::nullopt, false, {}, "the file is empty"};
    }
    Clues clues = Gather(Split(path));
    Apply(given, clues);
    // Size and format both from the user skip fitting against the length altogether.
    if (clues.sizeGiven && clues.formatGiven) {
        return Told(clues, length);
    }
    if (clues.sizes.empty()) {
        return NoSizeNamed(clues, length);
    }
    Guess guess;
    guess.fitting = Fitting(clues.sizes, clues.formats, clues.rate, length);
    if (guess.fitting.empty()) {
        return NothingNamedFits(clues, length);
    }
    guess.best = guess.fitting.front();
    // Settled only when exactly one size and format pair fits; more than one leaves the choice to
    // the caller.
    guess.settled = guess.fitting.size() == 1;
    // A settled reading names the format only when the name did not, since the default yuv420p was
    // then assumed.
    guess.reason =
        NameSays(clues) + "; the length " +
        (guess.settled
             ? "is " + FramesCount(guess.best->frames) +
                   (clues.formatNamed ? "" : " of " + std::string(guess.best->format->name))
             : "fits " + FitsText(guess.fitting));
    return guess;
}

std::string Describe(const Geometry& geometry)
{
    std::string rate = std::to_string(geometry.rate.num);
    // A whole-number rate prints as an integer; otherwise %.3g, so 25/2 shows as "12.5".
    if (geometry.rate.den != 1) {
        std::array<char, 32> text{};
        std::snprintf(text.data(), text.size(), "%.3g",
                      static_cast<double>(geometry.rate.num) /
                          static_cast<double>(geometry.rate.den));
        rate = text.data();
    }
    return SizeText({geometry.width, geometry.height}) + " " + std::string(geometry.format->name) +
           ", " + rate + " fps";
}

} // namespace RawGeometry
