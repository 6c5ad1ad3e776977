// SPDX-License-Identifier: MIT
#include "window/ScopePanel.h"

#include "window/PictureBox.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <bit>
#include <cmath>

namespace {

constexpr int kMargin = 6;  // from the picture's corner
constexpr int kPadding = 6; // inside the box
// The plot's width when there is room for it. Paint narrows it to fit a smaller picture.
constexpr int kPlotWidth = 384, kPlotHeight = 128;
constexpr std::array<char, 3> kChannelLetters{'R', 'G', 'B'};
// The masks are indexed by channel, 0 to 2 for R, G and B, like kChannelLetters. They are ORed or
// ANDed into RGB32 pixels.
constexpr std::array<QRgb, 3> kChannelMasks{0xFF0000, 0x00FF00, 0x0000FF};

// Off gives an empty title. Update never lists one, because Off leaves the lines empty.
QString Title(ScopePanel::Kind kind)
{
    switch (kind) {
    case ScopePanel::Kind::Histogram:
        return "histogram, linear";
    case ScopePanel::Kind::LogHistogram:
        return "histogram, log";
    case ScopePanel::Kind::Waveform:
        return "waveform, R G B side by side";
    case ScopePanel::Kind::Off:
        break;
    }
    return {};
}

// For example, a 640 by 360 area at (10, 20) with step 2 reads "of 640 × 360 pixels from x 10, y
// 20, 1 column and row in 2 counted".
QString AreaLine(const Scaler::Rect& area, int step)
{
    QString line = QString::fromUtf8("of %1 × %2 pixels from x %3, y %4")
                       .arg(area.width)
                       .arg(area.height)
                       .arg(area.x)
                       .arg(area.y);
    if (step > 1) {
        line += QString(", 1 column and row in %1 counted").arg(step);
    }
    return line;
}

// 0 to 1: how full a bar or how bright a point of `count` is, beside the largest count.
double Level(std::uint32_t count, std::uint32_t largest, bool log)
{
    // A zero count or an empty histogram gives 0, which also avoids dividing by zero. In log mode,
    // a count of 1 beside a largest of 255 gives log 2 / log 256, or 0.125, where the linear scale
    // gives about 0.004.
    if (count == 0 || largest == 0) {
        return 0;
    }
    return log ? std::log1p(count) / std::log1p(largest)
               : static_cast<double>(count) / static_cast<double>(largest);
}

} // namespace

ScopePanel::ScopePanel(PictureBox& picture, const ShownFrames& shown)
    : picture_(picture), shown_(shown)
{
}

// The kinds cycle Off, Histogram, LogHistogram, Waveform, then Off again. Clearing the key makes
// the next Update work everything out afresh for the new kind.
void ScopePanel::Next()
{
    switch (kind_) {
    case Kind::Off:
        kind_ = Kind::Histogram;
        break;
    case Kind::Histogram:
        kind_ = Kind::LogHistogram;
        break;
    case Kind::LogHistogram:
        kind_ = Kind::Waveform;
        break;
    case Kind::Waveform:
        kind_ = Kind::Off;
        break;
    }
    key_.reset();
    histogram_.reset();
    waveform_.reset();
    if (kind_ == Kind::Off) {
        picture_.SetPanel({});
    } else {
        // The lambda captures this, so the picture calls Paint for as long as the panel is set.
        picture_.SetPanel([this](QPainter& painter) { Paint(painter); });
    }
}

// The range is inclusive. A single channel gives first equal to last, and the plots take that to
// mean grey or white instead of the channel's colour.
std::pair<int, int> ScopePanel::Channels() const
{
    switch (shown_.Channel()) {
    case Comparison::Channel::Red:
        return {0, 0};
    case Comparison::Channel::Green:
        return {1, 1};
    case Comparison::Channel::Blue:
        return {2, 2};
    case Comparison::Channel::Colour:
        break;
    }
    return {0, 2};
}

QStringList ScopePanel::Lines()
{
    // The width of the last plot is reused, or kPlotWidth if none was drawn yet. This keeps the
    // key equal to the last paint's, so nothing is worked out again while the picture is
    // unchanged.
    Update(plot_.isNull() ? kPlotWidth : plot_.width());
    return lines_;
}

const std::optional<Scopes::Histogram>& ScopePanel::HistogramShown()
{
    Update(plot_.isNull() ? kPlotWidth : plot_.width());
    return histogram_;
}

void ScopePanel::Update(int plotWidth)
{
    const auto onScreen = shown_.ShownArea();
    if (kind_ == Kind::Off || !onScreen) {
        key_.reset();
        histogram_.reset();
        waveform_.reset();
        plot_ = {};
        lines_ = kind_ == Kind::Off
                     ? QStringList{}
                     : QStringList{Title(kind_), "nothing to describe: no frame of one size"};
        return;
    }
    // The plot width is part of the key because the plot's size and the waveform's column count
    // depend on it.
    const Key key{onScreen->image, onScreen->area, kind_, shown_.Channel(), plotWidth};
    if (key_ == key) {
        return;
    }
    key_ = key;
    const auto [first, last] = Channels();
    lines_ = {Title(kind_)};
    if (kind_ == Kind::Waveform) {
        histogram_.reset();
        // The plot width is split between the channels shown. For example, 384 over three channels
        // gives 128 columns each. There is at least 1 column, even when the plot is narrower than
        // the channel count.
        waveform_ = Scopes::MakeWaveform(onScreen->frame, onScreen->area,
                                         std::max(1, plotWidth / (last - first + 1)));
        lines_ << AreaLine(onScreen->area, waveform_->step);
        plot_ = WaveformPlot(plotWidth, kPlotHeight);
        return;
    }
    waveform_.reset();
    histogram_ = Scopes::MakeHistogram(onScreen->frame, onScreen->area);
    lines_ << AreaLine(onScreen->area, histogram_->step);
    for (int c = first; c <= last; ++c) {
        const Scopes::ChannelStats& stats = histogram_->stats[c];
        lines_ << QString("%1 min %2, mean %3, max %4")
                      .arg(kChannelLetters[c])
                      .arg(stats.min)
                      .arg(stats.mean, 0, 'f', 2)
                      .arg(stats.max);
    }
    plot_ = HistogramPlot(plotWidth, kPlotHeight);
}

// Each shown channel draws its own bars into one black image, one column per x.
QImage ScopePanel::HistogramPlot(int width, int height) const
{
    QImage plot(width, height, QImage::Format_RGB32);
    plot.fill(Qt::black);
    const auto [first, last] = Channels();
    const bool log = kind_ == Kind::LogHistogram;
    auto* const pixels = reinterpret_cast<QRgb*>(plot.bits());
    const auto rowPixels = static_cast<std::ptrdiff_t>(plot.bytesPerLine() / 4);
    for (int c = first; c <= last; ++c) {
        // Each channel to its own fullest bin: a flat channel's one spike would flatten the others.
        const auto& counts = histogram_->counts[c];
        const std::uint32_t largest = *std::max_element(counts.begin(), counts.end());
        // A single channel draws in light grey, so its bars stay apart from a colour mix.
        const QRgb mask = first == last ? 0xC0C0C0u : kChannelMasks[c];
        for (int x = 0; x < width; ++x) {
            // The bins under this column of the plot; the fullest one gives its bar.
            const int from = x * Scopes::kLevels / width;
            // A plot wider than kLevels maps several columns to one bin, and the from + 1 bound
            // keeps that range from being empty. A narrower plot takes the fullest of several bins
            // for each column.
            const int to = std::max(from + 1, (x + 1) * Scopes::kLevels / width);
            const std::uint32_t count =
                *std::max_element(counts.begin() + from, counts.begin() + to);
            // Level is at most 1, so the bar is at most the height and y never drops below 0. A
            // bar of 0 draws nothing.
            const int bar = static_cast<int>(std::lround(Level(count, largest, log) * height));
            for (int y = height - bar; y < height; ++y) {
                pixels[y * rowPixels + x] |=
                    mask; // channels overlapping mix: red and green, yellow
            }
        }
    }
    return plot;
}

QImage ScopePanel::WaveformPlot(int width, int height) const
{
    QImage plot(width, height, QImage::Format_RGB32);
    plot.fill(Qt::black);
    const auto [first, last] = Channels();
    const Scopes::Waveform& waveform = *waveform_;
    // The largest count is taken over all channels, values and columns, so the channels'
    // brightnesses can be compared with one another.
    const std::uint32_t largest =
        waveform.counts.empty() ? 0
                                : *std::max_element(waveform.counts.begin(), waveform.counts.end());
    // Brightness by the count's number of bits, a log scale cheap enough for every tick; even one
    // pixel shows, as a lone clipped value is what a waveform is read for.
    const int fullBits = std::max(1, static_cast<int>(std::bit_width(largest)));
    auto* const pixels = reinterpret_cast<QRgb*>(plot.bits());
    const auto rowPixels = static_cast<std::ptrdiff_t>(plot.bytesPerLine() / 4);
    const int bands = std::min(waveform.columns, width);
    for (int c = first; c <= last; ++c) {
        // Each channel has a panel of its own, so a pixel only ever holds this channel's mask.
        const QRgb mask = first == last ? 0xFFFFFFu : kChannelMasks[c];
        // Channel c's panel starts this many columns in. Shown clips the last panel at the plot's
        // right edge.
        const int left = (c - first) * waveform.columns;
        const int shown = std::min(bands, width - left);
        for (int value = 0; value < Scopes::kLevels; ++value) {
            // Value 0 is drawn on the bottom row. When the plot is shorter than kLevels, several
            // values share a row.
            QRgb* const row =
                pixels + (height - 1 - value * height / Scopes::kLevels) * rowPixels + left;
            // The counts are laid out channel by channel, then value by value, with one run of
            // columns for each.
            const std::uint32_t* const counts =
                &waveform.counts[(static_cast<std::size_t>(c) * Scopes::kLevels +
                                  static_cast<std::size_t>(value)) *
                                 static_cast<std::size_t>(waveform.columns)];
            for (int band = 0; band < shown; ++band) {
                if (counts[band] == 0) {
                    continue;
                }
                // Levels run from 64 to 255. A count as wide as the largest gives 255. A count of
                // 1 against an 8-bit largest gives 64 + 191 / 8, which is 87, so a lone pixel
                // still shows.
                const auto level = static_cast<QRgb>(
                    64 + 191 * static_cast<int>(std::bit_width(counts[band])) / fullBits);
                // Multiplying by 0x010101 copies the level into all three bytes, and the mask then
                // keeps the channel's own byte, or all three for white.
                const QRgb lit = (level * 0x010101u) & mask;
                // Where values share a row, the brightest one wins. The top byte is set so the
                // pixel is opaque.
                if (lit > (row[band] & 0xFFFFFFu)) {
                    row[band] = 0xFF000000u | lit;
                }
            }
        }
    }
    return plot;
}

const QStaticText& ScopePanel::Laid(const QString& line)
{
    // Laying text out costs a tick more than drawing it: lines are laid out once. A playing clip
    // brings new numbers with every frame, so the store is emptied now and then.
    constexpr qsizetype kLinesKept = 512;
    // The store is keyed by the text alone, so a change of font must empty it. Otherwise lines
    // laid out in the old font would be drawn.
    if (texts_.size() > kLinesKept || textFont_ != picture_.font()) {
        texts_.clear();
        textFont_ = picture_.font();
    }
    auto known = texts_.find(line);
    if (known == texts_.end()) {
        QStaticText text(line);
        text.setTextFormat(Qt::PlainText);
        text.prepare(QTransform(), textFont_);
        known = texts_.insert(line, text);
    }
    return *known;
}

void ScopePanel::Paint(QPainter& painter)
{
    const int room = picture_.width() - 2 * (kMargin + kPadding);
    // With less than 32 pixels of room, nothing is painted and nothing is worked out.
    if (room < 32) {
        return;
    }
    // A picture narrower than the default plot asks for a narrower plot, which changes the key and
    // redraws the plot at that width. For example, a 300-pixel picture gives 276.
    Update(std::min(kPlotWidth, room));
    const int spacing = QFontMetrics(picture_.font()).lineSpacing();
    int textWidth = 0;
    for (const QString& line : lines_) {
        textWidth = std::max(textWidth, static_cast<int>(std::ceil(Laid(line).size().width())));
    }
    const int plotHeight = plot_.isNull() ? 0 : plot_.height() + kPadding;
    // The box is as wide as the plot or the widest line, up to the room. Longer lines are cut off
    // by the clip below.
    const int width = std::min(std::max(plot_.width(), textWidth), room) + 2 * kPadding;
    const int height = plotHeight + spacing * static_cast<int>(lines_.size()) + 2 * kPadding;
    const QRect box(picture_.width() - kMargin - width, kMargin, width, height);
    painter.fillRect(box, QColor(0, 0, 0, 190));
    QPoint at = box.topLeft() + QPoint(kPadding, kPadding);
    if (!plot_.isNull()) {
        painter.drawImage(at, plot_);
        at.ry() += plotHeight;
    }
    // The clip, pen and font are set only between save and restore, so the caller's painter is
    // left as it was.
    painter.save();
    painter.setClipRect(box);
    painter.setPen(QColor(240, 240, 240));
    painter.setFont(picture_.font());
    for (const QString& line : lines_) {
        painter.drawStaticText(at, Laid(line));
        at.ry() += spacing;
    }
    painter.restore();
}
