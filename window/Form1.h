// The viewer's one window: a picture area on top and a row of controls along the bottom edge
// (Load, rate box, Play, Stop, frame scroll bar), laid out by hand, not by a Qt layout.
#pragma once

#include "core/Module1.h"
#include "window/DesktopInput.h"
#include "window/FileDialog.h"
#include "window/PictureBox.h"
#include "window/ScrollBar.h"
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

    // Client size in pixels; 0 x 0 while minimised.
    int ScaleWidth() const;
    int ScaleHeight() const;

    // Toolkit::MainWindow
    Toolkit::PictureBox& Picture() override { return *Picture1; }
    Toolkit::ScrollBar& FrameScrollBar() override { return *HScroll1; }
    void SetCaption(const std::string& caption) override;
    void MsgBox(const std::string& text) override;

    // The controls, named as in the design; tests reach them to act as a user would.
    PictureBox* const Picture1;
    QPushButton* const Command1;
    QLineEdit* const Text1;
    QPushButton* const Command2;
    QPushButton* const Command3;
    ScrollBar* const HScroll1;
    Timer* const Timer1;
    FileDialog OpenFileDialog1{"QNM|*.qnm"};

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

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
    // Desktop additions: the keyboard while the rate box lacks the focus, and dropped files.
    void Form_KeyDown(int keyCode);
    void Form_DragDrop(const QString& path);

private:
    void ApplyDesign();
    void ConnectEvents();
    // Shows a frame from a handler that has no error handling of its own: a frame that cannot be
    // drawn is skipped, as nothing may escape into the event loop.
    void ShowFrameOrSkip(std::int32_t k);

    Module1::ViewerState& state_;
    const std::string commandLine_;
    DesktopInput* const desktopInput_ = new DesktopInput(this, Text1);
};
