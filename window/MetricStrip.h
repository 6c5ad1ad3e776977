// SPDX-License-Identifier: MIT
// The metric strip: while B is open, a band along the picture's bottom edge charting the PSNR and
// SSIM of every frame of the pair (MetricPlot), the frame on screen marked, its figures and the
// progress of the measure in a line of text. The figures are measured in the background
// (MetricJob), started anew whenever the pair changes (B opened, the offset moved, a new A) and
// cancelled when B closes; a measure overtaken by a newer one is dropped without the window
// waiting for it. A click or drag on the strip asks for the frame under the pointer; the strip
// itself moves nothing. On screen only: a saved or copied frame never holds it.
#pragma once

#include "core/RawSettling.h"
#include "window/MetricJob.h"

#include <QImage>
#include <QObject>
#include <QRect>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PictureBox;
class QPainter;
class ScrollBar;

class MetricStrip : public QObject
{
    Q_OBJECT
public:
    // Paints over `picture` and marks the frame `frames` is at.
    MetricStrip(PictureBox& picture, const ScrollBar& frames);
    ~MetricStrip() override;

    // Measures A's frame k against B's k + offset, dropping any measure of another pair; a measure
    // of this very pair goes on. `heldBytes` is what the viewer holds besides: a measure whose two
    // frames do not fit beside it in the memory budget is not started, and the strip says why.
    void Measure(const std::string& pathA, const Module1::RawSettling& rawA,
                 const std::string& pathB, const Module1::RawSettling& rawB, std::int32_t offset,
                 std::uint64_t heldBytes);
    // B is closed: the measure is cancelled and the strip goes.
    void Stop();
    // The strip on or off (it starts on); false while nothing is compared.
    bool Toggle();
    bool Shown() const { return pair_ && wanted_; }

    // The frame of the lowest PSNR measured so far, the first of equals, and the one ranked next
    // worse after frame k (the worst when k has no figures); -1 when there is none.
    std::int32_t WorstFrame() const;
    std::int32_t NextWorse(std::int32_t k) const;
    // The measure in force, for the figures of a frame; nothing while nothing is compared or it
    // could not start.
    const FrameMetrics::MetricSeries* Series() const;
    // Every frame measured, or nothing more will be (failed, or never started).
    bool Finished() const;
    // What the strip says of the measure: "measuring 40 %", or why nothing is measured.
    QString Progress() const;
    std::uint64_t HeldBytes() const;

    // The strip's rectangle in the picture's own coordinates; empty while it is not shown.
    QRect Area() const;
    // The frame under a point of the picture; nothing off the strip's charts.
    std::optional<std::int32_t> FrameAt(QPoint point) const;

signals:
    // A click on the strip, or a drag along it, asks for frame k.
    void FrameChosen(std::int32_t k);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Pair
    {
        std::string pathA, pathB;
        std::int32_t offset = 0;
        bool operator==(const Pair&) const = default;
    };

    void Retire();
    void Poll();
    void Paint(QPainter& painter);
    void PaintFigures(QPainter& painter, const QRect& area);
    const QImage& ChartsFor(const QRect& area);

    PictureBox& picture_;
    const ScrollBar& frames_;
    std::optional<Pair> pair_; // what is compared, while B is open
    std::unique_ptr<MetricJob> job_;
    std::vector<std::unique_ptr<MetricJob>> retiring_; // cancelled, their frame not done yet
    std::optional<QString> refusal_;                   // why no measure runs
    bool wanted_ = true;
    bool dragging_ = false;
    QTimer poll_;
    // The charts as last drawn, and what they were drawn of.
    QImage charts_;
    std::uint64_t measures_ = 0; // counts the measures started, to tell them apart
    struct ChartsOf
    {
        std::uint64_t measure = 0;
        std::int32_t done = -1;
        QSize size;
        qreal ratio = 0;
        bool operator==(const ChartsOf&) const = default;
    };
    ChartsOf chartsOf_;
};
