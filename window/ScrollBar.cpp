#include "window/ScrollBar.h"

#include <QScopedValueRollback>
#include <algorithm>

ScrollBar::ScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent)
{
    setRange(0, 0);
    connect(this, &QScrollBar::valueChanged, this, &ScrollBar::OnValueChanged);
    connect(this, &QScrollBar::sliderPressed, this, [this] { valueAtPress_ = value(); });
    connect(this, &QScrollBar::sliderReleased, this, &ScrollBar::OnSliderReleased);
}

void ScrollBar::SetValue(std::int16_t position)
{
    const QScopedValueRollback fromCode(settingFromCode_, true);
    setValue(position);
}

void ScrollBar::SetMax(std::int16_t max)
{
    // A maximum below the minimum (no frames) is remembered but leaves the bar at 0..0.
    max_ = max;
    const QScopedValueRollback fromCode(settingFromCode_, true); // may pull the position in
    setMaximum(std::max<int>(max, 0));
}

void ScrollBar::OnValueChanged()
{
    // A held thumb follows the program's positions too; those stay changes, not drags.
    if (isSliderDown() && !settingFromCode_) {
        emit Scroll();
        return;
    }
    if (isSliderDown()) {
        valueAtPress_ = value();
    }
    emit Change();
}

void ScrollBar::OnSliderReleased()
{
    if (value() != valueAtPress_) {
        emit Change();
    }
}
