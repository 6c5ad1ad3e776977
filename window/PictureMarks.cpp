// SPDX-License-Identifier: MIT
#include "window/PictureMarks.h"

#include "window/PictureBox.h"
#include "window/PictureContent.h"

#include <QPainter>

PictureMarks::PictureMarks(PictureBox& picture, PictureContent& content)
    : picture_(picture), content_(content)
{
    picture_.AddLayer([this](QPainter& painter) { Paint(painter); });
}

void PictureMarks::Paint(QPainter& painter)
{
    // In the picture's own pixels, as the frame was drawn: one line is one pixel on any screen.
    const qreal ratio = picture_.devicePixelRatio();
    painter.scale(1 / ratio, 1 / ratio);
    const QImage& image = picture_.Image();
    if (GridShown()) {
        if (const auto pixels = content_.PixelsShown()) {
            grid_.Paint(painter, image, pixels->frame, pixels->view);
        }
    }
    if (const auto split = content_.SplitAt()) {
        PaintSplit(painter, *split, image.height());
    }
}

bool PictureMarks::GridShown() const
{
    const auto frame = content_.ReferenceFrame();
    if (!frame) {
        return false;
    }
    const auto view = picture_.ZoomedView(frame->width, frame->height, picture_.ScaleWidth(),
                                          picture_.ScaleHeight());
    return view &&
           PixelGrid::WholeScale(*view, frame->width, frame->height) >= PixelGrid::kGridFrom;
}

std::optional<PictureMarks::Label> PictureMarks::LabelAt(int x, int y)
{
    const auto pixels = GridShown() ? content_.PixelsShown() : std::nullopt;
    if (!pixels) {
        return std::nullopt;
    }
    const Scaler::Frame& frame = pixels->frame;
    for (const PixelGrid::Cell& cell :
         PixelGrid::CellsInView(pixels->view, frame.width, frame.height, picture_.ScaleWidth(),
                                picture_.ScaleHeight())) {
        if (cell.square.contains(x, y) && cell.square.width() >= PixelGrid::kValuesFrom) {
            return Label{cell.column, cell.row,
                         PixelGrid::ValueLines(frame, cell.column, cell.row)};
        }
    }
    return std::nullopt;
}

void PictureMarks::PaintSplit(QPainter& painter, int x, int height) const
{
    // A white line between two dark ones reads on any colour, and stays one pixel of the
    // picture wide where B begins.
    painter.fillRect(QRect(x - 1, 0, 3, height), QColor(0, 0, 0, 150));
    painter.fillRect(QRect(x, 0, 1, height), QColor(255, 255, 255));
}
