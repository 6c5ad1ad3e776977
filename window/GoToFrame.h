// SPDX-License-Identifier: MIT
// The go-to-frame dialog.
#pragma once

#include <optional>

class QWidget;

namespace GoToFrame {

// Asks for a frame number from 0 to `last`, starting at `current`. Any number can be typed in
// whole; one past the last frame means the last. Nothing when cancelled.
std::optional<int> Ask(QWidget* parent, const char* title, int last, int current);

} // namespace GoToFrame
