// SPDX-License-Identifier: MIT
#include "window/ScrollBar.h"

#include <QPainter>
#include <QProxyStyle>
#include <QScopedValueRollback>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>

namespace {

// The application's own style, drawing the bar through a painter clipped to the bar. Without a
// clip of its own, Qt's raster engine draws a long translucent line (Fusion's groove edges) pixel
// by pixel through its span blender, which hands every few dozen pixels to the global thread
// pool and waits; with a clip rectangle its line drawer writes the same pixels directly. The bar
// is redrawn on every playback tick, so this is most of what drawing it costs
// (docs/performance.md).
class ClippedStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override
    {
        painter->save();
        painter->setClipRect(option->rect, Qt::IntersectClip);
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        painter->restore();
    }
};

} // namespace

ScrollBar::ScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent)
{
    setRange(0, 0);
    // A style that cannot be made again by name (one set from code) is kept as it is.
    if (QStyle* own = QStyleFactory::create(style()->name())) {
        auto* clipped = new ClippedStyle(own); // owns `own`
        clipped->setParent(this);
        setStyle(clipped);
    }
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

void ScrollBar::StepBy(std::int64_t frames)
{
    const std::int64_t last = std::max<int>(Max(), 0);
    SetValue(static_cast<std::int16_t>(std::clamp<std::int64_t>(Value() + frames, 0, last)));
}
