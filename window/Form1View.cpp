// SPDX-License-Identifier: MIT
// What the user adds to the picture: zoom and pan, the info box with the pixel under the
// pointer, and going to a frame by number. All of it redraws from the planes in memory; none of
// it moves the scroll bar, touches the timer or reads the file, and the fitted picture stays the
// designed one.
#include "window/FileSummary.h"
#include "window/Form1.h"

#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <algorithm>
#include <cmath>

namespace {

// How long the measured rate looks back.
constexpr qint64 kRateWindowMs = 1000;

} // namespace

// Offers A's planes as a frame only while A is loaded with at least one frame and each plane holds
// (MaxX+1)×(MaxY+1) samples; rows are packed, so the stride equals the width. Example: MaxX 319
// and MaxY 239 need 76,800 samples in each plane.
std::optional<Scaler::Frame> Form1::LoadedFrame() const
{
    const auto& s = state_;
    // Adding a 64-bit one widens each side before the sum, so a side at its type's top does not
    // wrap.
    const std::size_t size = static_cast<std::size_t>(s.MaxX + std::int64_t{1}) *
                             static_cast<std::size_t>(s.MaxY + std::int64_t{1});
    if (s.LoadState != 0 || s.FrameCount <= 0 || s.RedPlane.size() < size ||
        s.GreenPlane.size() < size || s.BluePlane.size() < size) {
        return std::nullopt;
    }
    return Scaler::Frame{s.RedPlane.data(), s.GreenPlane.data(), s.BluePlane.data(),
                         s.MaxX + 1,        s.MaxY + 1,          s.MaxX + 1};
}

void Form1::SetShownFrame(std::function<std::optional<Scaler::Frame>()> source)
{
    // An empty source falls back to A's own planes, so shownFrame_ is always callable;
    // CloseComparison passes {} to get back to A alone.
    shownFrame_ = source ? std::move(source) : [this] { return LoadedFrame(); };
}

void Form1::RedrawShown()
{
    // While comparing, the comparison's own drawing is used instead of drawing the single frame
    // from shownFrame_.
    if (Comparing()) {
        DrawCompared();
        return;
    }
    const auto frame = shownFrame_();
    // No frame, as when nothing is loaded or a plane is short, leaves the picture untouched.
    if (!frame) {
        return;
    }
    try {
        Dib_Related::DrawFrame(*Picture1, *frame);
        Picture1->Refresh();
    } catch (const std::exception&) {
        // As a frame that cannot be drawn: the picture stays as it was.
    }
}

void Form1::ApplyZoom(KeyTable::Action action)
{
    using KeyTable::Action;
    // Every zoom step needs the frame's size, so without a frame every key is ignored.
    const auto frame = shownFrame_();
    if (!frame) {
        return;
    }
    const int w = Picture1->ScaleWidth(), h = Picture1->ScaleHeight();
    const Zoom before = zoom_;
    const Zoom::Point centre{w / 2.0, h / 2.0};
    // Keys zoom about the picture's centre, and a pan moves a tenth of the picture, at least one
    // pixel: 321 wide pans by 32.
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
        // The four actions must stay consecutive and in this order in the enum: ZoomThree minus
        // ZoomOne plus one gives the whole factor 3.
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
        // Any other action returns before ZoomChanged, so neither cursor nor picture is touched.
        return;
    }
    ZoomChanged(before, *frame);
}

void Form1::ZoomChanged(const Zoom& before, const Scaler::Frame& frame)
{
    const int w = Picture1->ScaleWidth(), h = Picture1->ScaleHeight();
    Zoom old = before;
    // Redraws only when the fit state or the shown view differs, so a step that leaves the view
    // where it was costs no redraw; the cursor is followed either way.
    const bool same =
        old.Fitted() == zoom_.Fitted() && old.ShownView(frame.width, frame.height, w, h) ==
                                              zoom_.ShownView(frame.width, frame.height, w, h);
    FollowZoomCursor();
    if (!same) {
        RedrawShown();
    }
}

void Form1::FollowZoomCursor()
{
    // The open hand shows only when the zoomed view is wider or taller than the picture, so there
    // is something to pan to; during a drag the closed hand set by Picture1_Drag is left alone.
    const auto frame = shownFrame_();
    const int w = Picture1->ScaleWidth(), h = Picture1->ScaleHeight();
    bool pannable = false;
    if (frame) {
        if (const auto view = zoom_.ViewFor(frame->width, frame->height, w, h)) {
            pannable = view->width > w || view->height > h;
        }
    }
    if (!pannable) {
        Picture1->unsetCursor();
    } else if (!dragging_) {
        Picture1->setCursor(Qt::OpenHandCursor);
    }
}

void Form1::Picture1_ZoomWheel(int notches, QPointF position)
{
    const auto frame = shownFrame_();
    if (!frame || notches == 0) {
        return;
    }
    // Positions arrive in logical units and are scaled to device pixels, the units used for the
    // split and the picture's scale sizes: x 100 at ratio 2 anchors at 200.
    const qreal ratio = Picture1->devicePixelRatio();
    const Zoom::Point anchor{position.x() * ratio, position.y() * ratio};
    const int w = Picture1->ScaleWidth(), h = Picture1->ScaleHeight();
    const Zoom before = zoom_;
    // Each notch is one step about the same anchor, with a single ZoomChanged after them all, so a
    // fast wheel redraws once.
    for (int i = 0; i < std::abs(notches); ++i) {
        notches > 0 ? zoom_.StepIn(frame->width, frame->height, w, h, anchor)
                    : zoom_.StepOut(frame->width, frame->height, w, h, anchor);
    }
    ZoomChanged(before, *frame);
}

void Form1::Picture1_Drag(QPointF delta, bool held)
{
    // Recorded before any early return, so FollowZoomCursor learns of a release even when fitted.
    dragging_ = held;
    const auto frame = shownFrame_();
    if (!frame || zoom_.Fitted()) {
        return;
    }
    Picture1->setCursor(held ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    const qreal ratio = Picture1->devicePixelRatio();
    // Negated so the content follows the hand: a drag of +3 logical pixels at ratio 2 pans the
    // view by -6.
    const auto dx = static_cast<int>(std::lround(-delta.x() * ratio));
    const auto dy = static_cast<int>(std::lround(-delta.y() * ratio));
    // Sub-pixel motion, and a release without movement, only refresh the cursor, turning the
    // closed hand back to open or none.
    if (dx == 0 && dy == 0) {
        FollowZoomCursor();
        return;
    }
    const Zoom before = zoom_;
    zoom_.PanBy(dx, dy, frame->width, frame->height, Picture1->ScaleWidth(),
                Picture1->ScaleHeight());
    ZoomChanged(before, *frame);
}

void Form1::Picture1_Pointer(std::optional<QPointF> position)
{
    // An empty position means the pointer has left the picture; InfoLines then leaves out the
    // pixel readout.
    pointer_ = position;
    if (position) {
        WipeFollows(*position);
    }
    if (infoShown_) {
        Picture1->UpdateOverlay();
    }
}

void Form1::ToggleInfo()
{
    infoShown_ = !infoShown_;
    FollowPointer();
    // The overlay asks for its lines each time it paints, so they are built from the state at that
    // moment.
    Picture1->SetOverlay(infoShown_ ? std::function<QStringList()>([this] { return InfoLines(); })
                                    : std::function<QStringList()>());
}

void Form1::NoteTick()
{
    const qint64 now = clock_.elapsed();
    // Only tick times within the last second are kept, so the deque holds at most one second of
    // ticks.
    tickTimes_.push_back(now);
    while (!tickTimes_.empty() && tickTimes_.front() < now - kRateWindowMs) {
        tickTimes_.pop_front();
    }
}

QString Form1::MeasuredRate() const
{
    // No figure while stopped, with fewer than two ticks, or when the last tick is more than a
    // second old, so a stalled timer does not show an old rate.
    if (!Timer1->Enabled() || tickTimes_.size() < 2 ||
        clock_.elapsed() - tickTimes_.back() > kRateWindowMs) {
        return {};
    }
    const double span = static_cast<double>(tickTimes_.back() - tickTimes_.front());
    if (span <= 0) {
        return {};
    }
    // N ticks span N-1 intervals: 11 ticks over 400 ms give 25.0.
    return QString::number(1000.0 * static_cast<double>(tickTimes_.size() - 1) / span, 'f', 1);
}

QStringList Form1::InfoLines()
{
    QStringList lines;
    const auto frame = shownFrame_();
    if (state_.LoadState != 0 || state_.FilePath.empty()) {
        lines << tr("No animation loaded");
        return lines;
    }
    if (Comparing()) {
        CompareInfo(lines);
    } else {
        lines
            << QFileInfo(QFile::decodeName(QByteArray::fromStdString(state_.FilePath))).fileName();
    }
    lines << tr("frame %1 / %2").arg(HScroll1->Value()).arg(state_.FrameCount);
    lines << QString::fromUtf8("%1 × %2")
                 .arg(state_.MaxX + std::int64_t{1})
                 .arg(state_.MaxY + std::int64_t{1});
    const int w = Picture1->ScaleWidth(), h = Picture1->ScaleHeight();
    if (frame) {
        const int percent = zoom_.Percent(frame->width, frame->height, w, h);
        lines << (zoom_.Fitted() ? tr("fit %1 %").arg(percent) : tr("%1 %").arg(percent));
    }
    const int interval = Timer1->Interval();
    // An interval of 40 ms reads as 25 fps asked; a zero interval would divide by zero, so it gets
    // its own text.
    QString rate = interval > 0 ? tr("%1 fps asked").arg(1000.0 / interval, 0, 'g', 4)
                                : tr("no ticks (interval 0)");
    if (const QString measured = MeasuredRate(); !measured.isEmpty()) {
        rate += tr(", %1 measured").arg(measured);
    }
    lines << rate;
    if (frame && pointer_) {
        const qreal ratio = Picture1->devicePixelRatio();
        // The pointer is floored to a device pixel, then mapped through the shown view to a source
        // column and row; a point off the frame, such as a border around a fitted frame, reports
        // the pointer outside.
        const auto x = static_cast<std::int32_t>(std::floor(pointer_->x() * ratio));
        const auto y = static_cast<std::int32_t>(std::floor(pointer_->y() * ratio));
        const Scaler::View view = zoom_.ShownView(frame->width, frame->height, w, h);
        std::int32_t column = 0, row = 0;
        if (x >= 0 && y >= 0 && x < w && y < h &&
            Scaler::SourcePixelAt(view, frame->width, frame->height, x, y, column, row)) {
            const auto at =
                static_cast<std::size_t>(row) * static_cast<std::size_t>(frame->stride) +
                static_cast<std::size_t>(column);
            if (Comparing()) {
                CompareReadout(lines, column, row);
            } else {
                lines << tr("x %1, y %2: R %3 G %4 B %5")
                             .arg(column)
                             .arg(row)
                             .arg(frame->red[at])
                             .arg(frame->green[at])
                             .arg(frame->blue[at]);
            }
        } else {
            lines << tr("pointer outside the frame");
        }
    }
    return lines;
}

void Form1::GoToFrame()
{
    if (state_.LoadState != 0 || state_.FrameCount <= 0) {
        return;
    }
    QInputDialog dialog(this);
    dialog.setWindowTitle(kTitle);
    dialog.setInputMode(QInputDialog::IntInput);
    dialog.setLabelText(tr("Go to frame (0 to %1):").arg(HScroll1->Max()));
    // Max is floored at 0 so the range stays valid; the value is clamped again below so the
    // narrowing to the scroll bar's 16-bit value cannot overflow.
    dialog.setIntRange(0, std::max<int>(HScroll1->Max(), 0));
    dialog.setIntValue(HScroll1->Value());
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // As a click on the scroll bar: the change handler shows the frame.
    HScroll1->SetValue(static_cast<std::int16_t>(
        std::clamp<int>(dialog.intValue(), 0, std::max<int>(HScroll1->Max(), 0))));
}

void Form1::ApplyViewing()
{
    // The picture asks this callback for its view on each draw, so zoom_ governs every drawing,
    // the designed frame display included.
    Picture1->SetViewSource(
        [this](std::int32_t frameWidth, std::int32_t frameHeight, int width, int height) {
            return zoom_.ViewFor(frameWidth, frameHeight, width, height);
        });
    // The picture has the keys first, so that Space plays rather than pressing the Load button;
    // Tab still goes on to every control.
    Picture1->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(Picture1, Command1);
    Picture1->setFocus();
    // The clock started here is the time base for the tick times NoteTick records.
    clock_.start();
}

QString Form1::OpenFolder() const
{
    if (state_.FilePath.empty()) {
        // With no file loaded yet, the dialog gets no starting folder.
        return {};
    }
    return QFileInfo(QFile::decodeName(QByteArray::fromStdString(state_.FilePath))).absolutePath();
}

void Form1::LoadFitted(const std::string& path)
{
    // A new file starts fitted; the old zoom is kept to be put back if the load throws or is
    // refused.
    const Zoom before = zoom_;
    zoom_.Fit();
    try {
        Module1::LoadSequence(state_, *this, path);
    } catch (...) {
        zoom_ = before;
        FollowZoomCursor();
        throw;
    }
    // A nonzero LoadState after the call means the file was refused.
    if (state_.LoadState != 0) {
        zoom_ = before; // refused: the picture keeps what it showed, as it showed it
    } else if (Comparing()) {
        // Clearing statsOf_ makes ShowCompared measure the difference again, since the new A's
        // fill values could match the old ones.
        statsOf_ = {};                      // another A, whatever its version
        ShowFrameOrSkip(HScroll1->Value()); // the new A compared with B
    }
    FollowZoomCursor();
}
