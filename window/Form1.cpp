#include "window/Form1.h"

#include "window/FileSummary.h"
#include "window/FrameExport.h"
#include "window/RateText.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>
#include <iostream>

namespace {

// How long after a switch to or from fullscreen its resize may come.
constexpr int kFullScreenSettleMs = 2000;

QString WithKey(const QString& text, KeyTable::Action action)
{
    const std::string_view key = KeyTable::KeyFor(action);
    return text + " (" + QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())) + ")";
}

} // namespace

Form1::Form1(Module1::ViewerState& state, std::string commandLine, QWidget* parent)
    : QWidget(parent), Picture1(new PictureBox(this)), Command1(new QPushButton(this)),
      Text1(new QLineEdit(this)), Command2(new QPushButton(this)), Command3(new QPushButton(this)),
      HScroll1(new ScrollBar(this)), Timer1(new Timer(this)), state_(state),
      commandLine_(std::move(commandLine))
{
    ApplyDesign();
    ApplyToolTips();
    ConnectEvents();
    Form_Load();
}

void Form1::ApplyDesign()
{
    setWindowTitle(kTitle);
    resize(kDesignClientSize);
    Picture1->setGeometry(2, 2, 317, 225);
    Command1->setGeometry(4, 230, 53, 23);
    Command1->setText("Load...");
    Text1->setGeometry(58, 230, 31, 21);
    Text1->setText("24");
    Command2->setGeometry(90, 230, 27, 23);
    Command2->setText(">");
    Command3->setGeometry(118, 230, 27, 23);
    Command3->setText("[]");
    HScroll1->setGeometry(148, 232, 163, 21);
    HScroll1->SetMax(100);
    HScroll1->SetValue(0);
    HScroll1->setSingleStep(1);
    HScroll1->SetLargeChange(1);
    Timer1->SetEnabled(false);
    Timer1->SetInterval(20);
}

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

void Form1::ConnectEvents() // every control -> handler pair, in one place
{
    // clang-format off
    connect(Command1,      &QPushButton::clicked,      this, &Form1::Command1_Click);
    connect(Command2,      &QPushButton::clicked,      this, &Form1::Command2_Click);
    connect(Command3,      &QPushButton::clicked,      this, &Form1::Command3_Click);
    connect(Timer1,        &Timer::Tick,               this, &Form1::Timer1_Timer);
    connect(HScroll1,      &ScrollBar::Change,         this, &Form1::HScroll1_Change);
    connect(HScroll1,      &ScrollBar::Scroll,         this, &Form1::HScroll1_Scroll);
    connect(Text1,         &QLineEdit::textChanged,    this, &Form1::Text1_Change);
    connect(desktopInput_, &DesktopInput::KeyDown,         this, &Form1::Form_KeyDown);
    connect(desktopInput_, &DesktopInput::PictureDblClick, this, &Form1::Picture1_DblClick);
    connect(desktopInput_, &DesktopInput::PictureWheel,    this, &Form1::Picture1_MouseWheel);
    connect(desktopInput_, &DesktopInput::FileDropped,     this, &Form1::Form_DragDrop);
    connect(desktopInput_, &DesktopInput::DropRefused,     this, &Form1::Form_DragRefused);
    // clang-format on
}

int Form1::ScaleWidth() const
{
    return isMinimized() ? 0 : width();
}

int Form1::ScaleHeight() const
{
    return isMinimized() ? 0 : height();
}

void Form1::SetCaption(const std::string& caption)
{
    setWindowTitle(QString::fromStdString(caption));
}

void Form1::MsgBox(const std::string& text)
{
    QMessageBox box(QMessageBox::Warning, kTitle, QString::fromStdString(text), QMessageBox::Ok,
                    this);
    box.exec();
}

void Form1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
    if (std::exchange(redrawWhenResized_, false)) {
        HScroll1_Change();
    }
}

void Form1::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Minimising changes the client size to 0 x 0 without a resize event of its own.
    if (event->type() == QEvent::WindowStateChange) {
        Form_Resize();
    }
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Picture1 && event->type() == QEvent::ToolTip) {
        Picture1->setToolTip(FileSummary::Text(state_));
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::ShowFrameOrSkip(std::int32_t k)
{
    try {
        Module1::ShowFrame(state_, *this, k);
    } catch (const std::exception&) {
        // The frame stays as it was; the next tick or move tries again.
    }
}

void Form1::Form_Load()
{
    Module1::Form_Load(state_, *this, commandLine_, std::cerr);
}

void Form1::Form_Resize()
{
    const int sw = ScaleWidth(), sh = ScaleHeight();
    if (sw < 160 || sh < 60) {
        return;
    }
    Picture1->resize(sw - 4, sh - 32);
    Text1->move(Text1->x(), sh - 28);
    Command1->move(Command1->x(), sh - 28);
    Command2->move(Command2->x(), sh - 28);
    Command3->move(Command3->x(), sh - 28);
    HScroll1->setGeometry(HScroll1->x(), sh - 26, sw - 152, HScroll1->height());
}

void Form1::Command1_Click()
{
    try {
        OpenFileDialog1.ShowOpen(this);
        Module1::LoadSequence(state_, *this, OpenFileDialog1.FileName().toStdString());
    } catch (const std::exception&) {
        // Load ends silently on any error; an unopenable choice leaves the viewer as it was.
    }
}

void Form1::Command2_Click()
{
    Timer1->SetEnabled(true);
}

void Form1::Command3_Click()
{
    Timer1->SetEnabled(false);
}

void Form1::Timer1_Timer()
{
    std::int32_t next = HScroll1->Value() + 1;
    if (next > state_.FrameCount - 1) {
        next = 0;
    }
    HScroll1->SetValue(static_cast<std::int16_t>(next)); // shows `next` when it moved
    ShowFrameOrSkip(next);
}

void Form1::HScroll1_Change()
{
    ShowFrameOrSkip(HScroll1->Value());
}

void Form1::HScroll1_Scroll()
{
    Timer1->SetEnabled(false);
    ShowFrameOrSkip(HScroll1->Value());
}

void Form1::Text1_Change()
{
    const auto interval = RateText::IntervalFromText(Text1->text().toStdString());
    if (interval) {
        Timer1->SetInterval(*interval);
    }
    ShowRateUsable(interval.has_value());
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
    const int last = std::max<int>(HScroll1->Max(), 0);
    HScroll1->SetValue(static_cast<std::int16_t>(std::clamp(HScroll1->Value() + frames, 0, last)));
}

void Form1::SetFullScreen(bool on)
{
    if (on == isFullScreen()) {
        return;
    }
    redrawWhenResized_ = true;
    on ? showFullScreen() : showNormal();
    // Should no resize come (the size did not change), later resizes stay ordinary ones.
    QTimer::singleShot(kFullScreenSettleMs, this, [this] { redrawWhenResized_ = false; });
}

void Form1::SaveFrame()
{
    if (!FrameExport::HasFrame(state_)) {
        return;
    }
    // Taken now: while the dialog is open, playback may go on to other frames.
    const QImage image = FrameExport::FrameImage(state_);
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
    const QImage image = FrameExport::FrameImage(state_);
    if (image.isNull()) {
        MsgBox("cannot copy the frame: there is not enough memory for its picture");
        return;
    }
    QGuiApplication::clipboard()->setImage(image);
}

void Form1::Form_DragDrop(const std::string& path)
{
    try {
        Module1::LoadSequence(state_, *this, path);
    } catch (const std::exception&) {
        // As with Load: a file that cannot be opened leaves the viewer as it was.
    }
}

void Form1::Form_DragRefused(const QString& reason)
{
    MsgBox(reason.toStdString());
}
