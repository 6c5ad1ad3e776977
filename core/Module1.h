// SPDX-License-Identifier: MIT
// Start-up, the viewer's state, loading an animation and showing one of its frames.
#pragma once

#include "core/AnimationFile.h"
#include "core/Plane.h"
#include "core/QnmReader.h"
#include "core/Toolkit.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

namespace Module1 {

// Everything the viewer knows about the loaded animation. One per run, owned by main().
struct ViewerState
{
    Plane RedPlane;
    Plane GreenPlane;
    Plane BluePlane;
    std::int32_t MaxX = 0;
    std::int32_t MaxY = 0;
    std::int32_t FrameCount = 0;
    AnimationFile FileNumber;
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
    // What the picture shows, as ShowFrame last drew it. A draw of the same frame from the same
    // planes' filling, with the same view into a picture left as it was, gives the same pixels:
    // the tick's second draw keeps the picture instead.
    struct ShownPicture
    {
        std::int32_t frame = -1;
        std::uint64_t planesFill = 0;
        int width = 0, height = 0;
        std::optional<Scaler::View> view;
        std::optional<std::uint64_t> image; // the picture's image stamp after the draw
        bool operator==(const ShownPicture&) const = default;
    };
    ShownPicture Shown;
};

// Gives the planes of `state` a new PlanesFill: call after writing into them.
void PlanesWritten(ViewerState& state);

// Bytes held by the three planes.
std::uint64_t PlaneBytes(const ViewerState& state);

// An animation made ready to be shown, before the switch to it: its header, its zero-filled
// planes, its open file and the path that file was opened with.
struct LoadedAnimation
{
    QnmFormat::Header header;
    Plane red, green, blue;
    AnimationFile file;
    std::string path;
};

// Allocates `loaded`'s three zero-filled planes of `planeSize` bytes when `needed` bytes, all a
// load holds at its peak, fit the memory budget; otherwise tells why not ("cannot show this
// animation: its frames of W x H pixels are too large ...").
std::optional<std::string> AllocatePlanes(LoadedAnimation& loaded, std::int64_t planeSize,
                                          std::uint64_t needed);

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
// opened but rejected (after telling the user why; the previous file is then closed).
// Throws Failure when the file cannot be opened or its header read; the viewer is then exactly
// as it was, previous animation included.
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
// from the file as it is now.
void ReadFrame(ViewerState& state, std::int32_t k);

// The one way a file gets loaded: LoadState <- LoadAnimation(path), then ShowFrame(0).
// Throws what LoadAnimation and ShowFrame throw.
void LoadSequence(ViewerState& state, Toolkit::MainWindow& window, const std::string& path);

} // namespace Module1
