// SPDX-License-Identifier: MIT
// Where a part of a scroll bar (thumb, arrows, groove) is drawn, for tests that click on it.
#pragma once

#include <QRect>
#include <QStyle>

class QScrollBar;

namespace Fixtures {

// The rectangle of `part` in the bar's own coordinates, as its style lays it out now.
QRect ScrollBarPart(QScrollBar* bar, QStyle::SubControl part);

} // namespace Fixtures
