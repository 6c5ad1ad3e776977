// SPDX-License-Identifier: MIT
// The user's view of the picture: zoom and pan, the pointer, the info box with its readout, and
// the measured playback rate. All of it redraws from the frames in memory through the content's
// narrow interface; none of it moves the scroll bar, touches the timer or reads a file, and the
// fitted picture stays the designed one.
#pragma once

#include "core/Module1.h"
#include "window/KeyTable.h"
#include "window/PictureContent.h"
#include "window/Zoom.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QStringList>
#include <deque>
#include <optional>

class PictureBox;
class ScrollBar;
class Timer;

class PictureView : public QObject
{
    Q_OBJECT
public:
    // `a` and `frames` say which frame of how many is shown, `timer` the rate asked and measured.
    PictureView(PictureBox& picture, PictureContent& content, const Module1::ViewerState& a,
                const ScrollBar& frames, const Timer& timer);

    const Zoom& PictureZoom() const { return zoom_; }
    // Back to the fitted picture, as for a newly loaded animation; draws nothing.
    void Fit();
    // A zoom or pan key: the picture is drawn for the window as it is now whenever that changes
    // what it shows.
    void ZoomKey(KeyTable::Action action);
    // Draws again from the frames in memory with the current zoom and pan.
    void Redraw() { content_.Redraw(); }

    void ToggleInfo();
    bool InfoShown() const { return infoShown_; }
    // What the info box says now: file, frame, size, zoom, rates and the pixel under the pointer.
    QStringList InfoLines();

    // A playback tick began (for the measured rate), and ended with its frame shown.
    void NoteTick();
    void TickShown();
    // The content changed what follows the pointer or what can be panned.
    void ContentChanged();

public slots:
    void ZoomWheel(int notches, QPointF position);
    void Drag(QPointF delta, bool held);
    void PointerMoved(std::optional<QPointF> position);

private:
    void ZoomChanged(const Zoom& before, const Scaler::Frame& frame);
    void FollowZoomCursor();
    void FollowPointer();
    QString RateLine() const;
    // The info box when it is on, else the content's corner mark, if any.
    void ApplyOverlay();
    QString MeasuredRate() const;
    int DevicePixels(qreal logical) const;

    PictureBox& picture_;
    PictureContent& content_;
    const Module1::ViewerState& a_;
    const ScrollBar& frames_;
    const Timer& timer_;
    Zoom zoom_;
    bool dragging_ = false;
    bool infoShown_ = false;
    std::optional<QPointF> pointer_; // over the picture, in its own pixels
    QElapsedTimer clock_;
    std::deque<qint64> tickTimes_; // of the last second's ticks, for the measured rate
};
