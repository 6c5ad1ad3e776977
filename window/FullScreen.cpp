// SPDX-License-Identifier: MIT
#include "window/FullScreen.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindowStateChangeEvent>

void FullScreen::Set(bool on)
{
    if (on == window_.isFullScreen()) {
        return;
    }
    if (on) {
        windowedSize_ = window_.size(); // what leaving fullscreen comes back to
    }
    on ? window_.showFullScreen() : window_.showNormal();
}

void FullScreen::Toggle()
{
    Set(!window_.isFullScreen());
}

void FullScreen::StateChanged(const QWindowStateChangeEvent& event)
{
    // Only a switch to or from fullscreen that took place draws the frame again, once the window
    // has the size it brings (now, or with a resize still to come); a request that changed
    // nothing (no window manager) leaves later resizes ordinary ones, which draw nothing.
    if (event.oldState().testFlag(Qt::WindowFullScreen) == window_.isFullScreen()) {
        return;
    }
    redrawAtSize_ = window_.isFullScreen() ? window_.screen()->geometry().size()
                    : windowedSize_        ? *windowedSize_
                                           : window_.normalGeometry().size();
    Resized();
}

void FullScreen::Resized()
{
    if (redrawAtSize_ && window_.size() == *redrawAtSize_) {
        redrawAtSize_.reset();
        redraw_();
    }
}
