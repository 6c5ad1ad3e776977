// SPDX-License-Identifier: MIT
#include "thumbnailer/FirstFrame.h"

#include "core/Module1.h"

#include <string_view>

namespace FirstFrame {
namespace {

// The viewer's words for a refusal, as a file tool says it: "frames of W x H pixels are too large
// ..." rather than "cannot show this animation: its frames ...".
std::string Reason(std::string_view refusal)
{
    if (refusal.starts_with(Module1::kTooLargeIntro)) {
        refusal.remove_prefix(Module1::kTooLargeIntro.size());
    }
    return std::string(refusal);
}

} // namespace

const std::uint8_t* Frame::Plane(int channel) const
{
    const Module1::Plane& plane = planes.at(static_cast<std::size_t>(channel));
    return plane.size() == 0 ? nullptr : plane.data();
}

Frame Read(const std::string& path, MemoryBudget::Bytes alsoHeld)
{
    Module1::LoadedAnimation loaded;
    const auto room = [alsoHeld](const Module1::FrameSource&) {
        return Module1::LoadRoom{alsoHeld, 0, 0, 0};
    };
    // A raw file the user described in the viewer gets its thumbnail; nothing is ever asked here.
    Module1::RawSettling remembered;
    remembered.remember = true;
    if (const auto refusal = Module1::Prepare(path, room, loaded, remembered)) {
        throw Failure(path, Reason(*refusal));
    }
    Module1::ViewerState animation;
    Module1::Adopt(animation, std::move(loaded));
    animation.LoadState = 0;
    Frame frame{path, animation.MaxX + 1, animation.MaxY + 1, {}, animation.FrameCount == 0};
    if (frame.black) {
        return frame;
    }
    Module1::ReadFrame(animation, 0);
    if (animation.PlanesFrame != 0) {
        throw Failure(path, "frame 0 could not be read");
    }
    frame.black = Module1::FrameOf(animation)->Black();
    frame.planes = {std::move(animation.RedPlane), std::move(animation.GreenPlane),
                    std::move(animation.BluePlane)};
    return frame;
}

} // namespace FirstFrame
