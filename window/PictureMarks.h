// SPDX-License-Identifier: MIT
// What the picture carries on screen about the pixels it shows: the line where a wipe splits A
// from B, and at high zoom the pixel grid with the values (PixelGrid). Painted over the picture,
// never into it, so a saved or copied frame holds the frame's pixels alone.
#pragma once

#include "window/PixelGrid.h"

#include <optional>

class PictureBox;
class PictureContent;
class QPainter;

class PictureMarks
{
public:
    PictureMarks(PictureBox& picture, PictureContent& content);

    // The frame pixel whose square holds picture pixel (x, y) and the text it carries at this
    // zoom; nothing where no values are drawn.
    struct Label
    {
        std::int32_t column = 0, row = 0;
        std::array<QString, 3> lines;
    };
    std::optional<Label> LabelAt(int x, int y);

private:
    void Paint(QPainter& painter);
    // Whether the picture is zoomed far enough for the grid: asked before the content's pixels,
    // which a comparison may have to compose.
    bool GridShown() const;
    void PaintSplit(QPainter& painter, int x, int height) const;

    PictureBox& picture_;
    PictureContent& content_;
    PixelGrid grid_;
};
