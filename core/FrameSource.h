// SPDX-License-Identifier: MIT
// One file format the viewer can show: a file opened and checked once, then read one frame at a
// time into three 8-bit planes (red, green, blue), each width x height bytes in rows. A, B and the
// thumbnailer all read through it; every format is one class and one entry of OpenSource.
#pragma once

#include "core/AnimationFile.h"
#include "core/RawSettling.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace Module1 {

using PlaneSpans = std::array<std::span<std::uint8_t>, 3>;

class FrameSource
{
public:
    virtual ~FrameSource() = default;

    // What the info box calls the format ("QNM").
    virtual std::string FormatName() const = 0;
    virtual std::int32_t Width() const = 0;
    virtual std::int32_t Height() const = 0;
    // As the file announces them.
    virtual std::int32_t FrameCount() const = 0;
    // The frames the file holds in full now: fewer than FrameCount when it is cut short.
    virtual std::int32_t CompleteFrames() const = 0;
    // Whether any byte of frame k lies in the file now. A frame wholly past the end is black and
    // needs no planes of its own.
    virtual bool HasBytes(std::int32_t k) const = 0;
    // Fills the planes (each Width() x Height() bytes) with frame k, black past the end of the
    // file. False when a read failed outright; a plane whose read failed is left as it was.
    virtual bool ReadFrame(std::int32_t k, const PlaneSpans& planes) const = 0;
    // The file's version now, so that planes read from it can be known to be still current.
    virtual AnimationFile::Version CurrentVersion() const = 0;

    // The file's own samples at pixel (x, y) of frame k, where they are not the R G B shown (Y Cb
    // Cr at the file's bit depth); nothing when they are, or when the frame is not in the file.
    struct Samples
    {
        std::array<const char*, 3> names; // "Y", "Cb", "Cr"
        std::array<std::uint16_t, 3> values;
        int bitDepth;
    };
    virtual std::optional<Samples> SamplesAt(std::int32_t k, std::int32_t x, std::int32_t y) const
    {
        (void)k, (void)x, (void)y;
        return std::nullopt;
    }
};

// A file opened in the format it is in, or why it cannot be shown ("not a Quenmoor animation",
// "damaged Quenmoor animation: ...").
struct OpenedSource
{
    std::unique_ptr<FrameSource> source;
    std::optional<std::string> rejection;
};

// Opens `path` in the first format that recognises it and checks what the file says of itself.
// Throws Failure when the file cannot be opened or its first bytes read.
OpenedSource OpenSource(const std::string& path);
// The same, a raw file's geometry settled as `raw` says. A raw file the user declined to describe
// is refused with an empty text: nothing to tell, as for a cancelled file dialog.
OpenedSource OpenSource(const std::string& path, const RawSettling& raw);

} // namespace Module1
