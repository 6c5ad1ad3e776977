// SPDX-License-Identifier: MIT
#include "core/Comparison.h"

#include "core/MemoryBudget.h"
#include "core/QnmReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace Comparison {
namespace {

using Module1::Plane;
using Module1::ViewerState;

std::string Size(std::int32_t maxX, std::int32_t maxY)
{
    return std::to_string(maxX + 1) + " x " + std::to_string(maxY + 1);
}

// At the peak of a load: A's planes, the B being replaced, the new B, the planes a wipe or a
// difference of A-sized frames needs, and the picture's buffers.
MemoryBudget::Bytes LoadBytes(const ViewerState& a, const ViewerState& b,
                              const QnmFormat::Header& header, std::int64_t planeSize,
                              const Dib_Related::PictureSurface& picture)
{
    const bool sameSize = header.MaxX == a.MaxX && header.MaxY == a.MaxY && a.LoadState == 0;
    MemoryBudget::Needs needs;
    needs.newPlanes = MemoryBudget::Mul(sameSize ? 6 : 3, static_cast<std::uint64_t>(planeSize));
    needs.heldPlanes = MemoryBudget::Add(Module1::PlaneBytes(a), Module1::PlaneBytes(b));
    needs.picture = MemoryBudget::PictureBytes(picture.ScaleWidth(), picture.ScaleHeight());
    return MemoryBudget::Total(needs);
}

} // namespace

std::int16_t LoadB(const ViewerState& a, ViewerState& b, Toolkit::MainWindow& window,
                   const std::string& path)
{
    Module1::AnimationFile file = Module1::AnimationFile::Open(path);
    QnmFormat::Header header;
    std::optional<std::string> rejection = QnmFormat::ReadHeader(file, path, header);
    Plane red, green, blue;
    if (!rejection) {
        const std::int64_t size = *QnmFormat::PlaneSize(header.MaxX, header.MaxY);
        const MemoryBudget::Bytes needed = LoadBytes(a, b, header, size, window.Picture());
        const MemoryBudget::Bytes budget = MemoryBudget::Budget(MemoryBudget::Current());
        rejection = "cannot show this animation: its " +
                    MemoryBudget::TooLargeReason(header.MaxX + std::int64_t{1},
                                                 header.MaxY + std::int64_t{1}, needed, budget);
        try {
            if (needed <= budget) {
                red = Plane(static_cast<std::size_t>(size));
                green = Plane(static_cast<std::size_t>(size));
                blue = Plane(static_cast<std::size_t>(size));
                rejection.reset();
            }
        } catch (const std::bad_alloc&) {
        }
    }
    if (rejection) {
        window.MsgBox(*rejection);
        return -1;
    }
    std::string filePath = path;
    b.MaxX = header.MaxX;
    b.MaxY = header.MaxY;
    b.FrameCount = header.FrameCount;
    b.RedPlane = std::move(red);
    b.GreenPlane = std::move(green);
    b.BluePlane = std::move(blue);
    b.FileNumber = std::move(file);
    b.FilePath = std::move(filePath);
    b.PlanesFrame = -1;
    b.LoadState = 0;
    return 0;
}

void CloseB(ViewerState& b)
{
    b = ViewerState();
}

bool ReadB(ViewerState& b, std::int32_t k)
{
    if (b.LoadState != 0) {
        return false;
    }
    if (k < 0 || k >= b.FrameCount) {
        for (Plane* plane : {&b.RedPlane, &b.GreenPlane, &b.BluePlane}) {
            std::fill(plane->begin(), plane->end(), std::uint8_t{0});
        }
        b.PlanesFrame = -1;
        return false;
    }
    Module1::ReadFrame(b, k);
    return true;
}

FrameDifference::Planes PlanesOf(const ViewerState& state)
{
    return {state.RedPlane.data(), state.GreenPlane.data(), state.BluePlane.data()};
}

std::size_t Pixels(const ViewerState& state)
{
    return static_cast<std::size_t>(state.MaxX + 1) * static_cast<std::size_t>(state.MaxY + 1);
}

bool SameSize(const ViewerState& a, const ViewerState& b)
{
    return a.MaxX == b.MaxX && a.MaxY == b.MaxY;
}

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

std::string StatsText(const FrameDifference::Stats& stats)
{
    if (stats.Identical()) {
        return "identical";
    }
    const auto db = [](double mse) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", FrameDifference::Psnr(mse));
        return std::string(text);
    };
    return "PSNR R " + db(stats.Mse(0)) + " G " + db(stats.Mse(1)) + " B " + db(stats.Mse(2)) +
           " overall " + db(stats.Mse()) + " dB, " + std::to_string(stats.differingPixels) +
           (stats.differingPixels == 1 ? " pixel differs" : " pixels differ");
}

std::string GainText(int gainLog2)
{
    return gainLog2 >= 0 ? "gain " + std::to_string(1 << gainLog2)
                         : "gain 1/" + std::to_string(1 << -gainLog2);
}

std::string SizesText(const ViewerState& a, const ViewerState& b)
{
    return "sizes differ: A " + Size(a.MaxX, a.MaxY) + ", B " + Size(b.MaxX, b.MaxY) +
           ", each fitted to the picture";
}

std::string NoDifferenceText(const ViewerState& a, const ViewerState& b)
{
    return "no difference: it needs frames of one size (A " + Size(a.MaxX, a.MaxY) + ", B " +
           Size(b.MaxX, b.MaxY) + ")";
}

} // namespace Comparison
