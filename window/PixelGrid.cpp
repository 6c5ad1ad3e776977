// SPDX-License-Identifier: MIT
#include "window/PixelGrid.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>

namespace {

const QColor kDarkInk(0, 0, 0), kLightInk(255, 255, 255);
// The grid is drawn lighter than the text: it separates, the text is read.
constexpr int kGridAlpha = 110;

// Whether a drawn pixel is light enough for black ink (Rec. 601 luma, as on most screens).
bool Light(QRgb pixel)
{
    // Integer luma with the weights scaled by 1000. White gives 255000, which is light; pure red
    // gives 76245, which is below 128000, so it gets white ink. True means dark ink.
    return 299 * qRed(pixel) + 587 * qGreen(pixel) + 114 * qBlue(pixel) >= 128 * 1000;
}

int Value(const std::uint8_t* plane, std::size_t at)
{
    return plane ? int{plane[at]} : 0; // a frame without planes is black
}

} // namespace

std::int32_t PixelGrid::WholeScale(const Scaler::View& view, std::int32_t frameWidth,
                                   std::int32_t frameHeight)
{
    // A scale is whole only when the width divides exactly and the same factor gives the height: a
    // 100×50 frame viewed at 1600×800 gives 16, while at 1600×900 it gives 0.
    if (frameWidth <= 0 || frameHeight <= 0 || view.width % frameWidth != 0) {
        return 0;
    }
    const std::int32_t scale = view.width / frameWidth;
    // The product is taken in 64 bits so that a large scale times the height cannot overflow.
    return std::int64_t{scale} * frameHeight == view.height ? scale : 0;
}

std::vector<PixelGrid::Cell> PixelGrid::CellsInView(const Scaler::View& view,
                                                    std::int32_t frameWidth,
                                                    std::int32_t frameHeight, int width, int height)
{
    const std::int32_t scale = WholeScale(view, frameWidth, frameHeight);
    if (scale < kGridFrom) {
        return {};
    }
    // The frame pixels visible through the view, including those only partly visible at the edges.
    const Scaler::Rect source = Scaler::SourceRect(view, frameWidth, frameHeight, width, height);
    std::vector<Cell> cells;
    // Negative extents are clamped to zero, so reserve never receives a wrapped-around size.
    cells.reserve(static_cast<std::size_t>(std::max(source.width, 0)) *
                  static_cast<std::size_t>(std::max(source.height, 0)));
    for (std::int32_t row = source.y; row < source.y + source.height; ++row) {
        for (std::int32_t column = source.x; column < source.x + source.width; ++column) {
            cells.push_back(
                {column, row, QRect(column * scale - view.x, row * scale - view.y, scale, scale)});
        }
    }
    return cells;
}

std::array<QString, 3> PixelGrid::ValueLines(const Scaler::Frame& frame, std::int32_t column,
                                             std::int32_t row)
{
    // Computed in size_t so that row × stride cannot overflow int on large frames; each plane
    // holds one byte per pixel.
    const auto at = static_cast<std::size_t>(row) * static_cast<std::size_t>(frame.stride) +
                    static_cast<std::size_t>(column);
    return {QString("R %1").arg(Value(frame.red, at)), QString("G %1").arg(Value(frame.green, at)),
            QString("B %1").arg(Value(frame.blue, at))};
}

void PixelGrid::UseScale(std::int32_t scale, const QTransform& transform)
{
    // The font and the prepared lines depend only on the scale and the painter's transform, so
    // they are reused until either changes.
    if (scale == scale_ && transform == transform_) {
        return;
    }
    scale_ = scale;
    transform_ = transform;
    // The cached texts were laid out for the old font and transform, so they are dropped.
    lines_.clear();
    // The largest type whose widest line, and three lines, fit the square with a margin.
    const int room = scale - 4;
    font_ = QFont();
    font_.setStyleHint(QFont::Monospace);
    font_.setFamily("monospace");
    // Searches downward from a quarter of the square: at scale 48, room is 44 and the search
    // starts at 12. If no size fits, the loop ends at 6, using size 6's metrics.
    for (int size = std::max(6, scale / 4); size >= 6; --size) {
        font_.setPixelSize(size);
        const QFontMetrics metrics(font_);
        lineHeight_ = metrics.height();
        // Centres the widest possible line, "R 255"; shorter lines start at the same x, so their
        // letters line up.
        textLeft_ = (scale - metrics.horizontalAdvance("R 255")) / 2;
        if (metrics.horizontalAdvance("R 255") <= room && 3 * lineHeight_ <= room) {
            break;
        }
    }
}

const QStaticText& PixelGrid::Prepared(const QString& line)
{
    // Each distinct line is laid out once per font; values are single bytes, so there are at most
    // 768 lines.
    auto known = lines_.find(line);
    if (known == lines_.end()) {
        QStaticText text(line);
        text.setTextFormat(Qt::PlainText);
        text.prepare(transform_, font_);
        known = lines_.insert(line, text);
    }
    return *known;
}

void PixelGrid::Paint(QPainter& painter, const QImage& picture, const Scaler::Frame& frame,
                      const Scaler::View& view)
{
    const std::vector<Cell> cells =
        CellsInView(view, frame.width, frame.height, picture.width(), picture.height());
    if (cells.empty()) {
        return;
    }
    // Each square's right and bottom edges, in the ink its own pixel calls for.
    std::vector<bool> dark(cells.size());
    std::array<std::vector<QRect>, 2> edges;
    const QRect inside = picture.rect();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const QRect& square = cells[i].square;
        // Squares cut off at the picture's edge are sampled inside the visible part, so pixel()
        // never reads outside the image.
        const QPoint centre = inside.contains(square.center())
                                  ? square.center()
                                  : square.intersected(inside).center();
        dark[i] = Light(picture.pixel(centre));
        edges[dark[i] ? 1 : 0].push_back(QRect(square.right(), square.top(), 1, square.height()));
        // The bottom edge stops one short of the right edge, so the corner is not painted twice
        // with the translucent ink.
        edges[dark[i] ? 1 : 0].push_back(
            QRect(square.left(), square.bottom(), square.width() - 1, 1));
    }
    painter.setPen(Qt::NoPen);
    // Two batched drawRects calls, one per ink, instead of one call per square.
    for (const bool darkInk : {false, true}) {
        QColor ink = darkInk ? kDarkInk : kLightInk;
        ink.setAlpha(kGridAlpha);
        painter.setBrush(ink);
        const auto& rects = edges[darkInk ? 1 : 0];
        painter.drawRects(rects.data(), static_cast<int>(rects.size()));
    }
    // Every square has the same size, so the first square decides whether there is room for
    // values.
    if (cells.front().square.width() < kValuesFrom) {
        return;
    }
    // Must run before setFont, since it may pick a new font for this scale.
    UseScale(cells.front().square.width(), painter.transform());
    painter.setFont(font_);
    PaintValues(painter, cells, dark, frame, false);
    PaintValues(painter, cells, dark, frame, true);
}

void PixelGrid::PaintValues(QPainter& painter, const std::vector<Cell>& cells,
                            const std::vector<bool>& dark, const Scaler::Frame& frame, bool darkInk)
{
    painter.setPen(darkInk ? kDarkInk : kLightInk);
    // Centres the three lines vertically within the square.
    const int top = (scale_ - 3 * lineHeight_) / 2;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (dark[i] != darkInk) {
            continue;
        }
        const Cell& cell = cells[i];
        const auto lines = ValueLines(frame, cell.column, cell.row);
        for (std::size_t line = 0; line < lines.size(); ++line) {
            painter.drawStaticText(cell.square.left() + textLeft_,
                                   cell.square.top() + top + static_cast<int>(line) * lineHeight_,
                                   Prepared(lines[line]));
        }
    }
}
