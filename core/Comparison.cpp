// SPDX-License-Identifier: MIT
#include "core/Comparison.h"

#include "core/MemoryBudget.h"
#include "core/PsnrText.h"
#include "core/QnmReader.h"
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
    // Read as A is: a file shorter than one plane shows black where it ends.
    std::optional<std::string> rejection =
        QnmFormat::ReadHeader(file, path, header, QnmFormat::ShortFile::Accept);
    Module1::LoadedAnimation loaded{header, {}, {}, {}, std::move(file), path};
    if (!rejection) {
        const std::int64_t size = *QnmFormat::PlaneSize(header.MaxX, header.MaxY);
        rejection =
            Module1::AllocatePlanes(loaded, size, LoadBytes(a, b, header, size, window.Picture()));
    }
    if (rejection) {
        window.MsgBox(*rejection);
        return -1;
    }
    Module1::Adopt(b, std::move(loaded));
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
        Module1::PlanesWritten(b);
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

std::vector<std::string> StatsLines(const FrameDifference::Stats& stats)
{
    if (stats.Identical()) {
        return {"identical"};
    }
    return {FrameDifference::PsnrText(stats),
            std::to_string(stats.differingPixels) +
                (stats.differingPixels == 1 ? " pixel differs" : " pixels differ")};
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

namespace Comparison {
namespace {

using Module1::ViewerState;

// A picture surface that keeps what is drawn into it, at the real picture's size and view, so
// two frames can be joined before the real picture gets them.
class Capture final : public Dib_Related::PictureSurface, private Dib_Related::DeviceContext
{
public:
    explicit Capture(Dib_Related::PictureSurface& real) : real_(real) {}
    int ScaleWidth() const override { return real_.ScaleWidth(); }
    int ScaleHeight() const override { return real_.ScaleHeight(); }
    Dib_Related::DeviceContext& hdc() override { return *this; }
    std::optional<Scaler::View> ZoomedView(std::int32_t frameWidth, std::int32_t frameHeight,
                                           int width, int height) const override
    {
        return real_.ZoomedView(frameWidth, frameHeight, width, height);
    }
    std::vector<std::uint32_t> pixels;

private:
    // DrawFrame hands over the whole area at once, top-down, when the device offers no pixels.
    void SetDIBitsToDevice(int, int, int width, int height, const void* bits,
                           const Dib_Related::BitmapInfoHeader&) override
    {
        const auto* first = static_cast<const std::uint32_t*>(bits);
        pixels.assign(first, first + static_cast<std::size_t>(width) * height);
    }

    Dib_Related::PictureSurface& real_;
};

void Blit(Dib_Related::PictureSurface& picture, const std::vector<std::uint32_t>& pixels)
{
    Dib_Related::BitmapInfoHeader info;
    info.biSize = 40;
    info.biWidth = picture.ScaleWidth();
    info.biHeight = -picture.ScaleHeight();
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = Dib_Related::BI_RGB;
    picture.hdc().SetDIBitsToDevice(0, 0, picture.ScaleWidth(), picture.ScaleHeight(),
                                    pixels.data(), info);
}

Scaler::Frame FrameFrom(const FrameDifference::MutablePlanes& planes, const ViewerState& size)
{
    return {planes[0], planes[1], planes[2], size.MaxX + 1, size.MaxY + 1, size.MaxX + 1};
}

Scaler::View ViewOf(const Dib_Related::PictureSurface& picture, const Scaler::Frame& frame)
{
    const int w = picture.ScaleWidth(), h = picture.ScaleHeight();
    if (const auto zoomed = picture.ZoomedView(frame.width, frame.height, w, h)) {
        return *zoomed;
    }
    return Scaler::FitView(frame.width, frame.height, w, h);
}

// Frames of different sizes: each drawn into the picture with its own view, joined at the
// split's picture column.
void DrawWipeOfTwoSizes(Dib_Related::PictureSurface& picture, const Scaler::Frame& a,
                        const Scaler::Frame& b, int split)
{
    const int width = picture.ScaleWidth(), height = picture.ScaleHeight();
    if (width <= 0 || height <= 0) {
        return;
    }
    Capture left(picture), right(picture);
    Dib_Related::DrawFrame(left, a);
    Dib_Related::DrawFrame(right, b);
    const auto w = static_cast<std::size_t>(width);
    const auto cut = static_cast<std::size_t>(std::clamp(split, 0, width));
    for (std::size_t row = 0; row < static_cast<std::size_t>(height); ++row) {
        std::copy_n(right.pixels.begin() + static_cast<std::ptrdiff_t>(row * w + cut), w - cut,
                    left.pixels.begin() + static_cast<std::ptrdiff_t>(row * w + cut));
    }
    Blit(picture, left.pixels);
}

std::string FileName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ModeText(const Settings& settings)
{
    switch (settings.mode) {
    case Mode::A:
        return "showing A";
    case Mode::B:
        return "showing B";
    case Mode::Wipe:
        return "wipe: A left, B right";
    case Mode::Difference:
        return "difference |A-B|, " + GainText(settings.gainLog2);
    }
    return {};
}

} // namespace

std::optional<Scaler::Frame> FrameOf(const ViewerState& s)
{
    const std::size_t size = Pixels(s);
    if (s.LoadState != 0 || s.FrameCount <= 0 || s.RedPlane.size() < size ||
        s.GreenPlane.size() < size || s.BluePlane.size() < size) {
        return std::nullopt;
    }
    return Scaler::Frame{s.RedPlane.data(), s.GreenPlane.data(), s.BluePlane.data(),
                         s.MaxX + 1,        s.MaxY + 1,          s.MaxX + 1};
}

std::optional<Scaler::Frame> ReferenceFrame(const ViewerState& a, const ViewerState& b,
                                            const Settings& settings)
{
    return settings.mode == Mode::B ? FrameOf(b) : FrameOf(a);
}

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

void Draw(Dib_Related::PictureSurface& picture, const ViewerState& a, const ViewerState& b,
          Scratch& scratch, const Settings& settings)
{
    const auto frameA = FrameOf(a), frameB = FrameOf(b);
    if (!frameA || !frameB) {
        return;
    }
    const bool same = SameSize(a, b);
    switch (settings.mode) {
    case Mode::A:
        Dib_Related::DrawFrame(picture, *frameA);
        return;
    case Mode::B:
        Dib_Related::DrawFrame(picture, *frameB);
        return;
    case Mode::Wipe:
        if (!same) {
            DrawWipeOfTwoSizes(picture, *frameA, *frameB, settings.split);
            return;
        }
        {
            const FrameDifference::MutablePlanes out = scratch.For(Pixels(a));
            Wipe(PlanesOf(a), PlanesOf(b), out, frameA->width, frameA->height,
                 SplitColumn(ViewOf(picture, *frameA), frameA->width, settings.split));
            Dib_Related::DrawFrame(picture, FrameFrom(out, a));
        }
        return;
    case Mode::Difference:
        if (!same) {
            Blit(picture, std::vector<std::uint32_t>(static_cast<std::size_t>(
                              std::max(0, picture.ScaleWidth() * picture.ScaleHeight()))));
            return;
        }
        {
            const FrameDifference::MutablePlanes out = scratch.For(Pixels(a));
            FrameDifference::Render(PlanesOf(a), PlanesOf(b), out, Pixels(a), settings.gainLog2);
            Dib_Related::DrawFrame(picture, FrameFrom(out, a));
        }
        return;
    }
}

std::vector<std::string> InfoLines(const ViewerState& a, const ViewerState& b,
                                   const Settings& settings, std::int32_t k,
                                   const std::optional<FrameDifference::Stats>& stats)
{
    std::vector<std::string> lines{"A: " + FileName(a.FilePath), "B: " + FileName(b.FilePath),
                                   ModeText(settings)};
    const bool same = SameSize(a, b);
    if (settings.mode == Mode::Difference && !same) {
        lines.push_back(NoDifferenceText(a, b));
    } else if (!same) {
        lines.push_back(SizesText(a, b));
    }
    if (k < 0 || k >= b.FrameCount) {
        lines.push_back(NoFrameText(k));
    } else if (stats) {
        const std::vector<std::string> statsLines = StatsLines(*stats);
        lines.insert(lines.end(), statsLines.begin(), statsLines.end());
    }
    return lines;
}

} // namespace Comparison
