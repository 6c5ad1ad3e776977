// SPDX-License-Identifier: MIT
#include "core/Module1.h"

#include "core/CompareModes.h"
#include "core/MemoryBudget.h"

#include <new>
#include <ostream>

namespace Module1 {
namespace {

// Nearest integer of frameCount / 5; a fifth never falls exactly on a half.
std::int16_t FifthRounded(std::int32_t frameCount)
{
    return static_cast<std::int16_t>((frameCount + 2) / 5);
}

std::size_t Pixels(const ViewerState& state)
{
    return static_cast<std::size_t>(state.MaxX + std::int64_t{1}) *
           static_cast<std::size_t>(state.MaxY + std::int64_t{1});
}

// What a load holds at its peak, just before the switch: its own planes and those `room` brings,
// everything held until then, and the picture's buffers at its present size. A header may claim
// frames of up to 2^62 bytes, and a sparse file can be that long; such a load is refused before
// anything is allocated rather than left to fail (or to succeed and exhaust memory) half way.
MemoryBudget::Bytes PeakBytes(std::uint64_t planeBytes, const LoadRoom& room)
{
    MemoryBudget::Needs needs;
    needs.newPlanes =
        MemoryBudget::Mul(3 * (1 + static_cast<std::uint64_t>(room.extraPlaneSets)), planeBytes);
    needs.heldPlanes = room.held;
    needs.picture = MemoryBudget::PictureBytes(room.pictureWidth, room.pictureHeight);
    return MemoryBudget::Total(needs);
}

std::string TooLarge(const FrameSource& source, MemoryBudget::Bytes needed,
                     MemoryBudget::Bytes budget)
{
    return std::string(kTooLargeIntro) +
           MemoryBudget::TooLargeReason(source.Width(), source.Height(), needed, budget);
}

std::optional<std::string> AllocatePlanes(LoadedAnimation& loaded, std::uint64_t planeBytes,
                                          MemoryBudget::Bytes needed)
{
    if (const MemoryBudget::Bytes budget = MemoryBudget::Budget(MemoryBudget::Current());
        needed > budget) {
        return TooLarge(*loaded.source, needed, budget);
    }
    try {
        loaded.red = Plane(static_cast<std::size_t>(planeBytes));
        loaded.green = Plane(static_cast<std::size_t>(planeBytes));
        loaded.blue = Plane(static_cast<std::size_t>(planeBytes));
    } catch (const std::bad_alloc&) {
        return TooLarge(*loaded.source, needed, MemoryBudget::kUnlimited);
    }
    return std::nullopt;
}

// Planes for frames that have bytes in the file. A file that grew since it was loaded brings its
// first such frame; the planes then come without a budget check, and a failure is a frame that
// cannot be read.
void EnsurePlanes(ViewerState& state)
{
    const std::size_t size = Pixels(state);
    state.RedPlane = Plane(size);
    state.GreenPlane = Plane(size);
    state.BluePlane = Plane(size);
}

// The picture all black: what an animation without frames shows.
void ShowBlack(Toolkit::PictureBox& picture)
{
    Dib_Related::DrawFrame(picture, Scaler::Frame{nullptr, nullptr, nullptr, 1, 1, 1});
    picture.Refresh();
}

} // namespace

std::optional<Scaler::View> ViewNow(const Dib_Related::PictureSurface& picture,
                                    const Scaler::Frame& frame)
{
    const int w = picture.ScaleWidth(), h = picture.ScaleHeight();
    if (w <= 0 || h <= 0) {
        return std::nullopt;
    }
    const auto zoomed = picture.ZoomedView(frame.width, frame.height, w, h);
    return zoomed ? *zoomed : Scaler::FitView(frame.width, frame.height, w, h);
}

ShownPicture WhatWouldBeShown(const Toolkit::PictureBox& picture, std::int32_t k,
                              const ViewerState& a, const ViewerState* b,
                              const Comparison::Settings& settings)
{
    ShownPicture shown;
    shown.frame = k;
    shown.fillA = a.PlanesFill;
    shown.settings = settings;
    shown.width = picture.ScaleWidth();
    shown.height = picture.ScaleHeight();
    // Frames a mode joins side by side are drawn as one frame as wide as all of them.
    const int across =
        b && a.MaxX == b->MaxX && a.MaxY == b->MaxY ? Comparison::RowOf(settings.mode).across : 1;
    const auto widened = [across](Scaler::Frame frame) {
        frame.width *= across;
        return frame;
    };
    if (const auto frame = FrameOf(a)) {
        shown.viewA = ViewNow(picture, widened(*frame));
    }
    if (b) {
        shown.fillB = b->PlanesFill;
        if (const auto frame = FrameOf(*b)) {
            shown.viewB = ViewNow(picture, widened(*frame));
        }
    }
    shown.image = picture.ImageStamp();
    return shown;
}

void PlanesWritten(ViewerState& state)
{
    // One count for every state, so a closed and reopened animation never repeats a number.
    static std::uint64_t fills = 0;
    state.PlanesFill = ++fills;
}

void ReadFrame(ViewerState& state, std::int32_t k, BlackFrames black)
{
    // Taken before reading: a change made while the planes are read shows as a new version.
    const AnimationFile::Version version = state.FileNumber->CurrentVersion();
    if (k == state.PlanesFrame && version.size >= 0 && state.PlanesVersion.settled &&
        version == state.PlanesVersion) {
        return;
    }
    bool whole = true;
    const bool planes = state.RedPlane.size() >= Pixels(state);
    if (!planes && (black == BlackFrames::InPlanes || state.FileNumber->HasBytes(k))) {
        EnsurePlanes(state);
    }
    if (state.RedPlane.size() >= Pixels(state)) {
        whole = state.FileNumber->ReadFrame(k, {state.RedPlane, state.GreenPlane, state.BluePlane});
    }
    PlanesWritten(state);
    state.PlanesFrame = whole ? k : -1;
    state.PlanesVersion = version;
}

std::uint64_t PlaneBytesNeeded(const FrameSource& source)
{
    if (source.FrameCount() <= 0 || !source.HasBytes(0)) {
        return 0;
    }
    return static_cast<std::uint64_t>(source.Width()) * static_cast<std::uint64_t>(source.Height());
}

std::optional<std::string> Prepare(const std::string& path,
                                   const std::function<LoadRoom(const FrameSource&)>& room,
                                   LoadedAnimation& loaded, const RawSettling& raw)
{
    OpenedSource opened = OpenSource(path, raw);
    if (opened.rejection) {
        return opened.rejection;
    }
    loaded.source = std::move(opened.source);
    loaded.path = path;
    const std::uint64_t planeBytes = PlaneBytesNeeded(*loaded.source);
    return AllocatePlanes(loaded, planeBytes, PeakBytes(planeBytes, room(*loaded.source)));
}

void Adopt(ViewerState& state, LoadedAnimation&& loaded) noexcept
{
    state.MaxX = loaded.source->Width() - 1;
    state.MaxY = loaded.source->Height() - 1;
    state.FrameCount = loaded.source->FrameCount();
    state.RedPlane = std::move(loaded.red);
    state.GreenPlane = std::move(loaded.green);
    state.BluePlane = std::move(loaded.blue);
    state.FileNumber = std::move(loaded.source);
    state.FilePath = std::move(loaded.path);
    state.PlanesFrame = -1;
}

std::uint64_t PlaneBytes(const ViewerState& state)
{
    return std::uint64_t{state.RedPlane.size()} + state.GreenPlane.size() + state.BluePlane.size();
}

std::optional<Scaler::Frame> FrameOf(const ViewerState& state)
{
    if (state.LoadState != 0 || state.FrameCount <= 0) {
        return std::nullopt;
    }
    const std::size_t size = Pixels(state);
    Scaler::Frame frame{nullptr, nullptr, nullptr, state.MaxX + 1, state.MaxY + 1, state.MaxX + 1};
    if (state.RedPlane.size() >= size && state.GreenPlane.size() >= size &&
        state.BluePlane.size() >= size) {
        frame.red = state.RedPlane.data();
        frame.green = state.GreenPlane.data();
        frame.blue = state.BluePlane.data();
    }
    return frame;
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
    // The new file is opened, checked and given its planes before anything of the current one
    // changes, so a file that cannot be shown leaves the current one playing.
    LoadedAnimation loaded;
    const auto room = [&](const FrameSource& source) {
        const Toolkit::PictureBox& picture = window.Picture();
        return LoadRoom{PlaneBytes(state) + window.HeldBesidePlanes(), picture.ScaleWidth(),
                        picture.ScaleHeight(),
                        window.ExtraPlaneSets(source.Width(), source.Height())};
    };
    if (const auto rejection = Prepare(path, room, loaded, window.RawSettlingFor(path))) {
        if (!rejection->empty()) {
            window.MsgBox(*rejection);
        }
        return -1;
    }
    Adopt(state, std::move(loaded));
    window.AnimationAdopted();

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
    ShownPicture now = WhatWouldBeShown(picture, k, state);
    if (!now.image || now != state.Shown) {
        state.Shown = {}; // a draw that throws may leave anything
        if (const Scaler::Frame frame = *FrameOf(state); frame.Black()) {
            Dib_Related::DrawFrame(picture, frame);
        } else {
            Dib_Related::DrawPlanes(picture, state.MaxX, state.MaxY, state.RedPlane,
                                    state.GreenPlane, state.BluePlane);
        }
        now.image = picture.ImageStamp();
        state.Shown = now;
    }
    picture.Refresh();
    window.SetCaption(std::to_string(k));
}

void LoadSequence(ViewerState& state, Toolkit::MainWindow& window, const std::string& path)
{
    const std::int16_t loadState = LoadAnimation(state, window, path);
    if (loadState != 0) {
        return; // refused: what was loaded stays loaded and on screen
    }
    state.LoadState = loadState;
    if (state.FrameCount == 0 && state.Shown.image) {
        // No frame of the new animation replaces the old one's: it must not stay on screen.
        state.Shown = {};
        ShowBlack(window.Picture());
    }
    ShowFrame(state, window, 0);
}

} // namespace Module1
