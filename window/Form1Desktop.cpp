// SPDX-License-Identifier: MIT
// The desktop additions to the main window: the key table's actions, the mouse on the picture,
// fullscreen, saving and copying the frame, dropped files, and what the controls tell the user.
// Everything moves the frame through the scroll bar and the designed handlers.
#include "window/FileSummary.h"
#include "window/Form1.h"
#include "window/FrameExport.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>

namespace {

QString WithKey(const QString& text, KeyTable::Action action)
{
    const std::string_view key = KeyTable::KeyFor(action);
    return text + " (" + QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())) + ")";
}

// What the window holds besides the planes: the picture's buffers, and the backing store Qt
// keeps of the whole window.
MemoryBudget::Bytes WindowBytes(const Form1& form)
{
    const qreal ratio = form.devicePixelRatio();
    const auto side = [ratio](int logical) {
        return static_cast<MemoryBudget::Bytes>(std::max(0L, std::lrint(logical * ratio)));
    };
    const MemoryBudget::Bytes store =
        MemoryBudget::Mul(MemoryBudget::Mul(side(form.width()), side(form.height())), 4);
    return MemoryBudget::Add(store, MemoryBudget::PictureBytes(form.Picture1->ScaleWidth(),
                                                               form.Picture1->ScaleHeight()));
}

} // namespace

void Form1::ApplyToolTips()
{
    Command1->setToolTip(WithKey(tr("Open an animation"), KeyTable::Action::Open));
    Command2->setToolTip(WithKey(tr("Play"), KeyTable::Action::PlayStop));
    Command3->setToolTip(WithKey(tr("Stop"), KeyTable::Action::PlayStop));
    HScroll1->setToolTip(tr("Frame"));
    ShowRateUsable(true);
    // The picture's tooltip describes the file as it is when the tooltip shows.
    Picture1->installEventFilter(this);
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Picture1 && event->type() == QEvent::ToolTip) {
        Picture1->setToolTip(FileSummary::Text(state_));
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::ShowRateUsable(bool usable)
{
    if (usable) {
        Text1->setPalette(QPalette());
        Text1->setToolTip(tr("Frames per second"));
        return;
    }
    // Qt has no colour for errors: the text field's own background, a third of the way to red,
    // reads as one on light and dark themes alike.
    QPalette tinted = palette();
    const QColor base = tinted.color(QPalette::Base);
    const QColor red(220, 40, 40);
    tinted.setColor(QPalette::Base,
                    QColor((base.red() * 2 + red.red()) / 3, (base.green() * 2 + red.green()) / 3,
                           (base.blue() * 2 + red.blue()) / 3));
    Text1->setPalette(tinted);
    Text1->setToolTip(
        tr("Frames per second. This text gives no usable rate, so the previous rate stays."));
}

void Form1::Form_KeyDown(KeyTable::Action action)
{
    using KeyTable::Action;
    // Every move goes through the scroll bar, so frame and caption follow as for a click.
    switch (action) {
    case Action::PlayStop:
        Timer1->Enabled() ? Command3_Click() : Command2_Click();
        break;
    case Action::StepBack:
    case Action::StepForward:
        Command3_Click();
        StepFrames(action == Action::StepBack ? -1 : 1);
        break;
    case Action::FirstFrame:
        HScroll1->SetValue(0);
        break;
    case Action::LastFrame:
        StepFrames(HScroll1->Max() - HScroll1->Value());
        break;
    case Action::PageBack:
    case Action::PageForward:
        StepFrames(action == Action::PageBack ? -HScroll1->LargeChange() : HScroll1->LargeChange());
        break;
    case Action::Open:
        Command1_Click();
        break;
    case Action::SaveFrame:
        SaveFrame();
        break;
    case Action::CopyFrame:
        CopyFrame();
        break;
    case Action::ToggleFullScreen:
        SetFullScreen(!isFullScreen());
        break;
    case Action::LeaveFullScreen:
        SetFullScreen(false);
        break;
    case Action::Quit:
        close();
        break;
    case Action::ToggleInfo:
        ToggleInfo();
        break;
    case Action::GoToFrame:
        GoToFrame();
        break;
    case Action::CompareWith:
        CompareWith();
        break;
    case Action::ShowA:
        SetCompareMode(Comparison::Mode::A);
        break;
    case Action::FlipAB:
        SetCompareMode(compare_.mode == Comparison::Mode::B ? Comparison::Mode::A
                                                            : Comparison::Mode::B);
        break;
    case Action::Wipe:
        SetCompareMode(Comparison::Mode::Wipe);
        break;
    case Action::Difference:
        SetCompareMode(Comparison::Mode::Difference);
        break;
    case Action::GainDown:
    case Action::GainUp:
        ChangeGain(action == Action::GainDown ? -1 : 1);
        break;
    case Action::CloseB:
        CloseComparison();
        break;
    default:
        ApplyZoom(action);
        break;
    }
}

void Form1::Picture1_DblClick()
{
    SetFullScreen(!isFullScreen());
}

void Form1::Picture1_MouseWheel(int notches)
{
    // One notch is one arrow key.
    Command3_Click();
    StepFrames(notches);
}

void Form1::StepFrames(int frames)
{
    const std::int64_t last = std::max<int>(HScroll1->Max(), 0);
    const std::int64_t target = std::int64_t{HScroll1->Value()} + frames; // frames may be huge
    HScroll1->SetValue(static_cast<std::int16_t>(std::clamp<std::int64_t>(target, 0, last)));
}

void Form1::SetFullScreen(bool on)
{
    if (on == isFullScreen()) {
        return;
    }
    if (on) {
        windowedSize_ = size(); // what leaving fullscreen comes back to
    }
    on ? showFullScreen() : showNormal();
}

void Form1::SaveFrame()
{
    if (!FrameExport::HasFrame(state_)) {
        return;
    }
    // Taken now: while the dialog is open, playback may go on to other frames.
    const QImage image = FrameExport::FrameImage(state_, WindowBytes(*this));
    if (image.isNull()) {
        MsgBox("cannot save the frame: there is not enough memory for its picture");
        return;
    }
    SaveFileDialog1.ShowSave(this, FrameExport::ProposedPath(state_, HScroll1->Value()));
    const QString path = SaveFileDialog1.FileName();
    if (path.isEmpty()) {
        return;
    }
    if (const auto error = FrameExport::SavePng(image, path)) {
        MsgBox(tr("Could not save the frame as %1: %2").arg(path, *error).toStdString());
    }
}

void Form1::CopyFrame()
{
    if (!FrameExport::HasFrame(state_)) {
        return;
    }
    const QImage image = FrameExport::FrameImage(state_, WindowBytes(*this));
    if (image.isNull()) {
        MsgBox("cannot copy the frame: there is not enough memory for its picture");
        return;
    }
    QGuiApplication::clipboard()->setImage(image);
}

void Form1::Form_DragDrop(const std::string& path)
{
    try {
        LoadFitted(path);
    } catch (const std::exception&) {
        // As with Load: a file that cannot be opened leaves the viewer as it was.
    }
}

void Form1::Form_DragRefused(const QString& reason)
{
    MsgBox(reason.toStdString());
}
