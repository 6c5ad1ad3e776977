// SPDX-License-Identifier: MIT
#include "window/Timer.h"

Timer::Timer(QObject* parent) : QObject(parent)
{
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &Timer::Tick);
}

void Timer::SetEnabled(bool enabled)
{
    if (enabled != enabled_) {
        enabled_ = enabled;
        Apply();
    }
}

void Timer::SetInterval(int milliseconds)
{
    if (milliseconds < 0 || milliseconds > kMaxInterval) {
        return;
    }
    interval_ = milliseconds;
    Apply();
}

void Timer::Apply()
{
    // QTimer treats 0 as "whenever the event loop is idle"; here it means no ticks at all.
    if (enabled_ && interval_ > 0) {
        timer_.start(interval_);
    } else {
        timer_.stop();
    }
}
