// SPDX-License-Identifier: MIT
// Playing, stopping, scrubbing, the rate box and the Load command, on real widgets.
#include "tests/support/Fixtures.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/Pixels.h"
#include "tests/support/ScrollBarParts.h"
#include "window/Form1.h"

#include <QSignalSpy>
#include <QStyle>
#include <QTest>

using Fixtures::FlatColour;
using Fixtures::FlatPixel;

namespace {

// With flat frames every pixel of frame k has one colour, so the centre alone tells which frame
// was drawn; the tests compare it with FlatPixel of a frame number.
QRgb Centre(Form1& form)
{
    const QImage& image = form.Picture1->Image();
    return image.pixel(image.width() / 2, image.height() / 2);
}

// Play with a ten-second interval, so that only the test's own ticks move the frames even when
// a dialog's event loop runs.
void PlayWithManualTicks(Form1& form)
{
    // The box reads a rate, and the interval is 1000 divided by it, truncated to whole
    // milliseconds: 0.1 gives 10000 ms, so no real tick arrives during a test.
    form.Text1->setText("0.1");
    // The rate is set before Command2 starts the timer, so the first real tick would already be
    // ten seconds away.
    form.Command2->click();
}

// Drives one tick by calling the timer slot through Qt's meta-object system instead of waiting on
// the timer.
void Tick(Form1& form)
{
    // invokeMethod returns false if the form has no invokable Timer1_Timer; QVERIFY then fails and
    // returns from Tick only, so the calling test carries on.
    QVERIFY(QMetaObject::invokeMethod(&form, "Timer1_Timer"));
}

using Fixtures::ScrollBarPart;

} // namespace

// Each test builds its own ViewerState and Form1, so no state passes from one test to the next;
// only the scratch directory for written files is shared.
class TestPlayback : public QObject
{
    Q_OBJECT

private slots:
    void threeFramesLoopWithTheCaptionFollowing();
    void oneFrameIsDrawnOncePerTick();
    void playWithNothingLoadedOnlyRewindsTheScrollBar();
    void thumbDragStopsPlaybackAndArrowClickDoesNot();
    void rateBoxSetsTheIntervalKeystrokeByKeystroke();
    void intervalZeroRaisesNoTicks();
    void loadThroughTheDialog();
    void cancellingTheDialogKeepsTheAnimationPlaying();

private:
    Fixtures::ScratchDir dir_;
};

void TestPlayback::threeFramesLoopWithTheCaptionFollowing()
{
    Module1::ViewerState state;
    Form1 form(state, dir_.WriteFlat("three.qnm", 6, 4, 3));
    PlayWithManualTicks(form);
    QVERIFY(form.Timer1->Enabled());
    QStringList captions{form.windowTitle()};
    // Four ticks over three frames: the value wraps from 2 back to 0, and the caption follows it
    // each time.
    for (int i = 0; i < 4; ++i) {
        const int draws = form.Picture1->DrawCount();
        Tick(form);
        QCOMPARE(form.Picture1->DrawCount() - draws, 2); // through the scroll bar, then directly
        QCOMPARE(Centre(form), FlatPixel(form.HScroll1->Value()));
        captions << form.windowTitle();
    }
    QCOMPARE(captions, (QStringList{"0", "1", "2", "0", "1"}));
    // Command3 stops playback, which shows as the timer being disabled.
    form.Command3->click();
    QVERIFY(!form.Timer1->Enabled());
}

void TestPlayback::oneFrameIsDrawnOncePerTick()
{
    Module1::ViewerState state;
    Form1 form(state, dir_.WriteFlat("one.qnm", 3, 3, 1));
    // One draw per tick, not the two of the three-frame case: the value stays 0, so only the
    // direct draw remains.
    for (int i = 0; i < 3; ++i) {
        const int draws = form.Picture1->DrawCount();
        Tick(form);
        QCOMPARE(form.HScroll1->Value(), std::int16_t{0});
        QCOMPARE(form.Picture1->DrawCount() - draws, 1);
    }
}

void TestPlayback::playWithNothingLoadedOnlyRewindsTheScrollBar()
{
    Module1::ViewerState state;
    Form1 form(state, "");
    // With no file loaded, a tick only puts the scroll bar back to 0; nothing is drawn and the
    // caption keeps the bare title.
    form.HScroll1->SetValue(5);
    PlayWithManualTicks(form);
    Tick(form);
    QCOMPARE(form.HScroll1->Value(), std::int16_t{0});
    QCOMPARE(form.Picture1->DrawCount(), 0);
    QCOMPARE(form.windowTitle(), QString(Form1::kTitle));
}

void TestPlayback::thumbDragStopsPlaybackAndArrowClickDoesNot()
{
    Module1::ViewerState state;
    Form1 form(state, dir_.WriteFlat("ten.qnm", 4, 4, 10));
    // A wide window gives the scroll bar a long groove, so the drag below takes several 40-pixel
    // steps.
    form.resize(800, 300);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    PlayWithManualTicks(form);

    const QRect addLine = ScrollBarPart(form.HScroll1, QStyle::SC_ScrollBarAddLine);
    // A click on the add-line arrow steps one frame and leaves playback running.
    QTest::mouseClick(form.HScroll1, Qt::LeftButton, {}, addLine.center());
    QCOMPARE(form.HScroll1->Value(), std::int16_t{1});
    QCOMPARE(form.windowTitle(), QString("1"));
    QVERIFY(form.Timer1->Enabled());

    const QRect thumb = ScrollBarPart(form.HScroll1, QStyle::SC_ScrollBarSlider);
    const QRect groove = ScrollBarPart(form.HScroll1, QStyle::SC_ScrollBarGroove);
    QTest::mousePress(form.HScroll1, Qt::LeftButton, {}, thumb.center());
    for (int x = thumb.center().x(); x < groove.right() - thumb.width() / 2; x += 40) {
        QTest::mouseMove(form.HScroll1, QPoint(x, thumb.center().y()));
    }
    // The last move goes to the groove's right end, so the value reaches the maximum, 9, for ten
    // frames.
    QTest::mouseMove(form.HScroll1, QPoint(groove.right(), thumb.center().y()));
    QVERIFY(!form.Timer1->Enabled());
    QCOMPARE(form.windowTitle(), QString::number(form.HScroll1->Value()));
    // Draws are counted before the release, so the check below counts only what the release itself
    // adds.
    const int draws = form.Picture1->DrawCount();
    QTest::mouseRelease(form.HScroll1, Qt::LeftButton, {},
                        QPoint(groove.right(), thumb.center().y()));
    QCOMPARE(form.HScroll1->Value(), std::int16_t{9});
    QCOMPARE(form.windowTitle(), QString("9"));
    QCOMPARE(form.Picture1->DrawCount() - draws, 1); // the change at the end of the drag
    QCOMPARE(Centre(form), FlatPixel(9));
}

void TestPlayback::rateBoxSetsTheIntervalKeystrokeByKeystroke()
{
    Module1::ViewerState state;
    Form1 form(state, "");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.Timer1->Interval(), 20); // "24" shows, but only a change takes effect
    form.Command2->click();

    // Selecting all makes the first keystroke replace the "24" shown, leaving "1": 1000 / 1 = 1000
    // ms, then "12": 1000 / 12 = 83 ms.
    form.Text1->selectAll();
    QTest::keyClick(form.Text1, Qt::Key_1);
    QCOMPARE(form.Timer1->Interval(), 1000);
    QTest::keyClick(form.Text1, Qt::Key_2);
    QCOMPARE(form.Timer1->Interval(), 83);
    QTest::keyClick(form.Text1, Qt::Key_Backspace);
    QTest::keyClick(form.Text1, Qt::Key_Backspace); // empty: keeps 1000 from "1"
    QCOMPARE(form.Timer1->Interval(), 1000);
    QTest::keyClicks(form.Text1, "12.5");
    QCOMPARE(form.Timer1->Interval(), 80);
    // A negative rate is ignored, keeping 80 ms from "12.5", and a change of interval leaves the
    // timer running.
    form.Text1->setText("-3");
    QCOMPARE(form.Timer1->Interval(), 80);
    QVERIFY(form.Timer1->Enabled());
}

void TestPlayback::intervalZeroRaisesNoTicks()
{
    Module1::ViewerState state;
    Form1 form(state, "");
    QSignalSpy ticks(form.Timer1, &Timer::Tick);
    form.Text1->setText("5000");
    // 1000 / 5000 truncates to 0 ms, and with an interval of 0 the started timer emits no Tick.
    QCOMPARE(form.Timer1->Interval(), 0);
    form.Command2->click();
    QTest::qWait(100);
    QCOMPARE(ticks.count(), 0);
    form.Text1->setText("100");
    QTRY_VERIFY(ticks.count() > 0);
}

void TestPlayback::loadThroughTheDialog()
{
    Module1::ViewerState state;
    Form1 form(state, "");
    ModalAnswerer answerer;
    // The answerer fills in the next file dialog with the path of a four-frame file.
    answerer.AnswerFileDialogWith(QString::fromStdString(dir_.WriteFlat("chosen.qnm", 4, 4, 4)));
    form.Command1->click();
    QCOMPARE(answerer.fileDialogsAnswered, 1);
    QCOMPARE(form.windowTitle(), QString("0"));
    // The scroll bar's maximum is the last frame's number: four frames give 3.
    QCOMPARE(form.HScroll1->Max(), std::int16_t{3});
    QCOMPARE(Centre(form), FlatPixel(0));
}

void TestPlayback::cancellingTheDialogKeepsTheAnimationPlaying()
{
    Module1::ViewerState state;
    Form1 form(state, dir_.WriteFlat("playing.qnm", 4, 4, 3));
    PlayWithManualTicks(form);
    Tick(form);
    ModalAnswerer answerer; // answers with no file: cancel
    form.Command1->click();
    QCOMPARE(answerer.fileDialogsAnswered, 1);
    QVERIFY(form.Timer1->Enabled());
    // After the cancel, LoadState is still 0 and the open file is kept, so the following tick goes
    // on from frame 1 to 2.
    QCOMPARE(state.LoadState, 0);
    QVERIFY(state.FileNumber != nullptr);
    QCOMPARE(form.windowTitle(), QString("1"));
    Tick(form);
    QCOMPARE(form.windowTitle(), QString("2"));
    QCOMPARE(Centre(form), FlatPixel(2));
}

QTEST_MAIN(TestPlayback)
#include "tst_playback.moc"
