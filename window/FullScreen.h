// SPDX-License-Identifier: MIT
// Fullscreen on and off for the main window. A switch that took place draws the frame on screen
// again once the window has the size it brings; every other resize draws nothing, as designed.
#pragma once

#include <QSize>
#include <functional>
#include <optional>

class QWidget;
class QWindowStateChangeEvent;

class FullScreen
{
public:
    FullScreen(QWidget& window, std::function<void()> redraw)
        : window_(window), redraw_(std::move(redraw))
    {
    }

    void Set(bool on);
    void Toggle();
    // From the window's own events.
    void StateChanged(const QWindowStateChangeEvent& event);
    void Resized();

private:
    QWidget& window_;
    std::function<void()> redraw_;
    // Set when the window's fullscreen state has changed: the size it is to have, at which the
    // frame on screen is drawn again.
    std::optional<QSize> redrawAtSize_;
    std::optional<QSize> windowedSize_; // before the last switch to fullscreen
};
