// SPDX-License-Identifier: MIT
#include "core/Module1.h"

#include "core/MemoryBudget.h"
#include "core/QnmFormat.h"
#include "core/QnmReader.h"

#include <new>
#include <ostream>
#include <unistd.h>

namespace Module1 {
namespace {

// Nearest integer of frameCount / 5; a fifth never falls exactly on a half.
std::int16_t FifthRounded(std::int32_t frameCount)
{
    return static_cast<std::int16_t>((frameCount + 2) / 5);
}

// What a load holds at its peak, just before the switch: three planes of `planeSize` bytes, the
// open animation's planes, which stay until then, what the window holds besides (a second
// animation being compared), and the picture's buffers at its present size. A header may claim
// frames of up to 2^62 bytes, and a sparse file can be that long; such a load is refused before
// anything is allocated rather than left to fail (or to succeed and exhaust memory) half way.
MemoryBudget::Bytes LoadBytes(std::int64_t planeSize, const ViewerState& state,
                              const Dib_Related::PictureSurface& picture, std::uint64_t heldBeside)
{
    MemoryBudget::Needs needs;
    needs.newPlanes = MemoryBudget::Mul(3, static_cast<std::uint64_t>(planeSize));
    needs.heldPlanes = MemoryBudget::Add(PlaneBytes(state), heldBeside);
    needs.picture = MemoryBudget::PictureBytes(picture.ScaleWidth(), picture.ScaleHeight());
    return MemoryBudget::Total(needs);
}

// Makes the zero-filled planes of the animation `loaded` describes, or tells why they cannot be
// had. No frame of an empty animation is ever drawn, so it needs no planes.
std::optional<std::string> MakePlanes(const ViewerState& state, const Toolkit::MainWindow& window,
                                      const Dib_Related::PictureSurface& picture,
                                      LoadedAnimation& loaded)
{
    const QnmFormat::Header& header = loaded.header;
    const std::int64_t size =
        header.FrameCount > 0 ? *QnmFormat::PlaneSize(header.MaxX, header.MaxY) : 0;
    return AllocatePlanes(loaded, size, LoadBytes(size, state, picture, window.HeldBesidePlanes()));
}

// What a draw of frame k from the planes now would show, with the picture's image stamp as it is.
ViewerState::ShownPicture WhatWouldBeShown(const ViewerState& state,
                                           const Toolkit::PictureBox& picture, std::int32_t k)
{
    ViewerState::ShownPicture shown{k,
                                    state.PlanesFill,
                                    picture.ScaleWidth(),
                                    picture.ScaleHeight(),
                                    std::nullopt,
                                    picture.ImageStamp()};
    if (shown.width > 0 && shown.height > 0) {
        shown.view = picture.ZoomedView(state.MaxX + 1, state.MaxY + 1, shown.width, shown.height);
    }
    return shown;
}

} // namespace

void PlanesWritten(ViewerState& state)
{
    // One count for every state, so a closed and reopened animation never repeats a number.
    static std::uint64_t fills = 0;
    state.PlanesFill = ++fills;
}

void ReadFrame(ViewerState& state, std::int32_t k)
{
    // Taken before reading: a change made while the planes are read shows as a new version.
    const AnimationFile::Version version = state.FileNumber.CurrentVersion();
    if (k == state.PlanesFrame && version.size >= 0 && state.PlanesVersion.settled &&
        version == state.PlanesVersion) {
        return;
    }
    const QnmFormat::Header header{QnmFormat::kMagic, 0, state.MaxX, state.MaxY, state.FrameCount};
    const bool whole = QnmFormat::ReadFrame(state.FileNumber, header, k,
                                            {state.RedPlane, state.GreenPlane, state.BluePlane});
    PlanesWritten(state);
    state.PlanesFrame = whole ? k : -1;
    state.PlanesVersion = version;
}

std::optional<std::string> AllocatePlanes(LoadedAnimation& loaded, std::int64_t planeSize,
                                          MemoryBudget::Bytes needed)
{
    const auto tooLarge = [&](MemoryBudget::Bytes budget) {
        return "cannot show this animation: its " +
               MemoryBudget::TooLargeReason(loaded.header.MaxX + std::int64_t{1},
                                            loaded.header.MaxY + std::int64_t{1}, needed, budget);
    };
    if (const MemoryBudget::Bytes budget = MemoryBudget::Budget(MemoryBudget::Current());
        needed > budget) {
        return tooLarge(budget);
    }
    try {
        loaded.red = Plane(static_cast<std::size_t>(planeSize));
        loaded.green = Plane(static_cast<std::size_t>(planeSize));
        loaded.blue = Plane(static_cast<std::size_t>(planeSize));
    } catch (const std::bad_alloc&) {
        return tooLarge(MemoryBudget::kUnlimited);
    }
    return std::nullopt;
}

void Adopt(ViewerState& state, LoadedAnimation&& loaded) noexcept
{
    state.MaxX = loaded.header.MaxX;
    state.MaxY = loaded.header.MaxY;
    state.FrameCount = loaded.header.FrameCount;
    state.RedPlane = std::move(loaded.red);
    state.GreenPlane = std::move(loaded.green);
    state.BluePlane = std::move(loaded.blue);
    state.FileNumber = std::move(loaded.file);
    state.FilePath = std::move(loaded.path);
    state.PlanesFrame = -1;
}

std::uint64_t PlaneBytes(const ViewerState& state)
{
    return std::uint64_t{state.RedPlane.size()} + state.GreenPlane.size() + state.BluePlane.size();
}

void Main(ViewerState& state, const std::function<void()>& createAndShowMainWindow)
{
    state.LoadState = -1;
    createAndShowMainWindow();
}

void Form_Load(ViewerState& state, Toolkit::MainWindow& window, const std::string& commandLine,
               std::ostream& errors)
{
    if (commandLine.empty()) {
        return;
    }
    try {
        LoadSequence(state, window, commandLine);
    } catch (const std::exception& e) {
        errors << "qnmview: " << e.what() << '\n';
    }
}

std::int16_t LoadAnimation(ViewerState& state, Toolkit::MainWindow& window, const std::string& path)
{
    // Open the new file and read its header first, so a file that cannot be opened or read leaves
    // the current one playing.
    AnimationFile file = AnimationFile::Open(path);
    QnmFormat::Header header;
    // A file shorter than one plane is shown as far as it goes, black after its end.
    std::optional<std::string> rejection =
        QnmFormat::ReadHeader(file, path, header, QnmFormat::ShortFile::Accept);
    state.FileNumber.Close();

    LoadedAnimation loaded{header, {}, {}, {}, std::move(file), path};
    if (!rejection) {
        rejection = MakePlanes(state, window, window.Picture(), loaded);
    }
    if (rejection) {
        window.MsgBox(*rejection);
        return -1;
    }
    Adopt(state, std::move(loaded));

    window.FrameScrollBar().SetValue(0); // may show frame 0 at once, through the change handler
    window.FrameScrollBar().SetMax(static_cast<std::int16_t>(state.FrameCount - 1));
    if (state.FrameCount > 5) {
        window.FrameScrollBar().SetLargeChange(FifthRounded(state.FrameCount));
    }
    return 0;
}

void ShowFrame(ViewerState& state, Toolkit::MainWindow& window, std::int32_t k)
{
    // Negative indices would address bytes before the pixel data.
    if (k > state.FrameCount - 1 || k < 0) {
        return;
    }
    if (state.LoadState == -1) {
        return;
    }
    ReadFrame(state, k);

    Toolkit::PictureBox& picture = window.Picture();
    ViewerState::ShownPicture now = WhatWouldBeShown(state, picture, k);
    if (!now.image || now != state.Shown) {
        state.Shown = {}; // a draw that throws may leave anything
        Dib_Related::DrawPlanes(picture, state.MaxX, state.MaxY, state.RedPlane, state.GreenPlane,
                                state.BluePlane);
        now.image = picture.ImageStamp();
        state.Shown = now;
    }
    picture.Refresh();
    window.SetCaption(std::to_string(k));
}

void LoadSequence(ViewerState& state, Toolkit::MainWindow& window, const std::string& path)
{
    state.LoadState = LoadAnimation(state, window, path);
    ShowFrame(state, window, 0);
}

} // namespace Module1
