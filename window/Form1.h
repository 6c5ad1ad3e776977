// SPDX-License-Identifier: MIT
// The viewer's one window: a picture area on top and a row of controls along the bottom edge
// (Load, rate box, Play, Stop, frame scroll bar), laid out by hand, not by a Qt layout. The
// window keeps the controls, their handlers and the key dispatch; what the picture shows (A alone
// or compared with B) and how it is viewed (zoom, pan, info box) are parts it owns.
#pragma once

#include "core/MemoryBudget.h"
#include "core/Module1.h"
#include "window/DesktopInput.h"
#include "window/FileDialog.h"
#include "window/FullScreen.h"
#include "window/MetricStrip.h"
#include "window/PictureBox.h"
#include "window/PictureMarks.h"
#include "window/PictureView.h"
#include "window/ScopePanel.h"
#include "window/ScrollBar.h"
#include "window/ShownFrames.h"
#include "window/Timer.h"

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <string>

class Form1 : public QWidget, public Toolkit::MainWindow
{
    Q_OBJECT
public:
    static constexpr const char* kTitle = "QNM Viewer";
    static constexpr QSize kDesignClientSize{321, 258};

    // Builds the window with its design and runs its load event, which opens `commandLine` (the
    // program's argument text) when it is not empty. The window is not shown.
    Form1(Module1::ViewerState& state, std::string commandLine, QWidget* parent = nullptr);
    // The same, the file named by `commandLine` described by --size, --format and --rate when it
    // is raw video.
    Form1(Module1::ViewerState& state, std::string commandLine, RawGeometry::Given startGiven,
          QWidget* parent = nullptr);

    // Client size in pixels; 0 x 0 while minimised.
    int ScaleWidth() const;
    int ScaleHeight() const;

    // Toolkit::MainWindow
    Toolkit::PictureBox& Picture() override { return *Picture1; }
    Toolkit::ScrollBar& FrameScrollBar() override { return *HScroll1; }
    void SetCaption(const std::string& caption) override;
    void MsgBox(const std::string& text) override;
    std::uint64_t HeldBesidePlanes() const override;
    int ExtraPlaneSets(std::int32_t width, std::int32_t height) const override;
    void AnimationAdopted() override;
    Module1::RawSettling RawSettlingFor(const std::string& path) override;

    // The controls, named as in the design; tests reach them to act as a user would.
    PictureBox* const Picture1;
    QPushButton* const Command1;
    QLineEdit* const Text1;
    QPushButton* const Command2;
    QPushButton* const Command3;
    ScrollBar* const HScroll1;
    Timer* const Timer1;
    FileDialog OpenFileDialog1{"QNM|*.qnm|" + RawVideoFilter()};
    FileDialog SaveFileDialog1{"PNG|*.png"};

    // The picture's zoom, pan and info box.
    PictureView& View() { return view_; }
    const PictureView& View() const { return view_; }
    // The scopes over the picture.
    ScopePanel& Scopes() { return scopes_; }
    // The per-frame figures of A and B, while B is open.
    const MetricStrip& Strip() const { return strip_; }
    // The pixel grid and the wipe's line over the picture.
    PictureMarks& Marks() { return marks_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    // Event handlers, one per control and event.
    void Form_Load();
    void Form_Resize();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Timer1_Timer();
    void HScroll1_Change();
    void HScroll1_Scroll();
    void Text1_Change();
    // Desktop additions: the key table, the mouse on the picture, and dropped files.
    void Form_KeyDown(KeyTable::Action action);
    void Picture1_DblClick();
    void Picture1_MouseWheel(int notches);
    void Form_DragDrop(const std::string& path);
    void Picture1_StripClick(std::int32_t k);

private:
    void ApplyDesign();
    void ApplyToolTips();
    void ConnectEvents();
    // Shows a frame from a handler that has no error handling of its own: a frame that cannot be
    // drawn is skipped, as nothing may escape into the event loop.
    void ShowFrameOrSkip(std::int32_t k);
    // The load sequence from a user's action; an accepted file comes with the fitted picture.
    // Throws what LoadSequence throws.
    void LoadFitted(const std::string& path);
    // Opens B, to compare A with, through the Load dialog.
    void CompareWith();
    // Measures A against B, as they are now paired, in the background for the metric strip.
    void MeasurePair();
    // B's frames move against A's by `frames`, or back in line with 0.
    void LineUp(int frames);
    // Moves the scroll bar to frame k, as a click on it would; nothing for -1.
    void MoveToFrame(std::int32_t k);
    // Saves (or copies) what the picture shows, at its frames' own size.
    void ExportFrame(bool toClipboard);
    // The matrix or the range of a YUV file, switched for a file that lies about them.
    void SwitchColour(KeyTable::Action action);
    // The Load dialog's second filter: "Raw video|*.y4m *.yuv ...".
    static QString RawVideoFilter();
    // Everything the viewer holds: planes, the picture and the window's own pixels.
    MemoryBudget::Bytes HeldBytes() const;

    Module1::ViewerState& state_;
    const std::string commandLine_;
    const RawGeometry::Given startGiven_;
    ShownFrames compare_{state_, *this, *Picture1};
    PictureView view_{*Picture1, compare_, state_, *HScroll1, *Timer1};
    ScopePanel scopes_{*Picture1, compare_};
    FullScreen fullScreen_{*this, [this] { HScroll1_Change(); }};
    DesktopInput* const desktopInput_ = new DesktopInput(this, Text1, Picture1);
    // Over the picture, after the input above: a click on the strip is the strip's, not a drag.
    PictureMarks marks_{*Picture1, compare_};
    MetricStrip strip_{*Picture1, *HScroll1};
};
