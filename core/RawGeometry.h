// SPDX-License-Identifier: MIT
// The one place that guesses a raw video file's geometry (size, sample format, rate) from its
// name and then its folder's name, kept only where the file's length is a whole number of
// frames. The viewer and qnm-convert both ask it, so they open the same file the same way.
#pragma once

#include "render/SampleFormat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace RawGeometry {

struct Rate
{
    std::int64_t num = 25; // FFmpeg's rate for raw video that names none
    std::int64_t den = 1;
    bool operator==(const Rate&) const = default;
};

struct Geometry
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    const RawVideo::SampleFormat* format = nullptr;
    Rate rate;
    std::int64_t frames = 0; // whole frames in the file's length
};

struct Guess
{
    // The best candidate: the only one when settled; otherwise the one to offer first, or
    // nothing when no size could be found at all.
    std::optional<Geometry> best;
    // Whether the name settles it: exactly one candidate it names fits the length.
    bool settled = false;
    // Every candidate that fits the length, best first.
    std::vector<Geometry> fitting;
    // Why, in one line: "the name says 1920x1080; the length is 99.5 frames of yuv420p".
    std::string reason;
};

// What the file at `path` (its name and its folder's name; nothing is read) of `length` bytes
// holds.
Guess FromName(std::string_view path, std::int64_t length);

// What the user says of the file, in place of what its name says; what is not given still comes
// from the name.
struct Given
{
    std::optional<std::pair<std::int32_t, std::int32_t>> size;
    const RawVideo::SampleFormat* format = nullptr;
    std::optional<Rate> rate;
};

// As above, with `given` before the name. A size and a format given together settle it even
// when the length is not a whole number of frames: `frames` then counts the whole ones, and the
// bytes after them are no frame.
Guess FromName(std::string_view path, std::int64_t length, const Given& given);

// "1920x1080 yuv420p10le, 50 fps": a geometry as the reason line and --info write it.
std::string Describe(const Geometry& geometry);

} // namespace RawGeometry
