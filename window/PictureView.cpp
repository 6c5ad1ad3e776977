// SPDX-License-Identifier: MIT
#include "window/PictureView.h"

#include "window/PictureBox.h"
#include "window/ScrollBar.h"
#include "window/Timer.h"

#include <algorithm>
#include <cmath>

namespace {

// How long the measured rate looks back.
constexpr qint64 kRateWindowMs = 1000;

} // namespace

// Installs zoom_ as the picture's view source, so each draw asks it for the view of the frame at
// the size being drawn to. It also starts clock_, which gives the tick times in NoteTick and the
// age check in MeasuredRate one shared origin.
PictureView::PictureView(PictureBox& picture, PictureContent& content,
                         const Module1::ViewerState& a, const ScrollBar& frames, const Timer& timer)
    : QObject(&picture), picture_(picture), content_(content), a_(a), frames_(frames), timer_(timer)
{
    picture_.SetViewSource(
        [this](std::int32_t frameWidth, std::int32_t frameHeight, int width, int height) {
            return zoom_.ViewFor(frameWidth, frameHeight, width, height);
        });
    clock_.start();
}

void PictureView::Fit()
{
    // Only the zoom is reset here; the cursor must follow because a fitted picture may no longer
    // be pannable.
    zoom_.Fit();
    FollowZoomCursor();
}

void PictureView::ZoomKey(KeyTable::Action action)
{
    using KeyTable::Action;
    const auto frame = content_.ReferenceFrame();
    // Without a reference frame nothing is shown, so every key is ignored.
    if (!frame) {
        return;
    }
    const int w = picture_.ScaleWidth(), h = picture_.ScaleHeight();
    // Kept so ZoomChanged can tell whether the key changed what is shown.
    const Zoom before = zoom_;
    const Zoom::Point centre{w / 2.0, h / 2.0};
    // A pan key moves a tenth of the picture, but at least one pixel: 1000 pixels wide pans 100,
    // and 5 wide pans 1 rather than 0.
    const int panX = std::max(1, w / 10), panY = std::max(1, h / 10);
    switch (action) {
    case Action::ZoomIn:
        zoom_.StepIn(frame->width, frame->height, w, h, centre);
        break;
    case Action::ZoomOut:
        zoom_.StepOut(frame->width, frame->height, w, h, centre);
        break;
    case Action::ZoomFit:
        zoom_.Fit();
        break;
    case Action::ZoomOne:
    case Action::ZoomTwo:
    case Action::ZoomThree:
    case Action::ZoomFour:
        // Relies on ZoomOne to ZoomFour being consecutive in Action: ZoomThree gives 3 - 1 + 1 =
        // 3, so SetWhole(3).
        zoom_.SetWhole(static_cast<int>(action) - static_cast<int>(Action::ZoomOne) + 1,
                       frame->width, frame->height, w, h);
        break;
    case Action::PanLeft:
    case Action::PanRight:
        zoom_.PanBy(action == Action::PanLeft ? -panX : panX, 0, frame->width, frame->height, w, h);
        break;
    case Action::PanUp:
    case Action::PanDown:
        zoom_.PanBy(0, action == Action::PanUp ? -panY : panY, frame->width, frame->height, w, h);
        break;
    default:
        // Any other action is not a zoom key; it leaves the cursor and the picture alone.
        return;
    }
    ZoomChanged(before, *frame);
}

void PictureView::ZoomChanged(const Zoom& before, const Scaler::Frame& frame)
{
    const int w = picture_.ScaleWidth(), h = picture_.ScaleHeight();
    Zoom old = before;
    // The zoom counts as unchanged only when both the fitted state and the view shown at the
    // current size agree.
    const bool same =
        old.Fitted() == zoom_.Fitted() && old.ShownView(frame.width, frame.height, w, h) ==
                                              zoom_.ShownView(frame.width, frame.height, w, h);
    // The cursor is updated even when nothing is redrawn, because a resize can make the same zoom
    // pannable or not.
    FollowZoomCursor();
    // A picture drawn before a resize is redrawn for the window as it is now, even when the zoom
    // itself stays.
    if (!same || !content_.ShowsCurrentView()) {
        content_.Redraw();
    }
}

void PictureView::FollowZoomCursor()
{
    const auto frame = content_.ReferenceFrame();
    const int w = picture_.ScaleWidth(), h = picture_.ScaleHeight();
    bool pannable = false;
    if (frame) {
        if (const auto view = zoom_.ViewFor(frame->width, frame->height, w, h)) {
            // Pannable when the zoomed frame is larger than the picture in either direction.
            pannable = view->width > w || view->height > h;
        }
    }
    if (!pannable) {
        picture_.unsetCursor();
    } else if (!dragging_) {
        picture_.setCursor(Qt::OpenHandCursor);
    }
}

void PictureView::FollowPointer()
{
    // The pointer matters without a button held for the info box's readout and the wipe.
    picture_.setMouseTracking(infoShown_ || content_.FollowsPointer());
}

void PictureView::ContentChanged()
{
    FollowPointer();
    FollowZoomCursor();
    ApplyOverlay();
}

// The overlay lambdas read the state each time they run, so the box follows later changes once
// UpdateOverlay repaints.
void PictureView::ApplyOverlay()
{
    if (infoShown_) {
        picture_.SetOverlay([this] { return InfoLines(); });
    } else if (!content_.CornerMark().isEmpty()) {
        picture_.SetOverlay([this] { return QStringList{content_.CornerMark()}; });
    } else {
        picture_.SetOverlay({});
    }
}

int PictureView::DevicePixels(qreal logical) const
{
    // Logical to device pixels, rounded to the nearest: 10.4 at ratio 1.5 gives 15.6, so 16.
    return static_cast<int>(std::lround(logical * picture_.devicePixelRatio()));
}

void PictureView::ZoomWheel(int notches, QPointF position)
{
    const auto frame = content_.ReferenceFrame();
    if (!frame || notches == 0) {
        return;
    }
    const qreal ratio = picture_.devicePixelRatio();
    // The anchor is in device pixels, the same units as ScaleWidth and ScaleHeight, so the frame
    // pixel under the pointer stays there.
    const Zoom::Point anchor{position.x() * ratio, position.y() * ratio};
    const int w = picture_.ScaleWidth(), h = picture_.ScaleHeight();
    const Zoom before = zoom_;
    // One step per notch: -3 steps out three times about the anchor. Because before is taken once,
    // all the notches lead to a single redraw.
    for (int i = 0; i < std::abs(notches); ++i) {
        notches > 0 ? zoom_.StepIn(frame->width, frame->height, w, h, anchor)
                    : zoom_.StepOut(frame->width, frame->height, w, h, anchor);
    }
    ZoomChanged(before, *frame);
}

void PictureView::Drag(QPointF delta, bool held)
{
    // Recorded before the early return, so FollowZoomCursor keeps the closed hand for any drag.
    dragging_ = held;
    const auto frame = content_.ReferenceFrame();
    if (!frame || zoom_.Fitted()) {
        return;
    }
    picture_.setCursor(held ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    // Negated so the picture moves with the pointer: dragging right shifts the view's origin left.
    const int dx = DevicePixels(-delta.x()), dy = DevicePixels(-delta.y());
    if (dx == 0 && dy == 0) {
        // A sub-pixel move does not pan, but the cursor is still brought in line with the zoom.
        FollowZoomCursor();
        return;
    }
    const Zoom before = zoom_;
    zoom_.PanBy(dx, dy, frame->width, frame->height, picture_.ScaleWidth(), picture_.ScaleHeight());
    ZoomChanged(before, *frame);
}

void PictureView::PointerMoved(std::optional<QPointF> position)
{
    pointer_ = position;
    // The content gets a device-pixel column for the wipe; pointer_ keeps the position as given,
    // and InfoLines scales it by the ratio.
    content_.PointerAt(position ? std::optional<int>(DevicePixels(position->x())) : std::nullopt);
    if (infoShown_) {
        picture_.UpdateOverlay();
    }
}

void PictureView::ToggleInfo()
{
    infoShown_ = !infoShown_;
    FollowPointer();
    ApplyOverlay();
}

void PictureView::NoteTick()
{
    const qint64 now = clock_.elapsed();
    tickTimes_.push_back(now);
    // Only ticks within 1000 ms of this one are kept: at now = 2500, every tick before 1500 is
    // dropped.
    while (!tickTimes_.empty() && tickTimes_.front() < now - kRateWindowMs) {
        tickTimes_.pop_front();
    }
}

void PictureView::TickShown()
{
    if (infoShown_) {
        // The measured rate moved, even when the picture did not; laid out after the frame
        // changed, the box's lines are those the paint will show.
        picture_.UpdateOverlay();
    }
}

QString PictureView::MeasuredRate() const
{
    // Empty while the timer is off, before two ticks, or when the last tick is over a second old,
    // as when playback has stalled.
    if (!timer_.Enabled() || tickTimes_.size() < 2 ||
        clock_.elapsed() - tickTimes_.back() > kRateWindowMs) {
        return {};
    }
    const double span = static_cast<double>(tickTimes_.back() - tickTimes_.front());
    if (span <= 0) {
        return {};
    }
    // The number of intervals over their span: 11 ticks across 500 ms give 10 × 1000 / 500 = 20.0.
    return QString::number(1000.0 * static_cast<double>(tickTimes_.size() - 1) / span, 'f', 1);
}

QString PictureView::RateLine() const
{
    const int interval = timer_.Interval();
    // The asked rate comes from the interval, to four significant digits: 40 ms gives 25, and 30
    // ms gives 33.33.
    QString rate = interval > 0 ? tr("%1 fps asked").arg(1000.0 / interval, 0, 'g', 4)
                                : tr("no ticks (interval 0)");
    if (const QString measured = MeasuredRate(); !measured.isEmpty()) {
        rate += tr(", %1 measured").arg(measured);
    }
    return rate;
}

QStringList PictureView::InfoLines()
{
    QStringList lines;
    // A nonzero LoadState or an empty path counts as nothing loaded, and the box gives that single
    // line.
    if (a_.LoadState != 0 || a_.FilePath.empty()) {
        lines << tr("No animation loaded");
        return lines;
    }
    const auto frame = content_.ReferenceFrame();
    content_.DescribeFiles(lines);
    lines << tr("frame %1 / %2").arg(frames_.Value()).arg(a_.FrameCount);
    // MaxX and MaxY are the last indices, so one is added, in 64 bits so that the addition cannot
    // overflow.
    lines << QString::fromUtf8("%1 × %2")
                 .arg(a_.MaxX + std::int64_t{1})
                 .arg(a_.MaxY + std::int64_t{1});
    if (frame) {
        const int w = picture_.ScaleWidth(), h = picture_.ScaleHeight();
        const int percent = zoom_.Percent(frame->width, frame->height, w, h);
        lines << (zoom_.Fitted() ? tr("fit %1 %").arg(percent) : tr("%1 %").arg(percent));
    }
    lines << RateLine();
    if (frame && pointer_) {
        const qreal ratio = picture_.devicePixelRatio();
        // The readout needs both a shown frame and a pointer over the picture; the position is
        // floored to the device pixel it falls in.
        content_.Readout(lines, static_cast<int>(std::floor(pointer_->x() * ratio)),
                         static_cast<int>(std::floor(pointer_->y() * ratio)));
    }
    return lines;
}
