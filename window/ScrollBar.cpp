#include "window/ScrollBar.h"

#include <algorithm>

ScrollBar::ScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent)
{
    setRange(0, 0);
    connect(this, &QScrollBar::valueChanged, this, &ScrollBar::OnValueChanged);
    connect(this, &QScrollBar::sliderPressed, this, [this] { valueAtPress_ = value(); });
    connect(this, &QScrollBar::sliderReleased, this, &ScrollBar::OnSliderReleased);
}

void ScrollBar::SetMax(std::int16_t max)
{
    // A maximum below the minimum (no frames) is remembered but leaves the bar at 0..0.
    max_ = max;
    setMaximum(std::max<int>(max, 0));
}

void ScrollBar::OnValueChanged()
{
    if (isSliderDown()) {
        emit Scroll();
    } else {
        emit Change();
    }
}

void ScrollBar::OnSliderReleased()
{
    if (value() != valueAtPress_) {
        emit Change();
    }
}
