// The picture area: a widget backed by a persistent 32-bit image of its own size. Drawing goes
// into the image; the widget repaints from it, so a frame survives being covered.
#pragma once

#include "core/Toolkit.h"

#include <QImage>
#include <QWidget>

class PictureBox : public QWidget, public Toolkit::PictureBox, private Dib_Related::DeviceContext {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    int ScaleWidth() const override { return width(); }
    int ScaleHeight() const override { return height(); }
    Dib_Related::DeviceContext& hdc() override;
    void Refresh() override;

    // The persistent image, as drawn so far, at the area's current size.
    const QImage& Image();
    // How many pixel buffers have been drawn into the image so far.
    int DrawCount() const { return drawCount_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void SetDIBitsToDevice(int xDest, int yDest, int width, int height, const void* bits,
                           const Dib_Related::BitmapInfoHeader& info) override;
    // Gives the image a new size: what fits stays at the top-left, new parts are black.
    void ResizeImage(QSize size);

    QImage image_;
    int drawCount_ = 0;
};
