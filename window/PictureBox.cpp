// SPDX-License-Identifier: MIT
#include "window/PictureBox.h"

#include "core/MemoryBudget.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStaticText>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
    // We paint every pixel ourselves from the image.
    setAttribute(Qt::WA_OpaquePaintEvent);
    ResizeImage();
}

// A hidden widget gets its resize event only when shown, so the image follows the geometry
// whenever it is used.
Dib_Related::DeviceContext& PictureBox::hdc()
{
    ResizeImage();
    return *this;
}

const QImage& PictureBox::Image()
{
    ResizeImage();
    return image_;
}

void PictureBox::Refresh()
{
    if (image_.size() == DeviceSize()) {
        update();
        wholeUpdatePending_ = true;
        return;
    }
    // Only the image changes: the black around an image kept small by the budget stays as it is
    // painted, and repainting it would write the whole (huge) area again on every frame.
    update(QRect(QPoint(0, 0), image_.deviceIndependentSize().toSize()));
}

void PictureBox::resizeEvent(QResizeEvent* event)
{
    ResizeImage();
    QWidget::resizeEvent(event);
}

void PictureBox::paintEvent(QPaintEvent* /*event*/)
{
    wholeUpdatePending_ = false;
    ResizeImage();
    QPainter painter(this);
    // The image carries its device-pixel ratio, so it lands 1:1 on the device pixels; the
    // painter is already clipped to the exposed region.
    if (image_.size() != DeviceSize()) {
        painter.fillRect(rect(), Qt::black); // around an image kept smaller by the budget
    }
    painter.drawImage(QPoint(0, 0), image_);
    for (const auto& layer : layers_) {
        painter.save();
        layer(painter);
        painter.restore();
    }
    if (panel_) {
        panel_(painter);
    }
    if (overlay_) {
        const OverlayLayout& layout = LayOut(overlay_());
        PaintOverlay(painter, layout);
        overlayShown_ = layout.box;
    }
}

namespace {

constexpr int kOverlayMargin = 6;  // from the picture's corner
constexpr int kOverlayPadding = 6; // inside the box

// A line laid out once: drawing it again places the same glyphs without shaping the text.
QStaticText Prepared(const QString& line, const QFont& font)
{
    QStaticText text(line);
    text.setTextFormat(Qt::PlainText);
    text.prepare(QTransform(), font);
    return text;
}

int Advance(const QStaticText& text)
{
    return static_cast<int>(std::ceil(text.size().width()));
}

// Lines remembered across ticks: a playing animation's frame lines come round again with every
// loop, and its measured rates stay within a few values.
constexpr qsizetype kLinesKept = 512;

} // namespace

PictureBox::OverlayLine PictureBox::ShownLine(const QString& line, const QFont& font, int room)
{
    OverlayLine shown{Prepared(line, font), 0};
    shown.advance = Advance(shown.text);
    if (shown.advance > room) {
        shown.text = Prepared(QFontMetrics(font).elidedText(line, Qt::ElideMiddle, room), font);
        shown.advance = Advance(shown.text);
    }
    return shown;
}

void PictureBox::SetOverlay(std::function<QStringList()> lines)
{
    overlay_ = std::move(lines);
    update(overlayShown_.united(overlay_ ? LayOut(overlay_()).box : QRect()));
    if (!overlay_) {
        overlayShown_ = {};
    }
}

void PictureBox::UpdateOverlay()
{
    // A whole repaint to come asks for the lines itself: a playback tick's frame brings one.
    if (overlay_ && !wholeUpdatePending_) {
        update(overlayShown_.united(LayOut(overlay_()).box));
    }
}

const PictureBox::OverlayLayout& PictureBox::LayOut(const QStringList& lines) const
{
    // A long file name would otherwise run past the picture's edge and hide the numbers after
    // it; cut in the middle, a name keeps its start and its extension.
    const int room = std::max(width() - 2 * (kOverlayMargin + kOverlayPadding), 0);
    OverlayLayout& last = overlayLayout_;
    if (lines == last.lines && room == last.room && font() == last.font) {
        return last;
    }
    if (room != last.room || font() != last.font || shownLines_.size() > kLinesKept) {
        shownLines_.clear();
    }
    OverlayLayout next{lines, font(), room, {}, {}};
    int widest = 0;
    for (const QString& line : lines) {
        auto known = shownLines_.find(line);
        if (known == shownLines_.end()) {
            known = shownLines_.insert(line, ShownLine(line, next.font, room));
        }
        next.shown.push_back(*known);
        widest = std::max(widest, known->advance);
    }
    const int height = QFontMetrics(next.font).lineSpacing() * static_cast<int>(lines.size());
    next.box = {kOverlayMargin, kOverlayMargin, widest + 2 * kOverlayPadding,
                height + 2 * kOverlayPadding};
    last = std::move(next);
    return last;
}

void PictureBox::PaintOverlay(QPainter& painter, const OverlayLayout& layout) const
{
    painter.fillRect(layout.box, QColor(0, 0, 0, 170));
    painter.setPen(QColor(240, 240, 240));
    painter.setFont(layout.font);
    const int spacing = QFontMetrics(layout.font).lineSpacing();
    QPoint at = layout.box.topLeft() + QPoint(kOverlayPadding, kOverlayPadding);
    for (const OverlayLine& line : layout.shown) {
        painter.drawStaticText(at, line.text);
        at.ry() += spacing;
    }
}

QSize PictureBox::DeviceSize() const
{
    const qreal ratio = devicePixelRatio();
    return {static_cast<int>(std::lrint(width() * ratio)),
            static_cast<int>(std::lrint(height() * ratio))};
}

QSize PictureBox::PictureSize() const
{
    const QSize area = DeviceSize();
    // Qt keeps the whole window's pixels in a backing store of its own, as large as the window
    // whatever the picture does: it comes off the budget too.
    const qreal ratio = devicePixelRatio();
    const auto side = [ratio](int logical) {
        return static_cast<std::uint64_t>(std::max(0L, std::lrint(logical * ratio)));
    };
    const auto backingStore =
        MemoryBudget::Mul(MemoryBudget::Mul(side(window()->width()), side(window()->height())), 4);
    const std::uint64_t held =
        MemoryBudget::Add(heldElsewhere_ ? heldElsewhere_() : 0, backingStore);
    const auto available = MemoryBudget::Sub(MemoryBudget::Budget(MemoryBudget::Current()), held);
    const auto fit = MemoryBudget::FitPicture(area.width(), area.height(), available);
    return {fit.width, fit.height};
}

void PictureBox::ResizeImage()
{
    const QSize size = PictureSize();
    if (size == image_.size()) {
        image_.setDevicePixelRatio(devicePixelRatio());
        return;
    }
    ++imageChanges_;
    QImage grown(size.expandedTo(QSize(0, 0)), QImage::Format_RGB32);
    grown.fill(Qt::black);
    const int rows = std::min(grown.height(), image_.height());
    const auto rowBytes = static_cast<std::size_t>(std::min(grown.width(), image_.width())) * 4;
    for (int y = 0; y < rows; ++y) {
        std::memcpy(grown.scanLine(y), image_.constScanLine(y), rowBytes);
    }
    grown.setDevicePixelRatio(devicePixelRatio());
    image_ = std::move(grown);
}

void PictureBox::SetDIBitsToDevice(int xDest, int yDest, int width, int height, const void* bits,
                                   const Dib_Related::BitmapInfoHeader& info)
{
    if (info.biBitCount != 32 || info.biCompression != Dib_Related::BI_RGB || info.biHeight > 0 ||
        info.biWidth < width) {
        throw std::invalid_argument("only top-down 32-bit pixel buffers can be drawn");
    }
    ++drawCount_;
    ++imageChanges_;
    // Clip to the image; rows of the source are biWidth pixels apart.
    const int x0 = std::max(xDest, 0), y0 = std::max(yDest, 0);
    const int x1 = std::min(xDest + width, image_.width());
    const int y1 = std::min(yDest + height, image_.height());
    if (x0 >= x1 || y0 >= y1) {
        return;
    }
    const auto* src = static_cast<const std::uint32_t*>(bits);
    const auto rowBytes = static_cast<std::size_t>(x1 - x0) * 4;
    for (int y = y0; y < y1; ++y) {
        const std::uint32_t* row =
            src + static_cast<std::ptrdiff_t>(y - yDest) * info.biWidth + (x0 - xDest);
        std::memcpy(image_.scanLine(y) + static_cast<std::ptrdiff_t>(x0) * 4, row, rowBytes);
    }
}

// A frame of the image's exact size is scaled straight into it: no buffer, no copy.
bool PictureBox::DrawDirect(int width, int height, const PixelWriter& draw)
{
    if (image_.width() != width || image_.height() != height ||
        image_.format() != QImage::Format_RGB32) {
        return false;
    }
    auto* pixels = reinterpret_cast<std::uint32_t*>(image_.bits()); // detaches a shared copy
    if (!pixels) {
        return false;
    }
    ++imageChanges_; // before drawing: a draw that throws may have written part of it
    draw(pixels, image_.bytesPerLine() / 4);
    ++drawCount_;
    return true;
}
