// SPDX-License-Identifier: MIT
// Two faults of the window's input: a thumb held still while playing stopped playback at the next
// tick, and a focused push button could not be pressed from the keyboard.
#include "tests/support/Fixtures.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/ScrollBarParts.h"
#include "window/Form1.h"

#include <QSignalSpy>
#include <QStyle>
#include <QTest>

namespace {

QRect Thumb(QScrollBar* bar)
{
    return Fixtures::ScrollBarPart(bar, QStyle::SC_ScrollBarSlider);
}

void Tick(Form1& form)
{
    QVERIFY(QMetaObject::invokeMethod(&form, "Timer1_Timer"));
}

} // namespace

class TestThumbAndButtons : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void heldThumbIsNotADrag();
    void focusedButtonIsPressedBySpaceAndReturn_data();
    void focusedButtonIsPressedBySpaceAndReturn();

private:
    Fixtures::ScratchDir dir_;
    Module1::ViewerState* state_ = nullptr;
    Form1* form_ = nullptr;
    ModalAnswerer* answerer_ = nullptr;
};

void TestThumbAndButtons::init()
{
    state_ = new Module1::ViewerState;
    form_ = new Form1(*state_, dir_.WriteFlat("ten.qnm", 4, 4, 10));
    answerer_ = new ModalAnswerer;
    form_->resize(800, 300);
    form_->Text1->setText("0.1"); // ticks 10 s apart: only the test's own ticks play
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
}

void TestThumbAndButtons::cleanup()
{
    delete answerer_;
    delete form_;
    delete state_;
}

// The timer moving the scroll bar is the program's own change, even while the user holds the
// thumb; only the user's own movement of the thumb stops playback.
void TestThumbAndButtons::heldThumbIsNotADrag()
{
    Form1& form = *form_;
    QSignalSpy scrolls(form.HScroll1, &ScrollBar::Scroll);
    form.Command2->click();
    const QRect thumb = Thumb(form.HScroll1);
    QTest::mousePress(form.HScroll1, Qt::LeftButton, {}, thumb.center());
    QVERIFY(form.HScroll1->isSliderDown());
    for (int k = 1; k <= 3; ++k) {
        const int draws = form.Picture1->DrawCount();
        Tick(form);
        QCOMPARE(form.windowTitle(), QString::number(k));
        QCOMPARE(form.Picture1->DrawCount() - draws, 2); // the designed two draws per tick
        QVERIFY(form.Timer1->Enabled());
    }
    QCOMPARE(scrolls.count(), 0);
    // Let go where the program put it: nothing more to show.
    const int draws = form.Picture1->DrawCount();
    QTest::mouseRelease(form.HScroll1, Qt::LeftButton, {}, Thumb(form.HScroll1).center());
    QCOMPARE(form.Picture1->DrawCount(), draws);
    QVERIFY(form.Timer1->Enabled());

    // Moving the held thumb is the user's drag: it stops playback.
    const QRect at = Thumb(form.HScroll1);
    QTest::mousePress(form.HScroll1, Qt::LeftButton, {}, at.center());
    Tick(form);
    QTest::mouseMove(form.HScroll1, at.center() + QPoint(200, 0));
    QVERIFY(scrolls.count() > 0);
    QVERIFY(!form.Timer1->Enabled());
    QTest::mouseRelease(form.HScroll1, Qt::LeftButton, {}, at.center() + QPoint(200, 0));
    QCOMPARE(form.windowTitle(), QString::number(form.HScroll1->Value()));
}

void TestThumbAndButtons::focusedButtonIsPressedBySpaceAndReturn_data()
{
    QTest::addColumn<int>("button"); // 1 Load, 2 Play, 3 Stop
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("playingBefore");
    QTest::addColumn<bool>("playingAfter");
    QTest::addColumn<int>("dialogs");
    for (const auto& [name, key] :
         {std::pair{"Space", Qt::Key_Space}, std::pair{"Return", Qt::Key_Return},
          std::pair{"Enter", Qt::Key_Enter}}) {
        QTest::addRow("Load, %s", name) << 1 << int(key) << true << true << 1;
        QTest::addRow("Play, %s, stopped", name) << 2 << int(key) << false << true << 0;
        QTest::addRow("Play, %s, playing", name) << 2 << int(key) << true << true << 0;
        QTest::addRow("Stop, %s, playing", name) << 3 << int(key) << true << false << 0;
        QTest::addRow("Stop, %s, stopped", name) << 3 << int(key) << false << false << 0;
    }
}

void TestThumbAndButtons::focusedButtonIsPressedBySpaceAndReturn()
{
    QFETCH(int, button);
    QFETCH(int, key);
    QFETCH(bool, playingBefore);
    QFETCH(bool, playingAfter);
    QFETCH(int, dialogs);
    Form1& form = *form_;
    QPushButton* const buttons[] = {nullptr, form.Command1, form.Command2, form.Command3};
    form.Timer1->SetEnabled(playingBefore);
    buttons[button]->setFocus();
    QTest::keyClick(buttons[button], Qt::Key(key));
    QCOMPARE(form.Timer1->Enabled(), playingAfter);
    QCOMPARE(answerer_->fileDialogsAnswered, dialogs);
    QCOMPARE(form.windowTitle(), QString("0"));
}

QTEST_MAIN(TestThumbAndButtons)
#include "tst_thumb_and_buttons.moc"
