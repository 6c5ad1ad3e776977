// SPDX-License-Identifier: MIT
#include "window/Form1.h"

#include "window/FileSummary.h"
#include "window/RateBox.h"
#include "window/RateText.h"

#include <QEvent>
#include <QMessageBox>
#include <QResizeEvent>
#include <iostream>

// Delegates with a default RawGeometry::Given.
Form1::Form1(Module1::ViewerState& state, std::string commandLine, QWidget* parent)
    : Form1(state, std::move(commandLine), RawGeometry::Given{}, parent)
{
}

// The form keeps a reference to `state`, so the caller's state must outlive it. ApplyDesign runs
// before ConnectEvents, so the design values it sets (the "24" in Text1, the scroll bar) fire no
// handlers. Form_Load comes last, once every handler is connected.
Form1::Form1(Module1::ViewerState& state, std::string commandLine, RawGeometry::Given startGiven,
             QWidget* parent)
    : QWidget(parent), Picture1(new PictureBox(this)), Command1(new QPushButton(this)),
      Text1(new QLineEdit(this)), Command2(new QPushButton(this)), Command3(new QPushButton(this)),
      HScroll1(new ScrollBar(this)), Timer1(new Timer(this)), state_(state),
      commandLine_(std::move(commandLine)), startGiven_(startGiven)
{
    ApplyDesign();
    ApplyToolTips();
    ConnectEvents();
    // The picture has the keys first, so that Space plays rather than pressing the Load button;
    // Tab still goes on to every control.
    Picture1->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(Picture1, Command1);
    Picture1->setFocus();
    Form_Load();
}

void Form1::ApplyDesign()
{
    setWindowTitle(kTitle);
    resize(kDesignClientSize);
    Picture1->setGeometry(2, 2, 317, 225);
    // The picture gets a callback, not a number: whenever it asks, it reads the bytes that
    // compare_ and strip_ hold at that moment.
    Picture1->SetHeldElsewhere([this] { return compare_.HeldBytes() + strip_.HeldBytes(); });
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
    // This 20 ms stands until Text1_Change sets an interval from the rate text. Text1's "24" above
    // does not do so, because it is set before the connection exists.
    Timer1->SetInterval(20);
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
    connect(desktopInput_, &DesktopInput::PictureZoom,     &view_, &PictureView::ZoomWheel);
    connect(desktopInput_, &DesktopInput::PictureDrag,     &view_, &PictureView::Drag);
    connect(desktopInput_, &DesktopInput::PicturePointer,  &view_, &PictureView::PointerMoved);
    connect(&strip_,       &MetricStrip::FrameChosen,      this, &Form1::Picture1_StripClick);
    connect(desktopInput_, &DesktopInput::DropRefused, this,
            [this](const QString& reason) { MsgBox(reason.toStdString()); });
    // clang-format on
}

// A minimised window reports 0, which makes Form_Resize skip the layout.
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

// The base handler runs first, then the controls are laid out, then fullScreen_ hears of the new
// size.
void Form1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
    fullScreen_.Resized();
}

void Form1::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Minimising changes the client size to 0 x 0 without a resize event of its own.
    if (event->type() == QEvent::WindowStateChange) {
        Form_Resize();
        fullScreen_.StateChanged(*static_cast<const QWindowStateChangeEvent*>(event));
    }
}

void Form1::ShowFrameOrSkip(std::int32_t k)
{
    try {
        // A frame that throws while being shown is skipped, so playback and scrolling go on.
        compare_.Show(k);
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
    // Below 160 x 60 the controls keep their places. At 400 x 300, the picture becomes 396 x 268,
    // the buttons move to y 272, and the scroll bar moves to y 274 with width 248.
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
        // Starts in the open animation's folder. A cancel hands LoadFitted an empty name.
        OpenFileDialog1.ShowOpen(this, FileSummary::Folder(state_));
        LoadFitted(OpenFileDialog1.FileName().toStdString());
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
    // NoteTick before the frame and TickShown after it bracket the work of each tick for view_.
    view_.NoteTick();
    std::int32_t next = HScroll1->Value() + 1;
    // Wraps at the end: with 48 frames, 47 + 1 gives 0. With no frames, 1 > -1 also gives 0.
    if (next > state_.FrameCount - 1) {
        next = 0;
    }
    HScroll1->SetValue(static_cast<std::int16_t>(next)); // shows `next` when it moved
    ShowFrameOrSkip(next);
    view_.TickShown();
}

void Form1::HScroll1_Change()
{
    ShowFrameOrSkip(HScroll1->Value());
}

void Form1::HScroll1_Scroll()
{
    // Dragging the scroll bar stops playback, then shows the frame under the thumb.
    Timer1->SetEnabled(false);
    ShowFrameOrSkip(HScroll1->Value());
}

void Form1::Text1_Change()
{
    // Text that gives no interval keeps the previous one; RateBox only marks the box as not
    // usable.
    const auto interval = RateText::IntervalFromText(Text1->text().toStdString());
    if (interval) {
        Timer1->SetInterval(*interval);
    }
    RateBox::ShowUsable(*Text1, interval.has_value());
}
