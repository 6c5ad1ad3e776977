// SPDX-License-Identifier: MIT
// What the controls tell the user: their tooltips, the picture's file summary, and a rate box that
// shows when its text gives no usable rate (while playback keeps the previous one).
#include "tests/support/Fixtures.h"
#include "tests/support/ModalAnswerer.h"
#include "window/Form1.h"

#include <QHelpEvent>
#include <QTest>
#include <filesystem>

namespace {

// The picture's tooltip, as it would show now.
QString PictureToolTip(Form1& form)
{
    QHelpEvent event(QEvent::ToolTip, QPoint(5, 5), form.Picture1->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(form.Picture1, &event);
    return form.Picture1->toolTip();
}

QColor RateBackground(Form1& form)
{
    return form.Text1->palette().color(QPalette::Base);
}

} // namespace

class TestControlHints : public QObject
{
    Q_OBJECT

private slots:
    void controlsSayWhatTheyDo();
    void pictureSummary_data();
    void pictureSummary();
    void unusableRateIsShown_data();
    void unusableRateIsShown();

private:
    Fixtures::ScratchDir dir_;
};

void TestControlHints::controlsSayWhatTheyDo()
{
    Module1::ViewerState state;
    Form1 form(state, "");
    QCOMPARE(form.Command1->toolTip(), QString("Open an animation (Ctrl+O)"));
    QCOMPARE(form.Text1->toolTip(), QString("Frames per second"));
    QCOMPARE(form.Command2->toolTip(), QString("Play (Space)"));
    QCOMPARE(form.Command3->toolTip(), QString("Stop (Space)"));
    QCOMPARE(form.HScroll1->toolTip(), QString("Frame"));
    QCOMPARE(PictureToolTip(form), QString("No animation loaded"));
    // The design is untouched.
    QCOMPARE(form.Command1->text(), QString("Load..."));
    QCOMPARE(form.windowTitle(), QString("QNM Viewer"));
}

void TestControlHints::pictureSummary_data()
{
    QTest::addColumn<int>("cut"); // bytes taken off the end of a 6 x 4, 5-frame file
    QTest::addColumn<QString>("summary");
    const QString whole = "my film.qnm\n6 x 4 pixels, 5 frames";
    QTest::newRow("whole") << 0 << whole;
    // The blue planes come last: a file one byte short lacks the last frame's last blue pixel.
    QTest::newRow("one byte short") << 1 << whole + "\ntruncated from frame 4";
    QTest::newRow("a blue plane short") << 24 << whole + "\ntruncated from frame 4";
    QTest::newRow("two blue planes and a byte short") << 49 << whole + "\ntruncated from frame 2";
    QTest::newRow("no blue planes") << 5 * 24 << whole + "\ntruncated from frame 0";
}

void TestControlHints::pictureSummary()
{
    QFETCH(int, cut);
    QFETCH(QString, summary);
    const std::string path = dir_.WriteFlat("my film.qnm", 6, 4, 5);
    std::filesystem::resize_file(path, 20 + 3 * 5 * 24 - cut);
    Module1::ViewerState state;
    Form1 form(state, path);
    QCOMPARE(PictureToolTip(form), summary);

    // A file that is not an animation leaves the loaded one as it was.
    ModalAnswerer answerer;
    answerer.AnswerFileDialogWith(QString::fromStdString(dir_.Write("notes.qnm", {'h', 'i'})));
    form.Command1->click();
    QCOMPARE(answerer.messages.size(), 1);
    QCOMPARE(PictureToolTip(form), summary);
}

void TestControlHints::unusableRateIsShown_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("interval"); // the timer's, after the text; 80 comes from "12.5"
    QTest::addColumn<bool>("usable");
    QTest::newRow("25") << "25" << 40 << true;
    QTest::newRow("24fps") << "24fps" << 42 << true;
    QTest::newRow("5000 (no ticks, but a rate)") << "5000" << 0 << true;
    QTest::newRow("empty") << "" << 80 << false;
    QTest::newRow("0") << "0" << 80 << false;
    QTest::newRow("-3") << "-3" << 80 << false;
    QTest::newRow("fast") << "fast" << 80 << false;
    QTest::newRow("0.001") << "0.001" << 80 << false;
}

void TestControlHints::unusableRateIsShown()
{
    QFETCH(QString, text);
    QFETCH(int, interval);
    QFETCH(bool, usable);
    Module1::ViewerState state;
    Form1 form(state, "");
    const QColor normal = RateBackground(form);
    form.Text1->setText("12.5");
    form.Command2->click();

    form.Text1->setText(text);
    QCOMPARE(form.Timer1->Interval(), interval);
    QVERIFY(form.Timer1->Enabled());
    QCOMPARE(RateBackground(form) == normal, usable);
    if (usable) {
        QCOMPARE(form.Text1->toolTip(), QString("Frames per second"));
    } else {
        QVERIFY(RateBackground(form).red() > RateBackground(form).green());
        QVERIFY2(form.Text1->toolTip().contains("previous rate stays"),
                 qPrintable(form.Text1->toolTip()));
    }
    // A usable text again: the box looks as before.
    form.Text1->setText("10");
    QCOMPARE(form.Timer1->Interval(), 100);
    QCOMPARE(RateBackground(form), normal);
    QCOMPARE(form.Text1->toolTip(), QString("Frames per second"));
}

QTEST_MAIN(TestControlHints)
#include "tst_control_hints.moc"
