// SPDX-License-Identifier: MIT
#include "window/GoToFrame.h"

#include <QInputDialog>
#include <algorithm>
#include <limits>

namespace GoToFrame {

std::optional<int> Ask(QWidget* parent, const char* title, int last, int current)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setInputMode(QInputDialog::IntInput);
    dialog.setLabelText(QObject::tr("Go to frame (0 to %1):").arg(last));
    // A spin box limited to the last frame drops a digit that would pass it ("99" of 20 frames
    // becomes 9); the whole number is taken and brought to the last frame instead.
    dialog.setIntRange(0, std::numeric_limits<int>::max());
    dialog.setIntValue(current);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return std::clamp(dialog.intValue(), 0, last);
}

} // namespace GoToFrame
