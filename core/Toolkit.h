// SPDX-License-Identifier: MIT
// What the core needs from the window toolkit, as plain C++ interfaces. The window layer
// implements them on real widgets; tests may implement them with fakes.
#pragma once

#include "core/RawSettling.h"
#include "render/Dib_Related.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Toolkit {

// The picture area: a persistent image of its interior size that survives being covered.
class PictureBox : public Dib_Related::PictureSurface
{
public:
    // Shows the persistent image on screen.
    virtual void Refresh() = 0;
    // A number that changes whenever the persistent image may change (a draw into it, a new
    // size), so that a caller can tell the image still holds what it drew; nothing for a picture
    // that cannot tell, whose every frame is then drawn.
    virtual std::optional<std::uint64_t> ImageStamp() const { return std::nullopt; }
};

// The frame scroll bar. Minimum 0, positions are signed 16-bit.
class ScrollBar
{
public:
    virtual ~ScrollBar() = default;
    virtual std::int16_t Value() const = 0;
    // Runs the change handler at once, nested, when the position actually changes.
    virtual void SetValue(std::int16_t value) = 0;
    virtual std::int16_t Max() const = 0;
    // -1 is allowed (an animation with no frames); the bar then only holds position 0.
    virtual void SetMax(std::int16_t max) = 0;
    virtual std::int16_t LargeChange() const = 0;
    virtual void SetLargeChange(std::int16_t step) = 0;
};

// The main window as the core sees it.
class MainWindow
{
public:
    virtual ~MainWindow() = default;
    virtual PictureBox& Picture() = 0;
    virtual ScrollBar& FrameScrollBar() = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    // Modal, OK only, titled with the program's title; returns when dismissed.
    virtual void MsgBox(const std::string& text) = 0;
    // Bytes the window holds besides the animation's planes and the picture (a second animation
    // open for comparison): a new animation's planes must fit the memory budget with them.
    virtual std::uint64_t HeldBesidePlanes() const { return 0; }
    // Sets of three planes more than its own that an animation of this size would bring (a
    // comparison of frames of one size draws through three more).
    virtual int ExtraPlaneSets(std::int32_t /*width*/, std::int32_t /*height*/) const { return 0; }
    // A new animation has just taken the place of the old one, before its first frame is shown.
    virtual void AnimationAdopted() {}
    // How a raw video file at `path` whose name may not settle its geometry is opened here:
    // without a window to ask in, such a file is refused.
    virtual Module1::RawSettling RawSettlingFor(const std::string& /*path*/) { return {}; }
};

} // namespace Toolkit
