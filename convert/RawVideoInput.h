// SPDX-License-Identifier: MIT
// Y4M and raw video files opened as the viewer opens them (core/): the geometry of a raw file
// from its name (core/RawGeometry), or from --input-size, --input-format and --input-rate.
#pragma once

#include "convert/Options.h"
#include "core/RawVideoSource.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Convert {

// Whether `path` is a regular file the viewer's own sources read: a Y4M file by its first bytes
// (but FFmpeg's 4:4:4 with alpha), or a raw video file by its extension (a QNM file never is).
// What comes through a pipe is left to FFmpeg, as its length, which a raw file's geometry is
// weighed against, is not known.
bool IsRawVideo(const std::string& path);
bool IsY4m(const std::string& path);

struct RawVideoInput
{
    std::unique_ptr<Module1::RawVideoSource> source;
    std::int64_t frames = 0; // whole frames in the file (a raw file's may pass what it shows)
    double rate = 25;        // what --start and --duration count in
    int rateNum = 25, rateDen = 1;
    int sarNum = 1, sarDen = 1;
    std::string geometryLine; // how a raw file's geometry was decided; empty for Y4M
    std::int64_t bytesAfterFrames = 0;
};

// Opens `path`. Throws Failure (a damaged Y4M header, a raw file shorter than one frame) or
// UsageError (a raw file whose name does not settle its geometry: the reason, and how to give
// it).
RawVideoInput OpenRawVideo(const std::string& path, const Options& o);

// "the last 100 bytes are not a whole frame and were left out"; empty when there are none.
std::string ShortFrameNote(const RawVideoInput& input);

// What --info prints of a Y4M or raw video file.
std::string RawVideoInfoText(const std::string& path, const Options& o);

} // namespace Convert
