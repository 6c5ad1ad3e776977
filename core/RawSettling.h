// SPDX-License-Identifier: MIT
// How the viewer settles a raw video file's geometry when its name alone may not: what the
// command line gives, an answer remembered from before, a question to the user. Without any of
// them (the thumbnailer) a file whose name does not settle it is refused.
#pragma once

#include "core/RawGeometry.h"

#include <functional>
#include <optional>
#include <string>

namespace Module1 {

struct RawSettling
{
    // Stated outright; wins over the name and any remembered answer.
    RawGeometry::Given given;
    // Answers are remembered (core/RawAnswers), and a remembered one is used without a question.
    bool remember = false;
    // Asks the user, showing the best guess and why it is only a guess: the geometry to open the
    // file with, or nothing when the user cancelled.
    std::function<std::optional<RawGeometry::Geometry>(const std::string& path,
                                                       const RawGeometry::Guess& guess)>
        ask;
};

} // namespace Module1
