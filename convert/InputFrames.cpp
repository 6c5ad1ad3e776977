// SPDX-License-Identifier: MIT
#include "convert/InputFrames.h"

#include "convert/MediaFrames.h"
#include "convert/RawVideoFrames.h"
#include "convert/RawVideoInput.h"
#include "core/RawFrameSource.h"

#include <algorithm>
#include <filesystem>

namespace Convert {

const std::string& InputFrames::FirstResized() const
{
    // A static empty string, so the returned reference stays valid; this base version reports no
    // resized images.
    static const std::string none;
    return none;
}

std::unique_ptr<InputFrames> OpenFrames(const std::string& path, const Options& o,
                                        InputFrames::Damage damage)
{
    // Anything that is not raw video, Y4M included only if IsRawVideo says no, goes to FFmpeg
    // through MediaFrames.
    if (!IsRawVideo(path)) {
        return std::make_unique<MediaFrames>(path, o, damage);
    }
    return std::make_unique<RawVideoFrames>(path, o, damage);
}

namespace {

// A raw video file, or the name of one that is not there (opening it then says so).
bool TakesGeometry(const std::string& path)
{
    std::error_code error;
    // The error_code overload does not throw: a path whose existence cannot be checked is treated
    // as missing and judged by its extension alone.
    if (!std::filesystem::exists(path, error)) {
        return Module1::HasRawExtension(path);
    }
    // A Y4M file is not counted even when IsRawVideo accepts it, so geometry options alone with a
    // Y4M input are refused.
    return IsRawVideo(path) && !IsY4m(path);
}

} // namespace

void CheckInputGeometryUse(const Options& o, std::initializer_list<std::string> inputs)
{
    // The options pass when at least one input takes geometry; with none given they always pass.
    if (o.InputGeometryGiven() && std::none_of(inputs.begin(), inputs.end(), TakesGeometry)) {
        throw UsageError("--input-size, --input-format and --input-rate are for raw video files "
                         "(.yuv, .rgb, .nv12...) on disk, whose frames say nothing of their "
                         "geometry");
    }
}

} // namespace Convert
