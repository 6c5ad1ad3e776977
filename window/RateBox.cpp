// SPDX-License-Identifier: MIT
#include "window/RateBox.h"

#include <QLineEdit>
#include <QObject>

namespace RateBox {

void ShowUsable(QLineEdit& box, bool usable)
{
    if (usable) {
        box.setPalette(QPalette());
        box.setToolTip(QObject::tr("Frames per second"));
        return;
    }
    // Qt has no colour for errors: the text field's own background, a third of the way to red,
    // reads as one on light and dark themes alike.
    QPalette tinted = box.parentWidget() ? box.parentWidget()->palette() : box.palette();
    const QColor base = tinted.color(QPalette::Base);
    const QColor red(220, 40, 40);
    tinted.setColor(QPalette::Base,
                    QColor((base.red() * 2 + red.red()) / 3, (base.green() * 2 + red.green()) / 3,
                           (base.blue() * 2 + red.blue()) / 3));
    box.setPalette(tinted);
    box.setToolTip(QObject::tr(
        "Frames per second. This text gives no usable rate, so the previous rate stays."));
}

} // namespace RateBox
