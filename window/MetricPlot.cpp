// SPDX-License-Identifier: MIT
#include "window/MetricPlot.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace MetricPlot {
namespace {

// PSNR axis ends are rounded outward to multiples of this, so figures spanning 31.2 to 44.8 get
// the axis 30 to 45.
constexpr double kPsnrStep = 5; // dB
constexpr qreal kGap = 3;       // between the text and the charts, and between the charts
// Indexed like Figures: channels 0, 1 and 2, then the overall figure at index 3, which DrawLines
// draws last and twice as thick.
const std::array<QColor, 4> kLineColours{QColor(255, 96, 96), QColor(96, 224, 96),
                                         QColor(112, 150, 255), QColor(255, 255, 255)};
const QColor kIdenticalMark(255, 220, 0);

using FiguresOf = Figures (*)(const FrameMetrics::Metrics&);

// Calls `use` with the figures of every frame measured so far.
template <typename Use>
void ForEachMeasured(const FrameMetrics::MetricSeries& series, FiguresOf figures, Use use)
{
    // The done count is read once, so frames finished while drawing wait for the next call; frames
    // whose At(k) is empty are skipped.
    for (std::int32_t k = 0, done = series.FramesDone(); k < done; ++k) {
        if (const auto& metrics = series.At(k)) {
            use(k, figures(*metrics));
        }
    }
}

// The lowest and highest finite figures; nothing when none is finite.
std::optional<Range> FiniteSpan(const FrameMetrics::MetricSeries& series, FiguresOf figures)
{
    // Starting at +infinity and -infinity means no finite figure leaves low above high, which
    // turns into nothing below.
    double low = std::numeric_limits<double>::infinity(), high = -low;
    ForEachMeasured(series, figures, [&](std::int32_t, const Figures& values) {
        for (const double v : values) {
            if (std::isfinite(v)) {
                low = std::min(low, v);
                high = std::max(high, v);
            }
        }
    });
    return low <= high ? std::optional<Range>({low, high}) : std::nullopt;
}

// 1, 2 or 5 times a power of ten, at least `span`.
double NiceAbove(double span)
{
    // Starts at 1e-4, so any span up to that gives 1e-4. For example, 0.013 passes 0.01 and stops
    // at 0.02.
    double power = 1e-4;
    while (true) {
        for (const double times : {1.0, 2.0, 5.0}) {
            if (times * power >= span) {
                return times * power;
            }
        }
        power *= 10;
    }
}

// The worst figure of each column's frames, per line: NaN where its frames have none (not
// measured, or no partner in B), +infinity where all of them are identical in that figure.
// Columns no frame falls in (more columns than frames) are left out, not gaps.
struct Columns
{
    std::vector<Figures> worst;
    std::vector<bool> holdsFrames;
    std::vector<bool> identical; // every frame of the column identical in every channel
};

// Each frame goes to the column under the middle of its span, truncated and clamped. For example,
// 1000 frames on 200 columns put frame 7 (middle 1.5) in column 1, five frames per column.
Columns WorstPerColumn(const FrameMetrics::MetricSeries& series, FiguresOf figures, int columns,
                       const QRectF& chart)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto count = static_cast<std::size_t>(columns);
    Columns result{std::vector<Figures>(count, {nan, nan, nan, nan}),
                   std::vector<bool>(count, false), std::vector<bool>(count, false)};
    const std::int32_t frames = series.FrameCount();
    for (std::int32_t k = 0; k < frames; ++k) {
        const auto [from, to] = SpanOf(k, chart, frames);
        const auto column = static_cast<std::size_t>(
            std::clamp(static_cast<int>((from + to) / 2 - chart.left()), 0, columns - 1));
        const auto& metrics = series.At(k);
        const bool identical = metrics && metrics->difference.Identical();
        // The first frame of a column sets the flag to its own value; each later one can only
        // clear it, and a frame without metrics clears it.
        result.identical[column] =
            identical && (result.identical[column] || !result.holdsFrames[column]);
        result.holdsFrames[column] = true;
        if (!metrics) {
            continue;
        }
        const Figures values = figures(*metrics);
        for (std::size_t line = 0; line < values.size(); ++line) {
            double& worst = result.worst[column][line];
            if (!std::isnan(values[line])) {
                // The lowest figure is the worst for both PSNR and SSIM. An infinite figure
                // survives only when no frame of the column has a finite one.
                worst = std::isnan(worst) ? values[line] : std::min(worst, values[line]);
            }
        }
    }
    return result;
}

// The range must have high above low, which PsnrRange and SsimRange both keep. For example, range
// 30 to 45, top 20, height 100 and band 4 put 40 at 20 + 4 + (5/15) × 96 = 56.
qreal YOf(double value, const Range& range, const QRectF& chart, qreal band)
{
    // Infinite figures sit in the middle of the top band, above every finite one.
    if (std::isinf(value)) {
        return chart.top() + band / 2;
    }
    const double fraction = (range.high - value) / (range.high - range.low);
    return chart.top() + band + std::clamp(fraction, 0.0, 1.0) * (chart.height() - band);
}

void DrawLines(QPainter& painter, const Columns& columns, const Range& range, const QRectF& chart,
               qreal band, qreal ratio)
{
    // The overall figure last, over the channels.
    for (std::size_t line = 0; line < kLineColours.size(); ++line) {
        painter.setPen(QPen(kLineColours[line], (line == 3 ? 2.0 : 1.0) / ratio));
        QPainterPath path;
        bool open = false;
        for (std::size_t c = 0; c < columns.worst.size(); ++c) {
            // Columns holding no frames are passed over without breaking the line, so neighbouring
            // figures are joined.
            if (!columns.holdsFrames[c]) {
                continue;
            }
            const double value = columns.worst[c][line];
            if (std::isnan(value)) {
                // The next figure starts a new subpath with moveTo instead of joining across the
                // gap.
                open = false; // a gap: no figure for these frames
                continue;
            }
            // Column c covers the logical pixel from chart.left() + c, so its point sits at that
            // pixel's centre.
            const QPointF at(chart.left() + static_cast<qreal>(c) + 0.5,
                             YOf(value, range, chart, band));
            open ? path.lineTo(at) : path.moveTo(at);
            if (!open) {
                path.lineTo(at + QPointF(0.5, 0)); // a lone figure still shows
            }
            open = true;
        }
        painter.drawPath(path);
    }
    // Three pixels wide, so that a single identical frame among thousands still shows.
    for (std::size_t c = 0; c < columns.identical.size(); ++c) {
        if (columns.identical[c]) {
            // The mark starts one pixel left of the column, so it covers its neighbours too, and
            // it fills only the top band.
            painter.fillRect(QRectF(chart.left() + static_cast<qreal>(c) - 1, chart.top(), 3, band),
                             kIdenticalMark);
        }
    }
}

QString RangeText(const char* name, const Range& range, int decimals, const char* unit)
{
    // Gives, for example, "PSNR 30–45 dB", with an en dash between the ends.
    return QString("%1 %2–%3%4")
        .arg(name)
        .arg(range.low, 0, 'f', decimals)
        .arg(range.high, 0, 'f', decimals)
        .arg(unit);
}

void DrawChart(QPainter& painter, const FrameMetrics::MetricSeries& series, FiguresOf figures,
               const Range& range, const QRectF& chart, qreal band, qreal ratio,
               const QString& label)
{
    painter.fillRect(chart, QColor(255, 255, 255, 18));
    // One column per logical pixel of width, and at least one, so a chart narrower than a pixel
    // still gets a column.
    const int columns = std::max(1, static_cast<int>(chart.width()));
    DrawLines(painter, WorstPerColumn(series, figures, columns, chart), range, chart, band, ratio);
    // Frames not measured yet.
    const qreal measured = SpanOf(series.FramesDone(), chart, series.FrameCount()).first;
    if (measured < chart.right()) {
        painter.fillRect(QRectF(measured, chart.top(), chart.right() - measured, chart.height()),
                         QBrush(QColor(255, 255, 255, 60), Qt::BDiagPattern));
    }
    // On a dark patch of its own, so the lines never run through the text.
    const QRectF text =
        painter.boundingRect(chart.adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignBottom, label);
    // The patch reaches 2 pixels past the text on each side.
    painter.fillRect(text.adjusted(-2, 0, 2, 0), QColor(0, 0, 0, 170));
    painter.setPen(QColor(220, 220, 220));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignBottom, label);
}

} // namespace

Figures PsnrOf(const FrameMetrics::Metrics& metrics)
{
    const FrameDifference::Stats& d = metrics.difference;
    // Channels 0 to 2, then the overall Mse(), in the order kLineColours expects.
    return {FrameDifference::Psnr(d.Mse(0)), FrameDifference::Psnr(d.Mse(1)),
            FrameDifference::Psnr(d.Mse(2)), FrameDifference::Psnr(d.Mse())};
}

Figures SsimOf(const FrameMetrics::Metrics& metrics)
{
    const FrameSsim::Ssim& s = metrics.ssim;
    return {s.channel[0], s.channel[1], s.channel[2], s.overall};
}

Range PsnrRange(const FrameMetrics::MetricSeries& series)
{
    const auto span = FiniteSpan(series, PsnrOf);
    if (!span) {
        // With no finite figure yet, a fixed 0 to 50 dB axis is used.
        return {0, 50};
    }
    const double low = std::floor(span->low / kPsnrStep) * kPsnrStep;
    // The high end is at least one step above the low one, so equal figures such as 40 and 40 give
    // 40 to 45, never a zero-height range.
    return {low, std::max(std::ceil(span->high / kPsnrStep) * kPsnrStep, low + kPsnrStep)};
}

Range SsimRange(const FrameMetrics::MetricSeries& series)
{
    const auto span = FiniteSpan(series, SsimOf);
    if (!span) {
        return {0, 1};
    }
    // The top is fixed at 1. For example, a lowest figure of 0.987 leaves 0.013, which NiceAbove
    // raises to 0.02, giving 0.98. A lowest of 1 gives 1e-4, so 0.9999.
    return {1 - NiceAbove(std::max(1 - span->low, 1e-4)), 1};
}

Layout LayOut(QSizeF size, const QFont& font)
{
    const qreal text = QFontMetricsF(font).lineSpacing() + kGap;
    // Below one text line, two equal charts are stacked with kGap between them and below. The band
    // is at most 4, or a quarter of the chart for small charts, and negative heights become 0.
    const qreal each = std::max<qreal>((size.height() - text - 2 * kGap) / 2, 0);
    const qreal band = std::min<qreal>(4, each / 4);
    return {QRectF(kGap, text, std::max<qreal>(size.width() - 2 * kGap, 0), each),
            QRectF(kGap, text + each + kGap, std::max<qreal>(size.width() - 2 * kGap, 0), each),
            band};
}

QImage Charts(const FrameMetrics::MetricSeries& series, QSizeF size, qreal ratio, const QFont& font)
{
    // Sized in device pixels, with the ratio set so all painting below uses logical units of
    // `size`. With no frames, the image stays transparent.
    QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    if (image.isNull() || series.FrameCount() <= 0) {
        return image;
    }
    QPainter painter(&image);
    painter.setFont(font);
    const Layout layout = LayOut(size, font);
    const Range psnr = PsnrRange(series), ssim = SsimRange(series);
    DrawChart(painter, series, PsnrOf, psnr, layout.psnr, layout.band, ratio,
              RangeText("PSNR", psnr, 0, " dB"));
    // Enough decimals to tell the low end from 1, and at least 2. For example, 0.98 gives
    // ceil(1.70) = 2 and 0.9999 gives 4. The -1e-9 keeps an exact power such as 0.01 at 2, not 3.
    const int decimals = std::max(2, static_cast<int>(std::ceil(-std::log10(1 - ssim.low) - 1e-9)));
    DrawChart(painter, series, SsimOf, ssim, layout.ssim, layout.band, ratio,
              RangeText("SSIM", ssim, decimals, ""));
    return image;
}

std::int32_t FrameAtX(qreal x, const QRectF& chart, std::int32_t frames)
{
    // Gives -1 when there is no frame or no width to map.
    if (frames <= 0 || chart.width() <= 0) {
        return -1;
    }
    // For example, 100 frames on a chart with left 3 and width 200 map x = 53 to floor(50 / 200 ×
    // 100) = 25. Points outside the chart clamp to the first or last frame.
    const auto k = static_cast<std::int64_t>(
        std::floor((x - chart.left()) / chart.width() * static_cast<double>(frames)));
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(k, 0, frames - 1));
}

std::pair<qreal, qreal> SpanOf(std::int32_t k, const QRectF& chart, std::int32_t frames)
{
    if (frames <= 0) {
        return {chart.left(), chart.left()};
    }
    // Every frame gets an equal share of the width, the inverse of FrameAtX. k equal to frames
    // gives the right edge, which DrawChart uses for the end of what has been measured.
    const qreal each = chart.width() / frames;
    return {chart.left() + each * k, chart.left() + each * (k + 1)};
}

} // namespace MetricPlot
