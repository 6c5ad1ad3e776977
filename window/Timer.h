// SPDX-License-Identifier: MIT
// The playback timer: ticks every Interval() ms while enabled; an interval of 0 gives no ticks.
// Uses a precise timer and Qt's fixed-rate scheduling, so ticks do not drift.
#pragma once

#include <QObject>
#include <QTimer>

class Timer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxInterval = 65535;

    explicit Timer(QObject* parent = nullptr);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    int Interval() const { return interval_; }
    // Restarts the countdown when enabled. Values outside 0..65535 are ignored.
    void SetInterval(int milliseconds);

signals:
    void Tick();

private:
    void Apply();

    QTimer timer_;
    bool enabled_ = false;
    int interval_ = 0;
};
