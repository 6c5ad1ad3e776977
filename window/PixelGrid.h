// SPDX-License-Identifier: MIT
// The frame's pixels at high zoom: from 16 screen pixels per frame pixel a thin grid separates
// them, from 48 each carries its values as text, "R 12", "G 200", "B 3" on three lines, as the
// readout gives them. Grid and text are black or white, whichever stands out from the pixel as
// drawn, so they read on any colour. Only the frame pixels in view are drawn, so the cost follows
// the picture's size, never the frame's.
#pragma once

#include "render/View.h"

#include <QFont>
#include <QHash>
#include <QRect>
#include <QStaticText>
#include <QTransform>
#include <array>
#include <vector>

class QImage;
class QPainter;

class PixelGrid
{
public:
    static constexpr std::int32_t kGridFrom = 16;
    static constexpr std::int32_t kValuesFrom = 48;

    // A frame pixel in view: which one, and the square it covers in the picture.
    struct Cell
    {
        std::int32_t column = 0, row = 0;
        QRect square;
    };

    // Picture pixels per frame pixel when `view` draws the frame at a whole scale, else 0.
    static std::int32_t WholeScale(const Scaler::View& view, std::int32_t frameWidth,
                                   std::int32_t frameHeight);
    // The frame pixels a width x height picture shows through `view`, whole or in part, row by
    // row; none below kGridFrom.
    static std::vector<Cell> CellsInView(const Scaler::View& view, std::int32_t frameWidth,
                                         std::int32_t frameHeight, int width, int height);
    // The text a frame pixel carries.
    static std::array<QString, 3> ValueLines(const Scaler::Frame& frame, std::int32_t column,
                                             std::int32_t row);

    // Paints the grid, and the values from kValuesFrom, over `picture` (the pixels as drawn,
    // which choose the ink) for `frame` drawn through `view`. The painter works in the
    // picture's pixels.
    void Paint(QPainter& painter, const QImage& picture, const Scaler::Frame& frame,
               const Scaler::View& view);

private:
    // The font for squares of `scale` pixels, and the laid-out text of each line it has drawn.
    void UseScale(std::int32_t scale, const QTransform& transform);
    const QStaticText& Prepared(const QString& line);
    void PaintValues(QPainter& painter, const std::vector<Cell>& cells,
                     const std::vector<bool>& dark, const Scaler::Frame& frame, bool darkInk);

    std::int32_t scale_ = 0;
    QTransform transform_; // the painter's, which the text is laid out for
    QFont font_;
    int lineHeight_ = 0;
    int textLeft_ = 0; // the lines start here in a square, so that their letters line up
    QHash<QString, QStaticText> lines_;
};
