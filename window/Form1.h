// SPDX-License-Identifier: MIT
// The viewer's one window: a picture area on top and a row of controls along the bottom edge
// (Load, rate box, Play, Stop, frame scroll bar), laid out by hand, not by a Qt layout.
#pragma once

#include "core/Comparison.h"
#include "core/Module1.h"
#include "window/DesktopInput.h"
#include "window/FileDialog.h"
#include "window/PictureBox.h"
#include "window/ScrollBar.h"
#include "window/Timer.h"
#include "window/Zoom.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <deque>
#include <functional>
#include <optional>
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
    // A second animation open for comparison, and the planes its wipe or difference uses.
    std::uint64_t HeldBesidePlanes() const override;

    // The controls, named as in the design; tests reach them to act as a user would.
    PictureBox* const Picture1;
    QPushButton* const Command1;
    QLineEdit* const Text1;
    QPushButton* const Command2;
    QPushButton* const Command3;
    ScrollBar* const HScroll1;
    Timer* const Timer1;
    FileDialog OpenFileDialog1{"QNM|*.qnm"};
    FileDialog SaveFileDialog1{"PNG|*.png"};

    // What the picture shows when the user zooms, pans or reads a pixel: by default the loaded
    // animation's planes (nothing while nothing may be shown). Another source (a comparison of
    // two animations) may take its place; an empty function puts the default back.
    void SetShownFrame(std::function<std::optional<Scaler::Frame>()> source);
    // The user's zoom and pan, which every draw of the picture follows.
    const Zoom& PictureZoom() const { return zoom_; }
    // Draws the shown frame again from the planes in memory, with the current zoom and pan;
    // reads nothing, and leaves the scroll bar, the timer and the caption alone.
    void RedrawShown();
    // What the info box says now: file, frame, size, zoom, rates and the pixel under the pointer.
    QStringList InfoLines();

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
    void Form_DragRefused(const QString& reason);
    void Picture1_ZoomWheel(int notches, QPointF position);
    void Picture1_Drag(QPointF delta, bool held);
    void Picture1_Pointer(std::optional<QPointF> position);

private:
    void ApplyDesign();
    void ApplyToolTips();
    void ConnectEvents();
    // Moves the scroll bar by `frames`, kept inside the animation; the frame follows through the
    // scroll bar's change event.
    void StepFrames(int frames);
    // Fullscreen on or off. Once the window has its new size, the frame on screen is drawn again
    // at that size through the scroll bar's change path; other resizes draw nothing.
    void SetFullScreen(bool on);
    // The load sequence from a user's action: back to the fitted picture for the new file; a
    // file that is not loaded leaves the zoom as it was. Throws what LoadSequence throws.
    void LoadFitted(const std::string& path);
    std::optional<Scaler::Frame> LoadedFrame() const;
    void ApplyZoom(KeyTable::Action action);
    void ZoomChanged(const Zoom& before, const Scaler::Frame& frame);
    void FollowZoomCursor();
    void ToggleInfo();
    void NoteTick();
    QString MeasuredRate() const;
    void GoToFrame();
    void ApplyViewing();
    void RedrawIfFullScreenSizeArrived();
    // The folder of the open animation, where the Load dialog starts; empty when none is open.
    QString OpenFolder() const;
    void SaveFrame();
    void CopyFrame();
    // The rate box's look follows whether its text gives a usable rate.
    void ShowRateUsable(bool usable);
    // Shows a frame from a handler that has no error handling of its own: a frame that cannot be
    // drawn is skipped, as nothing may escape into the event loop.
    void ShowFrameOrSkip(std::int32_t k);

    // Comparing A, the loaded animation, with a second one, B. Every draw goes through
    // ShowFrameOrSkip or RedrawShown, so the title, scroll bar and playback stay A's.
    bool Comparing() const { return b_.LoadState == 0; }
    void CompareWith();
    void CloseComparison();
    void SetCompareMode(Comparison::Mode mode);
    void ChangeGain(int steps);
    void ShowCompared(std::int32_t k);
    // Draws the comparison from the planes in memory; false when it could not be drawn.
    bool DrawCompared();
    // The wipe's split follows the pointer.
    void WipeFollows(const QPointF& position);
    void FollowPointer();
    void CompareInfo(QStringList& lines);
    void CompareReadout(QStringList& lines, std::int32_t column, std::int32_t row);

    Module1::ViewerState& state_;
    Module1::ViewerState b_;
    Comparison::Scratch scratch_;
    Comparison::Settings compare_;
    // How the frames on screen differ, measured when the info box first asks, and which frames
    // and file versions the measure was made of: the tick's second draw of the same frames, read
    // in full from unchanged files, does not measure them again.
    std::optional<FrameDifference::Stats> stats_;
    bool statsKnown_ = false;
    struct StatsOf
    {
        std::uint64_t fillA = 0, fillB = 0; // the planes' fillings measured
        bool operator==(const StatsOf&) const = default;
    };
    StatsOf statsOf_;
    // What the picture shows, as ShowCompared last drew it: the same planes' fillings, settings
    // and views into a picture left as it was give the same pixels, so the tick's second draw
    // keeps the picture.
    struct ComparedPicture
    {
        std::int32_t frame = -1;
        std::uint64_t fillA = 0, fillB = 0;
        Comparison::Settings settings;
        int width = 0, height = 0;
        std::optional<Scaler::View> viewA, viewB;
        std::optional<std::uint64_t> image;
        bool operator==(const ComparedPicture&) const = default;
    };
    ComparedPicture WhatComparisonWouldShow(std::int32_t k) const;
    ComparedPicture comparedShown_;
    const std::string commandLine_;
    DesktopInput* const desktopInput_ = new DesktopInput(this, Text1, Picture1);
    // Set when the window's fullscreen state has changed: the size it is to have, at which the
    // frame on screen is drawn again.
    std::optional<QSize> redrawAtSize_;
    std::optional<QSize> windowedSize_; // before the last switch to fullscreen
    Zoom zoom_;
    std::function<std::optional<Scaler::Frame>()> shownFrame_ = [this] { return LoadedFrame(); };
    bool dragging_ = false;
    bool infoShown_ = false;
    std::optional<QPointF> pointer_; // over the picture, in its own pixels
    QElapsedTimer clock_;
    std::deque<qint64> tickTimes_; // of the last second's ticks, for the measured rate
};
