// SPDX-License-Identifier: MIT
#include "core/CompareModes.h"

#include "core/Comparison.h"
#include "core/OneChannel.h"
#include "render/Dib_Related.h"

#include <algorithm>
#include <array>
#include <vector>

namespace Comparison {
namespace {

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

Scaler::Frame FrameFrom(const FrameDifference::MutablePlanes& planes, const Scaler::Frame& size)
{
    return {planes[0], planes[1], planes[2], size.width, size.height, size.width};
}

// The two frames as the modes that join them need them: of one size, each with planes.
std::optional<std::pair<Scaler::Frame, Scaler::Frame>> JoinableFrames(const Pair& pair)
{
    const auto a = Module1::FrameOf(pair.a), b = Module1::FrameOf(pair.b);
    if (!a || !b || !SameSize(pair.a, pair.b) || a->Black() || b->Black()) {
        return std::nullopt;
    }
    return std::pair{*a, *b};
}

std::optional<Scaler::Frame> ComposeA(const Pair& pair, Scratch&, const Settings&,
                                      const Dib_Related::PictureSurface&)
{
    return Module1::FrameOf(pair.a);
}

std::optional<Scaler::Frame> ComposeB(const Pair& pair, Scratch&, const Settings&,
                                      const Dib_Related::PictureSurface&)
{
    return Module1::FrameOf(pair.b);
}

std::optional<Scaler::Frame> ComposeWipe(const Pair& pair, Scratch& scratch,
                                         const Settings& settings,
                                         const Dib_Related::PictureSurface& picture)
{
    const auto frames = JoinableFrames(pair);
    if (!frames) {
        return std::nullopt;
    }
    const Scaler::Frame& a = frames->first;
    const FrameDifference::MutablePlanes out = scratch.For(Pixels(pair.a));
    Wipe(PlanesOf(pair.a), PlanesOf(pair.b), out, a.width, a.height,
         SplitColumn(ViewOf(picture, a), a.width, settings.split));
    return FrameFrom(out, a);
}

// A's rows, then B's, in a frame twice as wide: drawn as one frame, both are fitted, zoomed and
// panned together.
std::optional<Scaler::Frame> ComposeSideBySide(const Pair& pair, Scratch& scratch, const Settings&,
                                               const Dib_Related::PictureSurface&)
{
    const auto frames = JoinableFrames(pair);
    if (!frames) {
        return std::nullopt;
    }
    const Scaler::Frame& a = frames->first;
    const FrameDifference::MutablePlanes out = scratch.For(2 * Pixels(pair.a));
    const FrameDifference::Planes planesA = PlanesOf(pair.a), planesB = PlanesOf(pair.b);
    const auto w = static_cast<std::size_t>(a.width);
    for (int c = 0; c < 3; ++c) {
        for (std::size_t row = 0; row < static_cast<std::size_t>(a.height); ++row) {
            std::copy_n(planesA[c] + row * w, w, out[c] + 2 * row * w);
            std::copy_n(planesB[c] + row * w, w, out[c] + 2 * row * w + w);
        }
    }
    return Scaler::Frame{out[0], out[1], out[2], 2 * a.width, a.height, 2 * a.width};
}

std::optional<Scaler::Frame> ComposeDifference(const Pair& pair, Scratch& scratch,
                                               const Settings& settings,
                                               const Dib_Related::PictureSurface&)
{
    const auto frames = JoinableFrames(pair);
    if (!frames) {
        return std::nullopt;
    }
    const FrameDifference::MutablePlanes out = scratch.For(Pixels(pair.a));
    FrameDifference::Render(PlanesOf(pair.a), PlanesOf(pair.b), out, Pixels(pair.a),
                            settings.gainLog2);
    return FrameFrom(out, frames->first);
}

// Frames of different sizes: each drawn into the picture with its own view, joined at the
// split's picture column.
void DrawWipeOfTwoSizes(Dib_Related::PictureSurface& picture, const Pair& pair,
                        const Settings& settings)
{
    const int width = picture.ScaleWidth(), height = picture.ScaleHeight();
    const auto a = Module1::FrameOf(pair.a), b = Module1::FrameOf(pair.b);
    if (width <= 0 || height <= 0 || !a || !b) {
        return;
    }
    Capture left(picture), right(picture);
    Dib_Related::DrawFrame(left, OneChannel(*a, settings.channel));
    Dib_Related::DrawFrame(right, OneChannel(*b, settings.channel));
    const auto w = static_cast<std::size_t>(width);
    const auto cut = static_cast<std::size_t>(std::clamp(settings.split, 0, width));
    for (std::size_t row = 0; row < static_cast<std::size_t>(height); ++row) {
        std::copy_n(right.pixels.begin() + static_cast<std::ptrdiff_t>(row * w + cut), w - cut,
                    left.pixels.begin() + static_cast<std::ptrdiff_t>(row * w + cut));
    }
    Blit(picture, left.pixels);
}

// Frames of different sizes have no difference, nor a frame of both side by side: the picture is
// black.
void DrawBlack(Dib_Related::PictureSurface& picture, const Pair&, const Settings&)
{
    Blit(picture,
         std::vector<std::uint32_t>(static_cast<std::size_t>(std::max(0, picture.ScaleWidth())) *
                                    static_cast<std::size_t>(std::max(0, picture.ScaleHeight()))));
}

// A and B alone always have a frame of their own size.
void DrawNothing(Dib_Related::PictureSurface&, const Pair&, const Settings&) {}

std::string NameA(const Settings&)
{
    return "showing A";
}
std::string NameB(const Settings&)
{
    return "showing B";
}
std::string NameWipe(const Settings&)
{
    return "wipe: A left, B right";
}
std::string NameDifference(const Settings& settings)
{
    return "difference |A-B|, " + GainText(settings.gainLog2);
}
std::string NameSideBySide(const Settings&)
{
    return "side by side: A left, B right";
}

// clang-format off
constexpr std::array kModes{
    //      mode              name            reference flip     pointer gain   one size noun            across tag     mark     compose            two sizes
    ModeRow{Mode::A,          NameA,          Side::A,  Mode::B, false,  false, false,   "",             1,     "",     "A",     ComposeA,          DrawNothing},
    ModeRow{Mode::B,          NameB,          Side::B,  Mode::A, false,  false, false,   "",             1,     "B",    "B",     ComposeB,          DrawNothing},
    ModeRow{Mode::Wipe,       NameWipe,       Side::A,  Mode::B, true,   false, false,   "",             1,     "wipe", "A | B", ComposeWipe,       DrawWipeOfTwoSizes},
    ModeRow{Mode::Difference, NameDifference, Side::A,  Mode::B, false,  true,  true,    "difference",   1,     "diff", "|A-B|", ComposeDifference, DrawBlack},
    ModeRow{Mode::SideBySide, NameSideBySide, Side::A,  Mode::B, false,  false, true,    "side by side", 2,     "side", "A B",   ComposeSideBySide, DrawBlack},
};
// clang-format on

} // namespace

std::span<const ModeRow> Modes()
{
    return kModes;
}

const ModeRow& RowOf(Mode mode)
{
    const auto* row = std::find_if(kModes.begin(), kModes.end(),
                                   [mode](const ModeRow& r) { return r.mode == mode; });
    return row != kModes.end() ? *row : kModes.front();
}

} // namespace Comparison
