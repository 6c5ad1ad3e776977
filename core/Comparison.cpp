// SPDX-License-Identifier: MIT
#include "core/Comparison.h"

#include "core/OneChannel.h"
#include "core/PsnrText.h"
#include "render/Dib_Related.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace Comparison {
namespace {

using Module1::Plane;
using Module1::ViewerState;

// Takes the largest column and row indices, so MaxX 1919 and MaxY 1079 print as "1920 x 1080".
std::string Size(std::int32_t maxX, std::int32_t maxY)
{
    return std::to_string(maxX + 1) + " x " + std::to_string(maxY + 1);
}

} // namespace

// Returns 0 with B replaced by the loaded animation, or -1 with B untouched, since Adopt runs only
// after Prepare succeeds. The room lambda gives Prepare the memory already held: both animations'
// planes plus the scratch bytes, and the picture's size. Its last value is 1 only when A is loaded
// (LoadState 0) and the source's width and height equal A's.
std::int16_t LoadB(const ViewerState& a, ViewerState& b, Toolkit::MainWindow& window,
                   const std::string& path, std::uint64_t scratchBytes)
{
    const auto room = [&](const Module1::FrameSource& source) {
        const bool sameSize =
            a.LoadState == 0 && source.Width() == a.MaxX + 1 && source.Height() == a.MaxY + 1;
        const Toolkit::PictureBox& picture = window.Picture();
        return Module1::LoadRoom{Module1::PlaneBytes(a) + Module1::PlaneBytes(b) + scratchBytes,
                                 picture.ScaleWidth(), picture.ScaleHeight(), sameSize ? 1 : 0};
    };
    Module1::LoadedAnimation loaded;
    if (const auto rejection = Module1::Prepare(path, room, loaded, window.RawSettlingFor(path))) {
        // A rejection with empty text still returns -1, just without a message box.
        if (!rejection->empty()) {
            window.MsgBox(*rejection);
        }
        return -1;
    }
    Module1::Adopt(b, std::move(loaded));
    b.LoadState = 0;
    return 0;
}

void CloseB(ViewerState& b)
{
    // Every member of B goes back to its default value.
    b = ViewerState();
}

// Returns true only when frame k of B was read. An index outside B's frames fills B's planes with
// zeros instead, first reallocating them at B's pixel count if they are smaller, and sets
// PlanesFrame to -1.
bool ReadB(ViewerState& b, std::int32_t k)
{
    if (b.LoadState != 0) {
        return false;
    }
    if (k < 0 || k >= b.FrameCount) {
        // A comparison computes with B's planes, so they exist even for a black frame.
        if (b.RedPlane.size() < Pixels(b)) {
            b.RedPlane = Plane(Pixels(b));
            b.GreenPlane = Plane(Pixels(b));
            b.BluePlane = Plane(Pixels(b));
        }
        for (Plane* plane : {&b.RedPlane, &b.GreenPlane, &b.BluePlane}) {
            std::fill(plane->begin(), plane->end(), std::uint8_t{0});
        }
        Module1::PlanesWritten(b);
        b.PlanesFrame = -1;
        return false;
    }
    Module1::ReadFrame(b, k, Module1::BlackFrames::InPlanes);
    return true;
}

FrameDifference::Planes PlanesOf(const ViewerState& state)
{
    return {state.RedPlane.data(), state.GreenPlane.data(), state.BluePlane.data()};
}

std::size_t Pixels(const ViewerState& state)
{
    // The product is computed in size_t, so 1920 x 1080 gives 2073600 with no int32 overflow.
    return static_cast<std::size_t>(state.MaxX + 1) * static_cast<std::size_t>(state.MaxY + 1);
}

bool SameSize(const ViewerState& a, const ViewerState& b)
{
    return a.MaxX == b.MaxX && a.MaxY == b.MaxY;
}

// Reallocates only when the pixel count changes, so frames of one size reuse the planes. Release
// runs before the new allocation, so the old and new planes are not held together. Reused planes
// keep what the last compose wrote, so every caller writes every pixel.
FrameDifference::MutablePlanes Scratch::For(std::size_t pixels)
{
    if (red_.size() != pixels) {
        Release();
        red_ = Plane(pixels);
        green_ = Plane(pixels);
        blue_ = Plane(pixels);
    }
    return {red_.data(), green_.data(), blue_.data()};
}

void Scratch::Release()
{
    red_ = Plane();
    green_ = Plane();
    blue_ = Plane();
}

// In each plane, each row takes its first `left` bytes from A and the rest from B. The split is
// clamped to 0..width, so 0 shows only B, and any split at or past width shows only A. Example:
// width 4 and split 1 copy one byte from A and three from B per row.
void Wipe(const FrameDifference::Planes& a, const FrameDifference::Planes& b,
          const FrameDifference::MutablePlanes& out, std::int32_t width, std::int32_t height,
          std::int32_t split)
{
    const auto w = static_cast<std::size_t>(width);
    const auto left = static_cast<std::size_t>(std::clamp(split, 0, width));
    for (int c = 0; c < 3; ++c) {
        for (std::size_t row = 0; row < static_cast<std::size_t>(height); ++row) {
            const std::size_t at = row * w;
            std::memcpy(out[c] + at, a[c] + at, left);
            std::memcpy(out[c] + at + left, b[c] + at + left, w - left);
        }
    }
}

std::string NoFrameText(std::int32_t k)
{
    return "no frame " + std::to_string(k) + " in B";
}

// k is A's frame and B's is k plus offset: k 10 with offset -2 gives "A 10 ↔ B 8".
std::string PairText(std::int32_t k, std::int32_t offset)
{
    return "A " + std::to_string(k) + " \u2194 B " + std::to_string(k + offset);
}

std::string LengthsText(const ViewerState& a, const ViewerState& b)
{
    return "lengths differ: A " + std::to_string(a.FrameCount) + " frames, B " +
           std::to_string(b.FrameCount);
}

std::vector<std::string> StatsLines(const FrameDifference::Stats& stats)
{
    // Identical frames get one line. Otherwise there are two: the PSNR and the count, with "pixel"
    // singular only for exactly one.
    if (stats.Identical()) {
        return {"identical"};
    }
    return {FrameDifference::PsnrText(stats),
            std::to_string(stats.differingPixels) +
                (stats.differingPixels == 1 ? " pixel differs" : " pixels differ")};
}

std::string GainText(int gainLog2)
{
    // gainLog2 is a power of two in either direction: 3 gives "gain 8", and -2 gives "gain 1/4".
    return gainLog2 >= 0 ? "gain " + std::to_string(1 << gainLog2)
                         : "gain 1/" + std::to_string(1 << -gainLog2);
}

std::string SizesText(const ViewerState& a, const ViewerState& b)
{
    return "sizes differ: A " + Size(a.MaxX, a.MaxY) + ", B " + Size(b.MaxX, b.MaxY) +
           ", each fitted to the picture";
}

std::string NotOneSizeText(std::string_view noun, const ViewerState& a, const ViewerState& b)
{
    return "no " + std::string(noun) + ": it needs frames of one size (A " + Size(a.MaxX, a.MaxY) +
           ", B " + Size(b.MaxX, b.MaxY) + ")";
}

namespace {

std::string FileName(const std::string& path)
{
    // Only '/' separates, so a path without one comes back whole, and a path ending in '/' gives
    // an empty name.
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// Takes the frame of the side the mode's row names. For a mode holding frames side by side, and
// only when both are one size, it becomes a frame with no planes and across times the width: 640
// wide becomes 1280. Zoom and pan are then measured on the joined frame.
std::optional<Scaler::Frame> ReferenceFrame(const ViewerState& a, const ViewerState& b,
                                            const Settings& settings)
{
    const ModeRow& row = RowOf(settings.mode);
    auto frame = Module1::FrameOf(row.reference == Side::B ? b : a);
    if (frame && row.across > 1 && SameSize(a, b)) {
        // The frames side by side are one frame to the picture; only its size counts here.
        frame = Scaler::Frame{nullptr,       nullptr,
                              nullptr,       frame->width * row.across,
                              frame->height, frame->width * row.across};
    }
    return frame;
}

// Maps a picture column to the frame column under it, rounding to nearest in int64. Example:
// view.x 0 and view.width 1280 for a 640-wide frame turn split 101 into (2*101*640+1280)/2560 =
// 51. A split left of the scaled frame gives 0, one past it gives frameWidth, and an empty view
// gives 0.
std::int32_t SplitColumn(const Scaler::View& view, std::int32_t frameWidth, int split)
{
    if (view.width <= 0) {
        return 0;
    }
    // Picture column `split` lies at view.x + split in the scaled frame; frame column c starts at
    // c * view.width / frameWidth there.
    const std::int64_t scaled = std::int64_t{view.x} + split;
    const std::int64_t column =
        (2 * scaled * frameWidth + view.width) / (2 * std::int64_t{view.width});
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(scaled < 0 ? 0 : column, 0, frameWidth));
}

Scaler::View ViewOf(const Dib_Related::PictureSurface& picture, const Scaler::Frame& frame)
{
    // With no view, an empty View comes back, and its zero width makes SplitColumn give 0.
    return Module1::ViewNow(picture, frame).value_or(Scaler::View{});
}

std::optional<Scaler::Frame> Draw(Dib_Related::PictureSurface& picture, const ViewerState& a,
                                  const ViewerState& b, Scratch& scratch, const Settings& settings)
{
    // Nothing is drawn or returned unless both A and B have a frame.
    if (!Module1::FrameOf(a) || !Module1::FrameOf(b)) {
        return std::nullopt;
    }
    const ModeRow& row = RowOf(settings.mode);
    const Pair pair{a, b};
    // A composed frame is shown through the channel filter. Without one, the frames differ in size
    // and the row's two-sizes drawer paints the picture. The composed frame, or nothing, is
    // returned.
    const auto frame = row.compose(pair, scratch, settings, picture);
    if (frame) {
        Dib_Related::DrawFrame(picture, OneChannel(*frame, settings.channel));
    } else {
        row.drawTwoSizes(picture, pair, settings);
    }
    return frame;
}

std::int32_t CompleteFramesOfB(const ViewerState& b)
{
    // Frames B's file holds in full, capped at B's frame count; 0 when B has no file.
    return b.FileNumber ? std::min(b.FileNumber->CompleteFrames(), b.FrameCount) : 0;
}

std::vector<std::string> InfoLines(const ViewerState& a, const ViewerState& b,
                                   const Settings& settings, std::int32_t k, std::int32_t offset,
                                   const std::optional<FrameDifference::Stats>& stats)
{
    // The lines follow a fixed order: the two file names and the mode's name, then size, length
    // and cut-short notices where they apply, then the pairing when offset is nonzero, and last
    // either why there is no measure or the statistics.
    const ModeRow& row = RowOf(settings.mode);
    std::vector<std::string> lines{"A: " + FileName(a.FilePath), "B: " + FileName(b.FilePath),
                                   row.name(settings)};
    if (!SameSize(a, b)) {
        lines.push_back(row.needsOneSize ? NotOneSizeText(row.noun, a, b) : SizesText(a, b));
    }
    if (a.FrameCount != b.FrameCount) {
        lines.push_back(LengthsText(a, b));
    }
    const std::int32_t complete = CompleteFramesOfB(b);
    // Example: B with 100 frames whose file holds 90 in full adds "frames 90 to 99 are missing".
    if (complete < b.FrameCount) {
        lines.push_back("B is cut short: frames " + std::to_string(complete) + " to " +
                        std::to_string(b.FrameCount - 1) + " are missing");
    }
    if (offset != 0) {
        lines.push_back(PairText(k, offset));
    }
    const std::int32_t kb = k + offset;
    // Statistics appear only when B's frame kb exists, is complete in the file, and stats were
    // given.
    if (kb < 0 || kb >= b.FrameCount) {
        lines.push_back(NoFrameText(kb));
    } else if (kb >= complete) {
        lines.push_back("frame " + std::to_string(kb) + " of B is missing: no measure");
    } else if (stats) {
        const std::vector<std::string> statsLines = StatsLines(*stats);
        lines.insert(lines.end(), statsLines.begin(), statsLines.end());
    }
    return lines;
}

} // namespace Comparison
