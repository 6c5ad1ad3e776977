// SPDX-License-Identifier: MIT
// The metric strip's two charts, PSNR above SSIM, of every frame of a compared pair: the overall
// figure in white over the red, green and blue channels in their colours, the frames not measured
// yet hatched. Identical frames (and identical channels) have no finite PSNR: they are drawn in a
// band at the top of the chart, a frame that is identical in every channel with a yellow mark, so
// nothing runs off the chart. More frames than columns: each column shows its worst frame, so a
// bad frame never hides between two good ones.
#pragma once

#include "core/MetricSeries.h"

#include <QFont>
#include <QImage>
#include <QRectF>
#include <array>
#include <optional>

namespace MetricPlot {

// The lowest and highest figure a chart spans.
struct Range
{
    double low = 0, high = 1;
};

// Red, green, blue and overall, as the charts draw them.
using Figures = std::array<double, 4>;
Figures PsnrOf(const FrameMetrics::Metrics& metrics);
Figures SsimOf(const FrameMetrics::Metrics& metrics);

// The span of the finite figures measured so far, widened to whole steps a reader takes in at a
// glance: 5 dB for PSNR; 1, 2 or 5 times a power of ten below 1 for SSIM.
Range PsnrRange(const FrameMetrics::MetricSeries& series);
Range SsimRange(const FrameMetrics::MetricSeries& series);

// Where the charts lie in a strip of `size` (its own pixels, from its top-left), below the line
// of text.
struct Layout
{
    QRectF psnr, ssim;
    // The height of the band at each chart's top where identical figures go.
    qreal band = 0;
};
Layout LayOut(QSizeF size, const QFont& font);

// The charts of `series` as measured so far, in an image of the strip's size (logical pixels
// times `ratio`); the rest of the image is transparent.
QImage Charts(const FrameMetrics::MetricSeries& series, QSizeF size, qreal ratio,
              const QFont& font);

// The frame a column of the charts belongs to, and the span of a frame: frames share the width
// of the charts evenly, the first at the left.
std::int32_t FrameAtX(qreal x, const QRectF& chart, std::int32_t frames);
std::pair<qreal, qreal> SpanOf(std::int32_t k, const QRectF& chart, std::int32_t frames);

} // namespace MetricPlot
