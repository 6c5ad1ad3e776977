// SPDX-License-Identifier: MIT
// Start-up, the viewer's state, loading an animation and showing one of its frames.
#pragma once

#include "core/AnimationFile.h"
#include "core/FrameSource.h"
#include "core/Plane.h"
#include "core/QnmReader.h"
#include "core/ShownPicture.h"
#include "core/Toolkit.h"
#include "render/Scaler.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Module1 {

// Everything the viewer knows about an animation: the one type for A, for the B it is compared
// with, and for the thumbnailer's frame. One A per run, owned by main().
struct ViewerState
{
    // Empty while the frame on show lies wholly past the end of its file: such a frame is black
    // and needs no memory.
    Plane RedPlane;
    Plane GreenPlane;
    Plane BluePlane;
    std::int32_t MaxX = 0;
    std::int32_t MaxY = 0;
    std::int32_t FrameCount = 0;
    // The open animation file, read through its format.
    std::unique_ptr<FrameSource> FileNumber;
    // The path FileNumber was opened with, as given (bytes, not necessarily UTF-8).
    std::string FilePath;
    // 0: an animation is loaded and frames may be shown; -1: nothing may be shown.
    std::int32_t LoadState = -1;
    // The frame the three planes hold in full and the file's version it was read from; -1: none
    // known. A tick draws its frame twice: the second draw need not read the file again.
    std::int32_t PlanesFrame = -1;
    AnimationFile::Version PlanesVersion;
    // Tells one filling of the planes from every other, in any state of the run: it changes
    // whenever anything is written into them.
    std::uint64_t PlanesFill = 0;
    // What the picture shows, as the last draw left it.
    ShownPicture Shown;
};

// Gives the planes of `state` a new PlanesFill: call after writing into them.
void PlanesWritten(ViewerState& state);

// Bytes held by the three planes.
std::uint64_t PlaneBytes(const ViewerState& state);

// Bytes of one plane of the animation `source` opens; 0 when its frames hold no byte of the file
// (no frames, or all past its end), as such frames need no planes.
std::uint64_t PlaneBytesNeeded(const FrameSource& source);

// The frame the planes hold, as the scaler takes it; a frame without planes (past the end of its
// file) has none and is black. Nothing while no frame may be shown.
std::optional<Scaler::Frame> FrameOf(const ViewerState& state);

// The view a frame is drawn with into the picture now (zoomed and panned, or fitted); nothing
// while the picture has no area.
std::optional<Scaler::View> ViewNow(const Dib_Related::PictureSurface& picture,
                                    const Scaler::Frame& frame);

// What a draw of frame k would show now, the redraw cache's key: A's planes alone, or compared
// with B's as `settings` say.
ShownPicture WhatWouldBeShown(const Toolkit::PictureBox& picture, std::int32_t k,
                              const ViewerState& a, const ViewerState* b = nullptr,
                              const Comparison::Settings& settings = {});

// An animation made ready to be shown, before the switch to it: its open file, its zero-filled
// planes and the path that file was opened with.
struct LoadedAnimation
{
    std::unique_ptr<FrameSource> source;
    Plane red, green, blue;
    std::string path;
};

// What a load must find room for beside its own three planes: what the viewer holds until the
// switch (the planes of A and B, the planes a comparison draws through), the picture's buffers,
// and more sets of three planes of the new size that the load brings with it.
struct LoadRoom
{
    std::uint64_t held = 0;
    std::int64_t pictureWidth = 0, pictureHeight = 0;
    int extraPlaneSets = 0;
};

// How the text of a load refused for memory begins; MemoryBudget::TooLargeReason follows.
inline constexpr std::string_view kTooLargeIntro = "cannot show this animation: its ";

// The one way an animation is made ready: open `path` in its format, check it, check the memory
// its planes need against the budget (with `room(source)` beside them), allocate them. Returns
// why not ("not a Quenmoor animation", "cannot show this animation: its frames ... are too large
// ..."), or nothing with `loaded` filled; an empty text when the user declined to describe a raw
// file (`raw` says how its geometry is settled). Throws Failure when the file cannot be opened or
// read.
std::optional<std::string> Prepare(const std::string& path,
                                   const std::function<LoadRoom(const FrameSource&)>& room,
                                   LoadedAnimation& loaded, const RawSettling& raw = {});

// Makes `state` hold the animation `loaded`, with no frame read yet (LoadState is the caller's).
// Nothing in it can fail, so a state switches to a new animation as a whole or not at all.
void Adopt(ViewerState& state, LoadedAnimation&& loaded) noexcept;

// The text shown for a file that is not an animation at all.
inline constexpr const char* kNotAnAnimation = QnmFormat::kNotAnAnimation;

// Start-up: marks nothing loaded, then creates and shows the main window (whose load event runs
// Form_Load before it appears).
void Main(ViewerState& state, const std::function<void()>& createAndShowMainWindow);

// The main window's load event: opens the file named by the command-line text, if any. A file
// that cannot be opened is reported on `errors` as one line and the viewer starts empty.
void Form_Load(ViewerState& state, Toolkit::MainWindow& window, const std::string& commandLine,
               std::ostream& errors);

// Opens `path` and prepares the viewer for it. Returns 0 when accepted, -1 when the file was
// opened but rejected (after telling the user why). Whenever it is not accepted (rejected, or a
// Failure thrown because it cannot be opened or its header read) the viewer is exactly as it
// was, the previous animation still open and showing.
std::int16_t LoadAnimation(ViewerState& state, Toolkit::MainWindow& window,
                           const std::string& path);

// Reads frame k from the open file and draws it; does nothing for an index outside the animation
// or while nothing is loaded. Failed reads are skipped (that plane keeps its contents); reads past
// the end of a truncated file give black. The file is not read again while the planes hold frame
// k read from the file as it is now, and the picture is not drawn again while it shows exactly
// that (same planes, view and size, nothing drawn into it since). Throws what drawing throws
// (std::bad_alloc, ...).
void ShowFrame(ViewerState& state, Toolkit::MainWindow& window, std::int32_t k);

// Reads frame k of the open file into the planes, as ShowFrame does, without drawing. Failed
// reads leave a plane as it was; the file is not read again while the planes hold frame k read
// from the file as it is now. A frame wholly past the end of the file is black: it gets planes
// of its own only where a comparison computes with them (InPlanes). Throws std::bad_alloc when
// planes are needed and cannot be had.
enum class BlackFrames { WithoutPlanes, InPlanes };
void ReadFrame(ViewerState& state, std::int32_t k, BlackFrames black = BlackFrames::WithoutPlanes);

// The one way a file gets loaded: LoadState <- LoadAnimation(path), then ShowFrame(0); a file
// that is refused leaves LoadState, and what is shown, as they were. An animation of no frames
// shows a black picture. Throws what LoadAnimation and ShowFrame throw.
void LoadSequence(ViewerState& state, Toolkit::MainWindow& window, const std::string& path);

} // namespace Module1
