// SPDX-License-Identifier: MIT
#include "window/ShownFrames.h"

#include "core/OneChannel.h"
#include "window/FormatInfo.h"
#include "window/PictureBox.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace {

// "R 1 G 2 B 3" of the frame's pixel under picture pixel (x, y) when drawn with `view`; with
// `across` frames side by side, of the pixel at the same place of the frame under the pointer.
std::optional<QString> PixelText(const std::optional<Scaler::Frame>& frame,
                                 const std::optional<Scaler::View>& view, int x, int y,
                                 std::int32_t& column, std::int32_t& row, int across = 1)
{
    if (!frame || !view ||
        !Scaler::SourcePixelAt(*view, frame->width * across, frame->height, x, y, column, row)) {
        return std::nullopt;
    }
    column %= frame->width;
    const auto at = static_cast<std::size_t>(row) * static_cast<std::size_t>(frame->stride) +
                    static_cast<std::size_t>(column);
    const auto value = [&](const std::uint8_t* plane) { return plane ? int{plane[at]} : 0; };
    return QString("R %1 G %2 B %3")
        .arg(value(frame->red))
        .arg(value(frame->green))
        .arg(value(frame->blue));
}

} // namespace

ShownFrames::ShownFrames(Module1::ViewerState& a, Toolkit::MainWindow& window, PictureBox& picture)
    : a_(a), window_(window), picture_(picture)
{
}

bool ShownFrames::Open(const std::string& path)
{
    if (a_.LoadState != 0 || path.empty()) {
        return false; // nothing to compare with, or the dialog was cancelled
    }
    try {
        if (Comparison::LoadB(a_, b_, window_, path, scratch_.Bytes()) != 0) {
            return false; // refused, and the user was told why
        }
    } catch (const std::exception& e) {
        window_.MsgBox(e.what());
        return false;
    }
    statsOf_ = {}; // another file, whatever its version
    return true;
}

void ShownFrames::Close()
{
    Comparison::CloseB(b_);
    scratch_.Release();
    drawn_.reset();
    settings_ = {.channel = settings_.channel}; // the channel is A's as much as B's
    composed_.reset();
    composedFor_.reset();
    offset_ = 0;
}

void ShownFrames::Show(std::int32_t k)
{
    frame_ = k;
    // One channel of A alone is drawn as a comparison is.
    Designed() ? Module1::ShowFrame(a_, window_, k) : ShowCompared(k);
}

void ShownFrames::ShowCompared(std::int32_t k)
{
    // As the designed frame display: nothing outside A's frames or while A is not loaded.
    if (k > a_.FrameCount - 1 || k < 0 || a_.LoadState != 0) {
        return;
    }
    if (Active()) {
        Module1::ReadFrame(a_, k, Module1::BlackFrames::InPlanes);
        Comparison::ReadB(b_, k + offset_);
        // Planes filled as they were when measured hold the same pixels.
        const StatsOf now{a_.PlanesFill, b_.PlanesFill};
        if (!(now == statsOf_)) {
            statsKnown_ = false;
        }
        statsOf_ = now;
    } else {
        Module1::ReadFrame(a_, k);
    }
    if (const Module1::ShownPicture shown = WhatWouldBeShown(k); shown.image && shown == a_.Shown) {
        picture_.Refresh();
        picture_.UpdateOverlay();
    } else {
        Redraw();
    }
    window_.SetCaption(std::to_string(k));
}

Module1::ShownPicture ShownFrames::WhatWouldBeShown(std::int32_t k) const
{
    return Module1::WhatWouldBeShown(picture_, k, a_, Active() ? &b_ : nullptr, settings_);
}

bool ShownFrames::Redraw()
{
    return Active() ? RedrawCompared() : RedrawAlone();
}

bool ShownFrames::RedrawAlone()
{
    const auto frame = Module1::FrameOf(a_);
    if (!frame) {
        return false;
    }
    a_.Shown = {}; // a draw that throws may leave anything
    try {
        Dib_Related::DrawFrame(picture_, Comparison::OneChannel(*frame, settings_.channel));
        picture_.Refresh();
    } catch (const std::exception&) {
        return false; // as a frame that cannot be drawn: the picture stays as it was
    }
    a_.Shown = WhatWouldBeShown(frame_);
    return true;
}

bool ShownFrames::RedrawCompared()
{
    a_.Shown = {};
    drawn_.reset();
    bool drawn = false;
    try {
        drawn_ = Comparison::Draw(picture_, a_, b_, scratch_, settings_);
        picture_.Refresh();
        a_.Shown = WhatWouldBeShown(frame_);
        drawn = true;
    } catch (const std::exception&) {
        // As a frame that cannot be drawn: the picture stays as it was.
    }
    picture_.UpdateOverlay();
    return drawn;
}

bool ShownFrames::ShowsCurrentView() const
{
    const Module1::ShownPicture now = WhatWouldBeShown(frame_);
    return now.image && now == a_.Shown;
}

bool ShownFrames::Select(Comparison::Mode mode)
{
    if (!Active() || mode == settings_.mode) {
        return false;
    }
    if (Comparison::RowOf(mode).followsPointer) {
        settings_.split = pointerX_ ? *pointerX_ : picture_.ScaleWidth() / 2;
    }
    settings_.mode = mode;
    RedrawCompared();
    return true;
}

bool ShownFrames::NextChannel()
{
    if (a_.LoadState != 0) {
        return false;
    }
    settings_.channel = Comparison::NextChannel(settings_.channel);
    Redraw();
    return true;
}

std::optional<ShownFrames::OnScreen> ShownFrames::ShownArea() const
{
    const Module1::ShownPicture& shown = a_.Shown;
    const bool bSide = Active() && Row().reference == Comparison::Side::B;
    const std::optional<Scaler::View>& view = bSide ? shown.viewB : shown.viewA;
    const auto frame = Active() ? drawn_ : Module1::FrameOf(a_);
    // The planes must still hold what was drawn; a resize alone draws nothing, and the picture
    // still shows the frame as it was drawn.
    const bool planesDrawn =
        shown.fillA == a_.PlanesFill && (!Active() || shown.fillB == b_.PlanesFill);
    if (!shown.image || !view || !frame || !planesDrawn || !(shown.settings == settings_)) {
        return std::nullopt;
    }
    return OnScreen{
        *frame, Scaler::SourceRect(*view, frame->width, frame->height, shown.width, shown.height),
        *shown.image};
}

bool ShownFrames::MoveOffset(int frames)
{
    if (!Active() || frames == 0) {
        return false;
    }
    // Past either end of B there is nothing to line up: black with "no frame N in B".
    offset_ = std::clamp(offset_ + frames, -a_.FrameCount, b_.FrameCount);
    ShowCompared(frame_);
    return true;
}

QString ShownFrames::CornerMark() const
{
    return Active()
               ? QString::fromUtf8(Row().mark.data(), static_cast<qsizetype>(Row().mark.size()))
               : QString();
}

bool ShownFrames::ChangeGain(int steps)
{
    if (!Active() || !Row().gainApplies) {
        return false;
    }
    const int gain = std::clamp(settings_.gainLog2 + steps, FrameDifference::kMinGainLog2,
                                FrameDifference::kMaxGainLog2);
    if (gain == settings_.gainLog2) {
        return false;
    }
    settings_.gainLog2 = gain;
    RedrawCompared();
    return true;
}

void ShownFrames::PointerAt(std::optional<int> x)
{
    pointerX_ = x;
    if (x && FollowsPointer() && *x != settings_.split) {
        settings_.split = *x;
        RedrawCompared();
    }
}

std::uint64_t ShownFrames::HeldBytes() const
{
    return Module1::PlaneBytes(a_) + Module1::PlaneBytes(b_) + scratch_.Bytes();
}

int ShownFrames::ExtraPlaneSets(std::int32_t width, std::int32_t height) const
{
    // A new A of B's size brings the planes of a wipe or difference.
    return Active() && width == b_.MaxX + 1 && height == b_.MaxY + 1 ? 1 : 0;
}

std::optional<Scaler::Frame> ShownFrames::ShownFrame()
{
    const auto frame =
        Active() ? Row().compose({a_, b_}, scratch_, settings_, picture_) : Module1::FrameOf(a_);
    return frame ? std::optional(Comparison::OneChannel(*frame, settings_.channel)) : std::nullopt;
}

QString ShownFrames::ShownTag() const
{
    return Active() ? QString::fromUtf8(Row().fileTag.data(),
                                        static_cast<qsizetype>(Row().fileTag.size()))
                    : QString();
}

std::optional<Scaler::Frame> ShownFrames::ReferenceFrame() const
{
    return Active() ? Comparison::ReferenceFrame(a_, b_, settings_) : Module1::FrameOf(a_);
}

void ShownFrames::Measure(std::int32_t k)
{
    if (statsKnown_) {
        return;
    }
    stats_.reset();
    const auto frameA = Module1::FrameOf(a_), frameB = Module1::FrameOf(b_);
    const std::int32_t kb = k + offset_;
    // Frames missing from a file cut short are not measured: their black says nothing.
    if (Comparison::SameSize(a_, b_) && kb >= 0 && kb < Comparison::CompleteFramesOfB(b_) &&
        frameA && frameB && !frameA->Black() && !frameB->Black()) {
        stats_ = FrameDifference::Measure(Comparison::PlanesOf(a_), Comparison::PlanesOf(b_),
                                          Comparison::Pixels(a_));
    }
    statsKnown_ = true;
}

void ShownFrames::DescribeFiles(QStringList& lines)
{
    if (!Active()) {
        lines << QFileInfo(QFile::decodeName(QByteArray::fromStdString(a_.FilePath))).fileName();
        lines << FormatInfo::Lines(a_);
    } else {
        Measure(frame_);
        for (const std::string& line :
             Comparison::InfoLines(a_, b_, settings_, frame_, offset_, stats_)) {
            lines << QString::fromStdString(line);
        }
        // Across formats (a QNM file against a Y4M encode), each raw one says what it is.
        for (const QString& line : FormatInfo::Lines(a_)) {
            lines << "A: " + line;
        }
        for (const QString& line : FormatInfo::Lines(b_)) {
            lines << "B: " + line;
        }
    }
    if (const std::string channel = Comparison::ChannelText(settings_.channel); !channel.empty()) {
        lines << QString::fromStdString(channel);
    }
}

void ShownFrames::Readout(QStringList& lines, int x, int y) const
{
    const Module1::ShownPicture& shown = a_.Shown;
    std::int32_t columnA = 0, rowA = 0, columnB = 0, rowB = 0;
    const bool inside = x >= 0 && y >= 0 && x < shown.width && y < shown.height;
    // Frames side by side: both pixels at the same place of the frame under the pointer.
    const int across = Active() && Comparison::SameSize(a_, b_) ? Row().across : 1;
    const auto a = inside
                       ? PixelText(Module1::FrameOf(a_), shown.viewA, x, y, columnA, rowA, across)
                       : std::nullopt;
    if (!Active()) {
        const QString samples = a ? FormatInfo::Samples(a_, frame_, columnA, rowA) : QString();
        lines << (a ? QString("x %1, y %2: %3").arg(columnA).arg(rowA).arg(*a) +
                          (samples.isEmpty() ? QString() : ", file " + samples)
                    : QString("pointer outside the frame"));
        return;
    }
    const auto b = inside
                       ? PixelText(Module1::FrameOf(b_), shown.viewB, x, y, columnB, rowB, across)
                       : std::nullopt;
    if (!a && !b) {
        lines << QString("pointer outside the frame");
        return;
    }
    const bool bSide = Row().reference == Comparison::Side::B && b;
    const std::int32_t column = bSide || !a ? columnB : columnA;
    const std::int32_t row = bSide || !a ? rowB : rowA;
    const QString noPixel("no pixel there");
    lines << QString("x %1, y %2: A %3").arg(column).arg(row).arg(a ? *a : noPixel);
    if (b && (columnB != column || rowB != row)) {
        lines << QString("B at x %1, y %2: %3").arg(columnB).arg(rowB).arg(*b);
    } else {
        lines << QString("B %1").arg(b ? *b : noPixel);
    }
}

std::optional<PictureContent::ShownPixels> ShownFrames::PixelsShown()
{
    const Module1::ShownPicture& shown = a_.Shown;
    if (!shown.image) {
        return std::nullopt;
    }
    if (!Active()) {
        const auto frame = Module1::FrameOf(a_);
        return frame && shown.viewA ? std::optional<ShownPixels>({*frame, *shown.viewA})
                                    : std::nullopt;
    }
    // A wipe or a difference is composed afresh only when the picture was drawn anew.
    if (composedFor_ != shown) {
        composed_.reset();
        composedFor_ = shown;
        try {
            composed_ = Row().compose({a_, b_}, scratch_, shown.settings, picture_);
        } catch (const std::exception&) {
            // No values to show: the picture itself was drawn, the grid goes without them.
        }
    }
    const auto& view = Row().reference == Comparison::Side::B ? shown.viewB : shown.viewA;
    return composed_ && view ? std::optional<ShownPixels>({*composed_, *view}) : std::nullopt;
}

std::optional<int> ShownFrames::SplitAt() const
{
    const Module1::ShownPicture& shown = a_.Shown;
    if (!Active() || !Row().followsPointer || !shown.image) {
        return std::nullopt;
    }
    const auto a = Module1::FrameOf(a_), b = Module1::FrameOf(b_);
    const bool joinedAsFrames = Comparison::SameSize(a_, b_) && a && b && !a->Black() &&
                                !b->Black() && shown.viewA && a->width > 0;
    if (!joinedAsFrames) {
        return std::clamp(shown.settings.split, 0, shown.width); // joined in the picture
    }
    // B begins at a frame column: the line goes where that column's left edge is drawn.
    const Scaler::View& view = *shown.viewA;
    const std::int32_t column = Comparison::SplitColumn(view, a->width, shown.settings.split);
    return static_cast<int>(std::lround(static_cast<double>(column) * view.width / a->width)) -
           view.x;
}
