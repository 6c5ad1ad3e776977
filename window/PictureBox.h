// SPDX-License-Identifier: MIT
// The picture area: a widget backed by a persistent 32-bit image of its own size. Drawing goes
// into the image; the widget repaints from it, so a frame survives being covered. The image is
// in device pixels: on a screen with a device-pixel ratio of 2 it has twice the widget's width
// and height, so a frame is scaled once, straight to the pixels on screen, and shows crisp.
// The image and the pixel buffer of a draw come under the viewer's memory budget: an area too
// large for it (a window made 32767 x 32767) gets an image of the largest size that fits, at the
// top-left, with black around it, so the frame is drawn smaller rather than memory running out.
#pragma once

#include "core/Toolkit.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QStaticText>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QPainter;

class PictureBox : public QWidget, public Toolkit::PictureBox, private Dib_Related::DeviceContext
{
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    // The interior size in device pixels (the widget's size times the device-pixel ratio), or
    // the largest size within the memory budget when that is smaller.
    int ScaleWidth() const override { return PictureSize().width(); }
    int ScaleHeight() const override { return PictureSize().height(); }
    Dib_Related::DeviceContext& hdc() override;
    void Refresh() override;

    // The persistent image, as drawn so far, at the area's current size in device pixels.
    const QImage& Image();
    // How many pixel buffers have been drawn into the image so far.
    int DrawCount() const { return drawCount_; }
    // Moves with every draw into the image and every change of its size.
    std::optional<std::uint64_t> ImageStamp() const override { return imageChanges_; }
    // Tells how many bytes of the memory budget are held elsewhere (the animation's planes); the
    // picture's buffers get what is left.
    void SetHeldElsewhere(std::function<std::uint64_t()> bytes)
    {
        heldElsewhere_ = std::move(bytes);
    }

    // The user's zoom and pan, asked for on every draw; unset or nothing: the fitted picture.
    using ViewSource =
        std::function<std::optional<Scaler::View>(std::int32_t, std::int32_t, int, int)>;
    void SetViewSource(ViewSource source) { viewSource_ = std::move(source); }
    std::optional<Scaler::View> ZoomedView(std::int32_t frameWidth, std::int32_t frameHeight,
                                           int width, int height) const override
    {
        return viewSource_ ? viewSource_(frameWidth, frameHeight, width, height) : std::nullopt;
    }

    // A box of text lines painted over the picture's top-left corner, on screen only: the
    // persistent image (and so whatever is saved or copied from it) never holds it. Unset: none.
    void SetOverlay(std::function<QStringList()> lines);
    // Paints the box again, its text being asked for anew.
    void UpdateOverlay();
    // A panel painted over the picture under the text box, on screen only as the box is; unset:
    // none.
    void SetPanel(std::function<void(QPainter&)> paint)
    {
        panel_ = std::move(paint);
        update();
    }
    // Something painted over the picture on screen, under the box, in the order added; as the
    // box, never part of the image. It paints in the widget's own coordinates.
    void AddLayer(std::function<void(QPainter&)> paint) { layers_.push_back(std::move(paint)); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void SetDIBitsToDevice(int xDest, int yDest, int width, int height, const void* bits,
                           const Dib_Related::BitmapInfoHeader& info) override;
    bool DrawDirect(int width, int height, const PixelWriter& draw) override;
    QSize DeviceSize() const;
    // DeviceSize, made smaller when the image and the pixel buffer would not fit the budget.
    QSize PictureSize() const;
    // Gives the image the area's current device size: what fits stays at the top-left, new parts
    // are black.
    void ResizeImage();

    // A line of the box as shown: cut to the picture's width, laid out, and its width.
    struct OverlayLine
    {
        QStaticText text;
        int advance = 0;
    };
    static OverlayLine ShownLine(const QString& line, const QFont& font, int room);
    // The box for some lines, and where it lands in the widget's own pixels.
    struct OverlayLayout
    {
        QStringList lines; // as asked for
        QFont font;
        int room = -1; // the width a line may take
        std::vector<OverlayLine> shown;
        QRect box;
    };
    // The layout of `lines`. Laying text out is most of what the box costs (a playback tick
    // leaves little of it in the caches), so lines are laid out once and kept for the next ticks.
    const OverlayLayout& LayOut(const QStringList& lines) const;
    void PaintOverlay(QPainter& painter, const OverlayLayout& layout) const;

    QImage image_;
    int drawCount_ = 0;
    std::uint64_t imageChanges_ = 0;
    ViewSource viewSource_;
    std::function<QStringList()> overlay_;
    std::function<void(QPainter&)> panel_;
    std::vector<std::function<void(QPainter&)>> layers_;
    QRect overlayShown_;                  // the box as last painted
    mutable OverlayLayout overlayLayout_; // the last one made
    mutable QHash<QString, OverlayLine> shownLines_;
    bool wholeUpdatePending_ = false; // Refresh asked for all of it, and no paint came yet
    std::function<std::uint64_t()> heldElsewhere_;
};
