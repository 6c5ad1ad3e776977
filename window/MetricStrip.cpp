// SPDX-License-Identifier: MIT
#include "window/MetricStrip.h"

#include "core/Comparison.h"
#include "core/MemoryBudget.h"
#include "core/PsnrText.h"
#include "window/MetricPlot.h"
#include "window/PictureBox.h"
#include "window/ScrollBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// The strip's height: a quarter of the picture, within these bounds, and never more than half of
// it.
constexpr int kLeastHeight = 52, kMostHeight = 120;
// Area gives an empty rectangle when the picture is narrower than this, so the charts are never
// squeezed below it.
constexpr int kLeastWidth = 120;
// How often the strip looks at the measure's progress while it runs.
constexpr int kPollMs = 100;
// The colour of the line PaintFigures draws down through both charts at the frame the scroll bar
// is on.
const QColor kMarker(0, 210, 255);

QString FromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

// "frame 12: PSNR 37.16 dB, SSIM 0.9870", as the figures stand for the frame on screen.
QString FrameLine(const FrameMetrics::MetricSeries* series, std::int32_t k)
{
    const QString frame = QString("frame %1: ").arg(k);
    // With no series, or at or past the count of frames done, the frame has no figures yet.
    if (!series || k >= series->FramesDone()) {
        return frame + "not measured yet";
    }
    const auto& metrics = series->At(k);
    // A done frame without metrics is described by its frame of B, k plus the offset, since A's
    // frame k is paired with B's k + offset.
    if (!metrics) {
        return frame + FromStd(Comparison::NoFrameText(k + series->Offset()));
    }
    // Identical comes before PSNR, because an identical frame has no finite PSNR to print.
    if (metrics->difference.Identical()) {
        return frame + "identical";
    }
    return frame + "PSNR " + FromStd(FrameDifference::DbText(metrics->Psnr())) + " dB, SSIM " +
           FromStd(FrameDifference::SsimFigure(metrics->ssim.overall));
}

QFont StripFont(const QFont& font)
{
    QFont small = font;
    // Every caller takes its font from here, so the layout FrameAt hit-tests with is the same one
    // Paint draws with.
    small.setPointSizeF(font.pointSizeF() * 0.85);
    return small;
}

} // namespace

// As a child of the picture, the strip goes when the picture does; the timer starts only in
// Measure.
MetricStrip::MetricStrip(PictureBox& picture, const ScrollBar& frames)
    : QObject(&picture), picture_(picture), frames_(frames)
{
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &MetricStrip::Poll);
    picture_.AddLayer([this](QPainter& painter) { Paint(painter); });
    picture_.installEventFilter(this);
}

MetricStrip::~MetricStrip()
{
    // Every thread is told to stop before any is waited for.
    if (job_) {
        job_->Cancel();
    }
    for (const auto& job : retiring_) {
        job->Cancel();
    }
}

void MetricStrip::Measure(const std::string& pathA, const Module1::RawSettling& rawA,
                          const std::string& pathB, const Module1::RawSettling& rawB,
                          std::int32_t offset, std::uint64_t heldBytes)
{
    Retire();
    pair_ = Pair{pathA, pathB, offset};
    refusal_.reset();
    // A new number makes chartsOf_ differ, so the charts are redrawn even when the new measure has
    // the same frames done, size and ratio as the last one (say 0 done for both).
    ++measures_;
    try {
        Module1::OpenedSource a = Module1::OpenSource(pathA, rawA);
        Module1::OpenedSource b = Module1::OpenSource(pathB, rawB);
        // When both sources were rejected, A's reason is the one shown.
        if (a.rejection || b.rejection) {
            refusal_ = FromStd(a.rejection ? *a.rejection : *b.rejection); // changed since opened
        } else if (MemoryBudget::Add(heldBytes, MetricJob::BytesFor(*a.source, *b.source)) >
                   MemoryBudget::Budget(MemoryBudget::Current())) {
            refusal_ = tr("not measured: there is not enough memory for two more frames");
        } else {
            job_ = std::make_unique<MetricJob>(std::move(a.source), std::move(b.source), offset);
        }
    } catch (const std::exception& e) {
        // Any exception while opening or starting becomes the refusal; job_ then stays empty.
        refusal_ = QString::fromLocal8Bit(e.what());
    }
    // Started even when refused: the first Poll finds nothing running and nothing retiring, stops
    // the timer, and repaints the strip once with the refusal.
    poll_.start();
    picture_.update(Area());
}

void MetricStrip::Stop()
{
    // Taken before pair_ is reset, since Area is empty once Shown is false; updating the old
    // rectangle erases the strip.
    const QRect was = Area();
    Retire();
    pair_.reset();
    refusal_.reset();
    ++measures_;
    picture_.update(was);
}

void MetricStrip::Retire()
{
    if (!job_) {
        return;
    }
    job_->Cancel();
    // A thread still on its frame is let finish it in the background rather than held up for.
    if (!job_->Returned()) {
        // The moved-from job_ is then reset harmlessly; a job that has already returned is
        // destroyed by the reset instead.
        retiring_.push_back(std::move(job_));
    }
    job_.reset();
}

void MetricStrip::Poll()
{
    // Destroying a returned retiring job releases the memory HeldBytes counted for it.
    std::erase_if(retiring_, [](const auto& job) { return job->Returned(); });
    const bool running = job_ && !job_->Returned();
    if (!running && retiring_.empty()) {
        poll_.stop();
    }
    // Repaints when the frames done differ from those charted (40 now against 37 drawn), once more
    // when the job stops, and whenever no job exists, so a refusal shows.
    if (Shown() && (!job_ || job_->Series().FramesDone() != chartsOf_.done || !running)) {
        picture_.update(Area());
    }
}

bool MetricStrip::Toggle()
{
    if (!pair_) {
        return false;
    }
    const QRect was = Area();
    wanted_ = !wanted_;
    // The union covers both directions: hiding, the new area is empty and the old one is cleared;
    // showing, the old one is empty.
    picture_.update(was.united(Area()));
    return true;
}

const FrameMetrics::MetricSeries* MetricStrip::Series() const
{
    return job_ ? &job_->Series() : nullptr;
}

bool MetricStrip::Finished() const
{
    return !job_ || job_->Returned();
}

std::int32_t MetricStrip::WorstFrame() const
{
    return job_ ? job_->Series().WorstFrame() : -1;
}

std::int32_t MetricStrip::NextWorse(std::int32_t k) const
{
    if (!job_) {
        return -1;
    }
    const FrameMetrics::MetricSeries& series = job_->Series();
    // A frame without figures has no rank to continue from, so the search starts at the worst.
    return series.At(k) ? series.NextWorse(k) : series.WorstFrame();
}

QString MetricStrip::Progress() const
{
    if (refusal_) {
        return *refusal_;
    }
    if (!job_) {
        return {};
    }
    if (const auto failure = job_->Failure()) {
        return FromStd(*failure);
    }
    const FrameMetrics::MetricSeries& series = job_->Series();
    if (!series.Finished()) {
        // The max avoids dividing by zero with no frames; 64 bits keep done × 100 from
        // overflowing. 37 of 90 done gives 3700 / 90 = 41, "measuring 41 %".
        const std::int64_t frames = std::max(series.FrameCount(), 1);
        return tr("measuring %1 %").arg(std::int64_t{series.FramesDone()} * 100 / frames);
    }
    const std::int32_t worst = series.WorstFrame();
    // Finished, yet no frame has figures.
    if (worst < 0) {
        return tr("no frame measured");
    }
    const auto& metrics = series.At(worst);
    // Identical frames have no finite PSNR, so when even the lowest is identical, so is every
    // measured frame.
    return metrics->difference.Identical()
               ? tr("all frames identical")
               : tr("worst: frame %1, %2 dB")
                     .arg(worst)
                     .arg(FromStd(FrameDifference::DbText(metrics->Psnr())));
}

std::uint64_t MetricStrip::HeldBytes() const
{
    // The current job counts only until its thread returns; each retiring job counts for as long
    // as it is kept.
    std::uint64_t bytes = job_ && !job_->Returned() ? job_->HeldBytes() : 0;
    for (const auto& job : retiring_) {
        bytes += job->HeldBytes();
    }
    return bytes;
}

QRect MetricStrip::Area() const
{
    if (!Shown()) {
        return {};
    }
    const QRect all = picture_.rect();
    // A picture 300 high gets 75; one 1000 high gets 120; one 80 high would get 52, which is more
    // than half of 80, so the strip is not shown.
    const int height = std::clamp(all.height() / 4, kLeastHeight, kMostHeight);
    if (all.height() < 2 * height || all.width() < kLeastWidth) {
        return {};
    }
    return {0, all.height() - height, all.width(), height};
}

std::optional<std::int32_t> MetricStrip::FrameAt(QPoint point) const
{
    const QRect area = Area();
    const FrameMetrics::MetricSeries* series = Series();
    if (!area.contains(point) || !series || series->FrameCount() <= 0) {
        return std::nullopt;
    }
    const MetricPlot::Layout layout = MetricPlot::LayOut(area.size(), StripFont(picture_.font()));
    // The layout is in the strip's own pixels, so x is made relative to it; the PSNR chart's span
    // decides the frame for any point in the strip.
    return MetricPlot::FrameAtX(point.x() - area.left(), layout.psnr, series->FrameCount());
}

const QImage& MetricStrip::ChartsFor(const QRect& area)
{
    const FrameMetrics::MetricSeries* series = Series();
    // Any change of measure, frames done (-1 with no series), size or device-pixel ratio redraws
    // the whole image; otherwise repaints reuse it.
    const ChartsOf now{measures_, series ? series->FramesDone() : -1, area.size(),
                       picture_.devicePixelRatio()};
    if (!(now == chartsOf_)) {
        charts_ =
            series ? MetricPlot::Charts(*series, area.size(), now.ratio, StripFont(picture_.font()))
                   : QImage();
        chartsOf_ = now;
    }
    return charts_;
}

void MetricStrip::Paint(QPainter& painter)
{
    const QRect area = Area();
    if (area.isEmpty()) {
        return;
    }
    // Translucent, so the picture shows dimly through the charts' transparent parts.
    painter.fillRect(area, QColor(0, 0, 0, 170));
    painter.drawImage(area.topLeft(), ChartsFor(area));
    PaintFigures(painter, area);
}

void MetricStrip::PaintFigures(QPainter& painter, const QRect& area)
{
    const QFont font = StripFont(picture_.font());
    painter.setFont(font);
    const MetricPlot::Layout layout = MetricPlot::LayOut(area.size(), font);
    const std::int32_t k = frames_.Value();
    const FrameMetrics::MetricSeries* series = Series();
    if (series && series->FrameCount() > 0 && k < series->FrameCount()) {
        const auto [from, to] = MetricPlot::SpanOf(k, layout.psnr, series->FrameCount());
        // The marker sits at the middle of the frame's span: 100 frames over a 400-pixel chart
        // give each frame 4 pixels.
        const qreal x = area.left() + (from + to) / 2;
        painter.setPen(QPen(kMarker, 1));
        painter.drawLine(QPointF(x, area.top() + layout.psnr.top()),
                         QPointF(x, area.top() + layout.ssim.bottom()));
    }
    const QRect text = area.adjusted(4, 1, -4, 0);
    // Without figures to come, why is the one thing to say.
    const bool failed = refusal_ || (job_ && job_->Failure());
    const QString left = failed ? Progress() : FrameLine(series, k);
    const QString right = failed ? QString() : Progress();
    const QFontMetrics metrics(font);
    painter.setPen(QColor(240, 240, 240));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop,
                     metrics.elidedText(left, Qt::ElideRight, text.width()));
    // The frame's own figures come first; the progress only where there is room beside them.
    if (metrics.horizontalAdvance(left) + metrics.horizontalAdvance(right) + 12 <= text.width()) {
        painter.drawText(text, Qt::AlignRight | Qt::AlignTop, right);
    }
}

bool MetricStrip::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched != &picture_ ||
        (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
         type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)) {
        return QObject::eventFilter(watched, event);
    }
    const auto& mouse = static_cast<const QMouseEvent&>(*event);
    const QPoint at = mouse.position().toPoint();
    if (type == QEvent::MouseButtonRelease) {
        // Only a release that ends a drag is swallowed; any other reaches the picture.
        return std::exchange(dragging_, false);
    }
    if (type == QEvent::MouseMove) {
        if (!dragging_ || !mouse.buttons().testFlag(Qt::LeftButton)) {
            return false;
        }
        // Along the strip, wherever the pointer is above or below it.
        const QRect area = Area();
        // The pointer is pinned to the strip's middle row so FrameAt accepts it, and clamped to
        // its ends, so dragging past an end picks the first or last frame.
        const QPoint along(std::clamp(at.x(), area.left(), area.right()), area.center().y());
        // Asks only when the frame differs from the scroll bar's, so moving within one frame's
        // column asks nothing again.
        if (const auto k = FrameAt(along); k && *k != frames_.Value()) {
            emit FrameChosen(*k);
        }
        return true;
    }
    // A press or double click of any other button goes on to the picture.
    if (mouse.button() != Qt::LeftButton) {
        return false;
    }
    const auto k = FrameAt(at);
    if (!k) {
        return false;
    }
    // A drag begins only with a press that landed on a frame.
    dragging_ = true;
    emit FrameChosen(*k);
    return true;
}
