// SPDX-License-Identifier: MIT
#include "tests/support/ScrollBarParts.h"

#include <QScrollBar>
#include <QStyleOptionSlider>

namespace Fixtures {

QRect ScrollBarPart(QScrollBar* bar, QStyle::SubControl part)
{
    // The option copies the bar's current range, position and steps, so the style returns the same
    // rectangles it uses when it paints the bar.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.subControls = QStyle::SC_All;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
}

} // namespace Fixtures
