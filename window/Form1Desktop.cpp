// SPDX-License-Identifier: MIT
// The desktop additions to the main window: the key table's actions, the mouse on the picture,
// dropped files, saving and copying what is shown, opening B, and what the controls tell the
// user. Everything moves the frame through the scroll bar and the designed handlers.
#include "core/RawFrameSource.h"
#include "core/RawNameClues.h"
#include "window/FileSummary.h"
#include "window/Form1.h"
#include "window/FrameExport.h"
#include "window/GoToFrame.h"
#include "window/RateBox.h"
#include "window/RawGeometryDialog.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

QString WithKey(const QString& text, KeyTable::Action action)
{
    const std::string_view key = KeyTable::KeyFor(action);
    return text + " (" + QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())) + ")";
}

} // namespace

void Form1::ApplyToolTips()
{
    Command1->setToolTip(WithKey(tr("Open an animation"), KeyTable::Action::Open));
    Command2->setToolTip(WithKey(tr("Play"), KeyTable::Action::PlayStop));
    Command3->setToolTip(WithKey(tr("Stop"), KeyTable::Action::PlayStop));
    HScroll1->setToolTip(tr("Frame"));
    RateBox::ShowUsable(*Text1, true);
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

void Form1::Form_KeyDown(KeyTable::Action action)
{
    using KeyTable::Action;
    using Handler = void (*)(Form1&, Action);
    // Every move goes through the scroll bar, so frame and caption follow as for a click.
    // clang-format off
    static constexpr std::pair<Action, Handler> kHandlers[] = {
        {Action::PlayStop,         [](Form1& f, Action) { f.Timer1->Enabled() ? f.Command3_Click() : f.Command2_Click(); }},
        {Action::StepBack,         [](Form1& f, Action) { f.Command3_Click(); f.HScroll1->StepBy(-1); }},
        {Action::StepForward,      [](Form1& f, Action) { f.Command3_Click(); f.HScroll1->StepBy(1); }},
        {Action::FirstFrame,       [](Form1& f, Action) { f.HScroll1->SetValue(0); }},
        {Action::LastFrame,        [](Form1& f, Action) { f.HScroll1->StepBy(f.HScroll1->Max() - f.HScroll1->Value()); }},
        {Action::PageBack,         [](Form1& f, Action) { f.HScroll1->StepBy(-f.HScroll1->LargeChange()); }},
        {Action::PageForward,      [](Form1& f, Action) { f.HScroll1->StepBy(f.HScroll1->LargeChange()); }},
        {Action::Open,             [](Form1& f, Action) { f.Command1_Click(); }},
        {Action::SaveFrame,        [](Form1& f, Action) { f.ExportFrame(false); }},
        {Action::CopyFrame,        [](Form1& f, Action) { f.ExportFrame(true); }},
        {Action::ToggleFullScreen, [](Form1& f, Action) { f.fullScreen_.Toggle(); }},
        {Action::LeaveFullScreen,  [](Form1& f, Action) { f.fullScreen_.Set(false); }},
        {Action::Quit,             [](Form1& f, Action) { f.close(); }},
        {Action::ToggleInfo,       [](Form1& f, Action) { f.view_.ToggleInfo(); }},
        {Action::GoToFrame,        [](Form1& f, Action) {
            if (f.state_.LoadState == 0 && f.state_.FrameCount > 0) {
                const int last = std::max<int>(f.HScroll1->Max(), 0);
                if (const auto k = GoToFrame::Ask(&f, kTitle, last, f.HScroll1->Value())) {
                    f.HScroll1->SetValue(static_cast<std::int16_t>(*k)); // as a click on the bar
                }
            }
        }},
        {Action::CompareWith,      [](Form1& f, Action) { f.CompareWith(); }},
        {Action::FlipAB,           [](Form1& f, Action) { if (f.compare_.Flip()) { f.view_.ContentChanged(); } }},
        {Action::OffsetBack,       [](Form1& f, Action) { f.LineUp(-1); }},
        {Action::OffsetForward,    [](Form1& f, Action) { f.LineUp(1); }},
        {Action::OffsetReset,      [](Form1& f, Action) { f.LineUp(0); }},
        {Action::GainDown,         [](Form1& f, Action) { f.compare_.ChangeGain(-1); }},
        {Action::GainUp,           [](Form1& f, Action) { f.compare_.ChangeGain(1); }},
        {Action::NextChannel,      [](Form1& f, Action) { f.compare_.NextChannel(); }},
        {Action::NextScope,        [](Form1& f, Action) { f.scopes_.Next(); }},
        {Action::CycleMatrix,      [](Form1& f, Action a) { f.SwitchColour(a); }},
        {Action::ToggleRange,      [](Form1& f, Action a) { f.SwitchColour(a); }},
        {Action::CloseB,           [](Form1& f, Action) {
            if (f.compare_.Active()) {
                f.strip_.Stop();
                f.compare_.Close();
                f.view_.ContentChanged();
                f.ShowFrameOrSkip(f.HScroll1->Value());
            }
        }},
        {Action::ToggleMetricStrip, [](Form1& f, Action) { f.strip_.Toggle(); }},
        {Action::WorstFrame,       [](Form1& f, Action) { f.MoveToFrame(f.strip_.WorstFrame()); }},
        {Action::NextWorseFrame,   [](Form1& f, Action) { f.MoveToFrame(f.strip_.NextWorse(f.HScroll1->Value())); }},
    };
    // clang-format on
    for (const auto& [handled, handler] : kHandlers) {
        if (handled == action) {
            handler(*this, action);
            return;
        }
    }
    for (const KeyTable::ModeKey& key : KeyTable::kModeKeys) {
        if (key.action == action) {
            if (compare_.Select(key.mode)) {
                view_.ContentChanged();
            }
            return;
        }
    }
    view_.ZoomKey(action);
}

void Form1::Picture1_DblClick()
{
    fullScreen_.Toggle();
}

void Form1::Picture1_MouseWheel(int notches)
{
    // One notch is one arrow key.
    Command3_Click();
    HScroll1->StepBy(notches);
}

void Form1::Picture1_StripClick(std::int32_t k)
{
    MoveToFrame(k);
}

void Form1::MoveToFrame(std::int32_t k)
{
    if (k >= 0 && k <= HScroll1->Max()) {
        HScroll1->SetValue(static_cast<std::int16_t>(k)); // as a click on the bar
    }
}

void Form1::Form_DragDrop(const std::string& path)
{
    try {
        LoadFitted(path);
    } catch (const std::exception&) {
        // As with Load: a file that cannot be opened leaves the viewer as it was.
    }
}

void Form1::LoadFitted(const std::string& path)
{
    Module1::LoadSequence(state_, *this, path);
    if (!compare_.Designed()) {
        ShowFrameOrSkip(HScroll1->Value()); // the new A compared with B, or in one channel
    }
}

void Form1::AnimationAdopted()
{
    view_.Fit();
    compare_.NewA();
    // A raw file's rate goes to the rate box only when the user stated it; a guess from the name
    // leaves the box as it was, as every other file does.
    const auto* raw = dynamic_cast<const Module1::RawFrameSource*>(state_.FileNumber.get());
    if (raw != nullptr && raw->RateChosen()) {
        const RawGeometry::Rate rate = raw->Geometry().rate;
        Text1->setText(
            QString::number(static_cast<double>(rate.num) / static_cast<double>(rate.den), 'g', 6));
    }
    if (compare_.Active()) {
        MeasurePair(); // the new A against B
    }
}

void Form1::MeasurePair()
{
    // The measure reopens both files: a raw one with the geometry it was shown with (stated or
    // answered), and never with a question of its own.
    const auto quiet = [this](const std::string& path) {
        Module1::RawSettling settling = RawSettlingFor(path);
        settling.ask = nullptr;
        return settling;
    };
    const std::string pathB = compare_.PathOfB();
    strip_.Measure(state_.FilePath, quiet(state_.FilePath), pathB, quiet(pathB), compare_.Offset(),
                   HeldBytes());
}

void Form1::LineUp(int frames)
{
    const std::int32_t before = compare_.Offset();
    frames == 0 ? compare_.ResetOffset() : compare_.MoveOffset(frames);
    if (compare_.Active() && compare_.Offset() != before) {
        MeasurePair();
    }
}

Module1::RawSettling Form1::RawSettlingFor(const std::string& path)
{
    Module1::RawSettling settling;
    if (path == commandLine_) {
        settling.given = startGiven_; // --size, --format and --rate name the start file only
    }
    settling.remember = true;
    settling.ask = [this](const std::string& file, const RawGeometry::Guess& guess) {
        return RawGeometryDialog::Ask(this, file, guess);
    };
    return settling;
}

QString Form1::RawVideoFilter()
{
    QString patterns = "*.y4m";
    for (const std::string& extension : RawGeometry::RawExtensions()) {
        patterns += " *." + QString::fromStdString(extension);
    }
    return "Raw video|" + patterns;
}

void Form1::SwitchColour(KeyTable::Action action)
{
    // Each YUV file open, A and B alike, steps from its own matrix and range; QNM, RGB and gray
    // files have none to switch.
    bool switched = false;
    for (Module1::ViewerState* state : {&state_, &compare_.StateOfB()}) {
        auto* source = dynamic_cast<Module1::RawVideoSource*>(state->FileNumber.get());
        if (state->LoadState != 0 || source == nullptr || source->Format().IsRgb() ||
            !source->Format().hasChroma) {
            continue;
        }
        RawVideo::Colour colour = source->Colour();
        if (action == KeyTable::Action::CycleMatrix) {
            colour.matrix =
                static_cast<RawVideo::Matrix>((static_cast<int>(colour.matrix) + 1) % 3);
        } else {
            colour.range = colour.range == RawVideo::Range::Limited ? RawVideo::Range::Full
                                                                    : RawVideo::Range::Limited;
        }
        source->SetColour(colour);
        state->PlanesFrame = -1; // the planes hold the frame in the old colours
        switched = true;
    }
    if (switched) {
        ShowFrameOrSkip(HScroll1->Value());
    }
}

void Form1::CompareWith()
{
    if (state_.LoadState != 0) {
        return; // there is no A to compare with
    }
    try {
        OpenFileDialog1.ShowOpen(this, FileSummary::Folder(state_));
    } catch (const std::exception&) {
        return;
    }
    if (!compare_.Open(OpenFileDialog1.FileName().toStdString())) {
        return;
    }
    MeasurePair();
    if (!view_.InfoShown()) {
        view_.ToggleInfo(); // says which file is on screen
    }
    view_.ContentChanged();
    ShowFrameOrSkip(HScroll1->Value());
}

std::uint64_t Form1::HeldBesidePlanes() const
{
    return compare_.HeldBytes() - Module1::PlaneBytes(state_) + strip_.HeldBytes();
}

int Form1::ExtraPlaneSets(std::int32_t width, std::int32_t height) const
{
    return compare_.ExtraPlaneSets(width, height);
}

MemoryBudget::Bytes Form1::HeldBytes() const
{
    // The planes, the picture's buffers, and the backing store Qt keeps of the whole window.
    const qreal ratio = devicePixelRatio();
    const auto side = [ratio](int logical) {
        return static_cast<MemoryBudget::Bytes>(std::max(0L, std::lrint(logical * ratio)));
    };
    const MemoryBudget::Bytes store =
        MemoryBudget::Mul(MemoryBudget::Mul(side(width()), side(height())), 4);
    return MemoryBudget::Add(
        MemoryBudget::Add(store, compare_.HeldBytes() + strip_.HeldBytes()),
        MemoryBudget::PictureBytes(Picture1->ScaleWidth(), Picture1->ScaleHeight()));
}

void Form1::ExportFrame(bool toClipboard)
{
    const std::string refusal = toClipboard ? "cannot copy the frame: " : "cannot save the frame: ";
    std::optional<Scaler::Frame> frame;
    try {
        frame = compare_.ShownFrame();
    } catch (const std::exception&) {
    }
    if (!frame) {
        if (compare_.Active()) {
            MsgBox(refusal + "frames of two sizes have no picture of their own size");
        }
        return;
    }
    // Taken now: while the dialog is open, playback may go on to other frames.
    const QImage image = FrameExport::FrameImage(*frame, HeldBytes());
    if (image.isNull()) {
        MsgBox(refusal + "there is not enough memory for its picture");
        return;
    }
    if (toClipboard) {
        QGuiApplication::clipboard()->setImage(image);
        return;
    }
    SaveFileDialog1.ShowSave(
        this, FrameExport::ProposedPath(state_, compare_.ShownTag(), HScroll1->Value()));
    const QString path = SaveFileDialog1.FileName();
    if (path.isEmpty()) {
        return;
    }
    if (const auto error = FrameExport::SavePng(image, path)) {
        MsgBox(tr("Could not save the frame as %1: %2").arg(path, *error).toStdString());
    }
}
