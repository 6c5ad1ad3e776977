// SPDX-License-Identifier: MIT
// Comparing the loaded animation, A, with a second one, B: opening and closing B, the modes (A,
// B, wipe, difference), the difference gain, and what the info box says about both. A's frame
// numbers, title, scroll bar and playback stay A's; the zoom and pan apply to every mode. Mode
// changes and the wipe's split redraw from the planes in memory.
#include "window/Form1.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

std::uint64_t Form1::HeldBesidePlanes() const
{
    if (!Comparing()) {
        return 0;
    }
    // A new A of B's size needs B-sized planes for the wipe and the difference.
    return Module1::PlaneBytes(b_) + std::max(scratch_.Bytes(), Module1::PlaneBytes(b_));
}

void Form1::CompareWith()
{
    if (state_.LoadState != 0) {
        return; // there is no A to compare with
    }
    std::string path;
    try {
        OpenFileDialog1.ShowOpen(this, OpenFolder());
        path = OpenFileDialog1.FileName().toStdString();
    } catch (const std::exception&) {
        return; // cancelled
    }
    try {
        if (Comparison::LoadB(state_, b_, *this, path) != 0) {
            return; // refused, and the user was told why
        }
    } catch (const std::exception& e) {
        MsgBox(e.what());
        return;
    }
    statsOf_ = {}; // another file, whatever its version
    SetShownFrame([this] { return Comparison::ReferenceFrame(state_, b_, compare_); });
    if (!infoShown_) {
        ToggleInfo(); // says which file is on screen
    }
    ShowFrameOrSkip(HScroll1->Value());
}

void Form1::CloseComparison()
{
    if (!Comparing()) {
        return;
    }
    Comparison::CloseB(b_);
    scratch_.Release();
    compare_ = {};
    SetShownFrame({});
    FollowPointer();
    ShowFrameOrSkip(HScroll1->Value());
    if (infoShown_) {
        Picture1->UpdateOverlay();
    }
}

void Form1::SetCompareMode(Comparison::Mode mode)
{
    if (!Comparing() || mode == compare_.mode) {
        return;
    }
    if (mode == Comparison::Mode::Wipe) {
        const qreal ratio = Picture1->devicePixelRatio();
        compare_.split = pointer_ ? static_cast<int>(std::lround(pointer_->x() * ratio))
                                  : Picture1->ScaleWidth() / 2;
    }
    compare_.mode = mode;
    FollowPointer();
    FollowZoomCursor();
    DrawCompared();
}

void Form1::ChangeGain(int steps)
{
    if (!Comparing() || compare_.mode != Comparison::Mode::Difference) {
        return;
    }
    const int gain = std::clamp(compare_.gainLog2 + steps, FrameDifference::kMinGainLog2,
                                FrameDifference::kMaxGainLog2);
    if (gain != compare_.gainLog2) {
        compare_.gainLog2 = gain;
        DrawCompared();
    }
}

void Form1::ShowCompared(std::int32_t k)
{
    // As the designed frame display: nothing outside A's frames or while A is not loaded.
    if (k > state_.FrameCount - 1 || k < 0 || state_.LoadState != 0) {
        return;
    }
    Module1::ReadFrame(state_, k);
    Comparison::ReadB(b_, k);
    // Planes filled as they were when measured hold the same pixels.
    const StatsOf now{state_.PlanesFill, b_.PlanesFill};
    if (!(now == statsOf_)) {
        statsKnown_ = false;
    }
    statsOf_ = now;
    ComparedPicture shown = WhatComparisonWouldShow(k);
    if (shown.image && shown == comparedShown_) {
        Picture1->Refresh();
        if (infoShown_) {
            Picture1->UpdateOverlay();
        }
    } else {
        comparedShown_ = {};
        if (DrawCompared()) {
            shown.image = Picture1->ImageStamp();
            comparedShown_ = shown;
        }
    }
    SetCaption(std::to_string(k));
}

Form1::ComparedPicture Form1::WhatComparisonWouldShow(std::int32_t k) const
{
    ComparedPicture shown{k,
                          state_.PlanesFill,
                          b_.PlanesFill,
                          compare_,
                          Picture1->ScaleWidth(),
                          Picture1->ScaleHeight(),
                          std::nullopt,
                          std::nullopt,
                          Picture1->ImageStamp()};
    if (shown.width > 0 && shown.height > 0) {
        shown.viewA =
            Picture1->ZoomedView(state_.MaxX + 1, state_.MaxY + 1, shown.width, shown.height);
        shown.viewB = Picture1->ZoomedView(b_.MaxX + 1, b_.MaxY + 1, shown.width, shown.height);
    }
    return shown;
}

bool Form1::DrawCompared()
{
    bool drawn = false;
    try {
        Comparison::Draw(*Picture1, state_, b_, scratch_, compare_);
        Picture1->Refresh();
        drawn = true;
    } catch (const std::exception&) {
        // As a frame that cannot be drawn: the picture stays as it was.
    }
    if (infoShown_) {
        Picture1->UpdateOverlay();
    }
    return drawn;
}

void Form1::WipeFollows(const QPointF& position)
{
    if (!Comparing() || compare_.mode != Comparison::Mode::Wipe) {
        return;
    }
    const int split = static_cast<int>(std::lround(position.x() * Picture1->devicePixelRatio()));
    if (split != compare_.split) {
        compare_.split = split;
        DrawCompared();
    }
}

void Form1::FollowPointer()
{
    // The pointer matters without a button held for the info box's readout and the wipe.
    Picture1->setMouseTracking(infoShown_ ||
                               (Comparing() && compare_.mode == Comparison::Mode::Wipe));
}

void Form1::CompareInfo(QStringList& lines)
{
    const std::int32_t k = HScroll1->Value();
    if (!statsKnown_) {
        stats_.reset();
        if (Comparison::SameSize(state_, b_) && k >= 0 && k < b_.FrameCount &&
            Comparison::FrameOf(state_) && Comparison::FrameOf(b_)) {
            stats_ = FrameDifference::Measure(Comparison::PlanesOf(state_),
                                              Comparison::PlanesOf(b_), Comparison::Pixels(state_));
        }
        statsKnown_ = true;
    }
    for (const std::string& line : Comparison::InfoLines(state_, b_, compare_, k, stats_)) {
        lines << QString::fromStdString(line);
    }
}

void Form1::CompareReadout(QStringList& lines, std::int32_t column, std::int32_t row)
{
    const auto value = [column, row](const Module1::ViewerState& s) {
        const auto frame = Comparison::FrameOf(s);
        if (!frame || column >= frame->width || row >= frame->height) {
            return tr("no pixel there");
        }
        const auto at = static_cast<std::size_t>(row) * static_cast<std::size_t>(frame->stride) +
                        static_cast<std::size_t>(column);
        return tr("R %1 G %2 B %3").arg(frame->red[at]).arg(frame->green[at]).arg(frame->blue[at]);
    };
    lines << tr("x %1, y %2: A %3").arg(column).arg(row).arg(value(state_));
    lines << tr("B %1").arg(value(b_));
}
