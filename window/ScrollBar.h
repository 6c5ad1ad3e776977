// SPDX-License-Identifier: MIT
// The frame scroll bar, with the events the viewer expects:
//   Change: the position changed from code (always, even while the user holds the thumb), by an
//           arrow or track click, a key, the wheel, or at the end of a thumb drag (raised at
//           once, nested inside SetValue);
//   Scroll: the position follows the thumb while the user drags it.
#pragma once

#include "core/Toolkit.h"

#include <QScrollBar>

class ScrollBar : public QScrollBar, public Toolkit::ScrollBar
{
    Q_OBJECT
public:
    explicit ScrollBar(QWidget* parent = nullptr);

    std::int16_t Value() const override { return static_cast<std::int16_t>(value()); }
    void SetValue(std::int16_t position) override;
    std::int16_t Max() const override { return max_; }
    void SetMax(std::int16_t max) override;
    std::int16_t LargeChange() const override { return static_cast<std::int16_t>(pageStep()); }
    void SetLargeChange(std::int16_t step) override { setPageStep(step); }
    // Moves by `frames` (any number), kept inside 0 to Max(); the change handler follows.
    void StepBy(std::int64_t frames);

signals:
    void Change();
    void Scroll();

private:
    void OnValueChanged();
    void OnSliderReleased();

    std::int16_t max_ = 0;
    // Where the thumb was when pressed, or where the program last put it while held: letting go
    // elsewhere ends a drag.
    int valueAtPress_ = 0;
    bool settingFromCode_ = false;
};
