// SPDX-License-Identifier: MIT
// The key table on the real window: every key of the table does what its line says, from the
// controls where it applies; the mouse on the picture; fullscreen draws the frame at the new size
// once the window has it, while an ordinary resize draws nothing.
#include "tests/support/Fixtures.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/Pixels.h"
#include "window/Form1.h"
#include "window/KeyTable.h"

#include <QClipboard>
#include <QInputDialog>
#include <QKeySequence>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

using Fixtures::FlatColour;
using Fixtures::FlatPixel;
using KeyTable::Action;

namespace {

constexpr int kStartFrame = 4; // of 10; the large step is 2
constexpr int kGoToAnswer = 7; // typed into the go-to-frame dialog

// The centre shows frame k in colour, or its red channel as grey.
bool CentreShows(Form1& form, int k, bool redAsGrey = false)
{
    const QImage& image = form.Picture1->Image();
    const int red = qRed(FlatPixel(k));
    const QRgb want = redAsGrey ? qRgb(red, red, red) : FlatPixel(k);
    return !image.isNull() && image.pixel(image.width() / 2, image.height() / 2) == want;
}

// Frame k is drawn at the picture area's current size: scaled with its shape kept, it reaches
// two opposite edges.
bool FillsPicture(Form1& form, int k)
{
    const QImage& image = form.Picture1->Image();
    if (image.size() != form.Picture1->size() || !CentreShows(form, k)) {
        return false;
    }
    const int w = image.width() - 1, h = image.height() - 1;
    return (image.pixel(0, h / 2) == FlatPixel(k) && image.pixel(w, h / 2) == FlatPixel(k)) ||
           (image.pixel(w / 2, 0) == FlatPixel(k) && image.pixel(w / 2, h) == FlatPixel(k));
}

struct Outcome
{
    int frame = kStartFrame;
    bool playing = false;
    bool fullScreen = false;
    QString dialog; // title of the file dialog opened, if any
    bool closed = false;
    bool copied = false;
    bool redAsGrey = false;
};

// What each action does, from frame 4 of 10, stopped, not fullscreen.
Outcome Expected(Action action)
{
    Outcome o;
    switch (action) {
    case Action::PlayStop:
        o.playing = true;
        break;
    case Action::StepBack:
        o.frame = kStartFrame - 1;
        break;
    case Action::StepForward:
        o.frame = kStartFrame + 1;
        break;
    case Action::FirstFrame:
        o.frame = 0;
        break;
    case Action::LastFrame:
        o.frame = 9;
        break;
    case Action::PageBack:
        o.frame = kStartFrame - 2;
        break;
    case Action::PageForward:
        o.frame = kStartFrame + 2;
        break;
    case Action::Open:
        o.dialog = "Load animation";
        break;
    case Action::SaveFrame:
        o.dialog = "Save frame";
        break;
    case Action::CopyFrame:
        o.copied = true;
        break;
    case Action::ToggleFullScreen:
        o.fullScreen = true;
        break;
    case Action::LeaveFullScreen:
        break;
    case Action::Quit:
        o.closed = true;
        break;
    case Action::GoToFrame:
        o.frame = kGoToAnswer;
        break;
    case Action::CompareWith: // B comes through the same dialog as A
        o.dialog = "Load animation";
        break;
    case Action::NextChannel:
        o.redAsGrey = true;
        break;
    default: // zoom, pan, the info box, the scopes and, without B, the comparison keys: never the
             // frame
        break;
    }
    return o;
}

} // namespace

Q_DECLARE_METATYPE(Outcome)

class TestKeys : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void keyTable_data();
    void keyTable();
    void mouseOnThePicture();
    void fullScreenDrawsAtTheNewSizeAndResizeDoesNot();
    void goToTakesTheWholeNumberTyped();

private:
    Fixtures::ScratchDir dir_;
    Module1::ViewerState* state_ = nullptr;
    Form1* form_ = nullptr;
    ModalAnswerer* answerer_ = nullptr;
};

void TestKeys::init()
{
    state_ = new Module1::ViewerState;
    form_ = new Form1(*state_, dir_.WriteFlat("ten.qnm", 4, 3, 10));
    answerer_ = new ModalAnswerer; // cancels every file dialog
    form_->Text1->setText("0.02"); // ticks 50 s apart: nothing plays by itself
    form_->HScroll1->SetValue(kStartFrame);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    QGuiApplication::clipboard()->clear();
}

void TestKeys::cleanup()
{
    delete answerer_;
    delete form_;
    delete state_;
}

void TestKeys::keyTable_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("focus"); // 0 window, 1 scroll bar, 2 Load button, 3 rate box
    QTest::addColumn<bool>("startFullScreen");
    QTest::addColumn<Outcome>("want");
    QTest::addColumn<bool>("rateBoxKeeps"); // the rate box types or moves with the key
    // Every key of the table, as its line says, with the focus on the window and on a control
    // that would take the key for itself without the table.
    for (const KeyTable::Row& row : KeyTable::kKeys) {
        for (const KeyTable::Key& key : row.keys) {
            if (key.name.empty()) {
                continue;
            }
            const QString name = QString::fromUtf8(key.name.data(), qsizetype(key.name.size()));
            QTest::addRow("%s", qPrintable(name))
                << name << 0 << false << Expected(key.action) << false;
            QTest::addRow("%s on the scroll bar", qPrintable(name))
                << name << 1 << false << Expected(key.action) << false;
        }
    }
    Outcome unchanged;
    Outcome windowed;
    Outcome full;
    full.fullScreen = true;
    QTest::newRow("F when fullscreen") << "F" << 0 << true << windowed << false;
    QTest::newRow("F11 when fullscreen") << "F11" << 0 << true << windowed << false;
    QTest::newRow("Esc when fullscreen") << "Esc" << 0 << true << windowed << false;
    Outcome quitFull = Expected(Action::Quit);
    quitFull.fullScreen = true;
    QTest::newRow("Q when fullscreen") << "Q" << 0 << true << quitFull << false;
    QTest::newRow("Ctrl+O on Load") << "Ctrl+O" << 2 << false << Expected(Action::Open) << false;
    QTest::newRow("Right on Load")
        << "Right" << 2 << false << Expected(Action::StepForward) << false;
    // The rate box keeps what it edits with; other keys still act.
    for (const char* key : {"Space", "Left", "Right", "Home", "End", "Q", "F", "Ctrl+C"}) {
        QTest::addRow("%s in the rate box", key) << key << 3 << false << unchanged << true;
    }
    QTest::newRow("Ctrl+O in the rate box")
        << "Ctrl+O" << 3 << false << Expected(Action::Open) << false;
    QTest::newRow("Ctrl+Q in the rate box")
        << "Ctrl+Q" << 3 << false << Expected(Action::Quit) << false;
    QTest::newRow("PgDown in the rate box")
        << "PgDown" << 3 << false << Expected(Action::PageForward) << false;
    QTest::newRow("F11 in the rate box") << "F11" << 3 << false << full << false;
    QTest::newRow("Esc in the rate box") << "Esc" << 3 << true << windowed << false;
    QTest::newRow("Shift+Q is no key") << "Shift+Q" << 0 << false << unchanged << false;
}

void TestKeys::keyTable()
{
    QFETCH(QString, key);
    QFETCH(int, focus);
    QFETCH(bool, startFullScreen);
    QFETCH(Outcome, want);
    QFETCH(bool, rateBoxKeeps);
    Form1& form = *form_;
    if (startFullScreen) {
        QTest::keyClick(&form, Qt::Key_F);
        QTRY_VERIFY(form.isFullScreen() && FillsPicture(form, kStartFrame));
    }
    QWidget* const targets[] = {&form, form.HScroll1, form.Command1, form.Text1};
    QWidget* const target = targets[focus];
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);
    const QString rateBefore = form.Text1->text();
    if (key == "Ctrl+C") {
        form.Text1->selectAll(); // for the rate box to copy
    } else {
        form.Text1->setCursorPosition(2);
    }

    const int draws = form.Picture1->DrawCount();
    const QKeyCombination combination = QKeySequence(key)[0];
    // The go-to-frame dialog, answered as a user would: a number and Enter.
    QTimer answerGoTo;
    QStringList goToLabels;
    answerGoTo.callOnTimeout([&] {
        if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            goToLabels << dialog->labelText();
            dialog->setIntValue(kGoToAnswer);
            QTest::keyClick(dialog, Qt::Key_Return);
        }
    });
    answerGoTo.start(20);
    QTest::keyClick(target, combination.key(), combination.keyboardModifiers());

    QCOMPARE(answerer_->fileDialogTitles,
             want.dialog.isEmpty() ? QStringList() : QStringList{want.dialog});
    QCOMPARE(form.isHidden(), want.closed);
    QCOMPARE(goToLabels,
             want.frame == kGoToAnswer ? QStringList{"Go to frame (0 to 9):"} : QStringList());
    QTRY_COMPARE(form.isFullScreen(), want.fullScreen);
    QCOMPARE(form.Timer1->Enabled(), want.playing);
    QCOMPARE(form.windowTitle(), QString::number(want.frame));
    QCOMPARE(form.HScroll1->Value(), want.frame);
    QCOMPARE(!QGuiApplication::clipboard()->image().isNull(), want.copied);
    if (want.fullScreen != startFullScreen) { // drawn again once the new size has come
        QTRY_COMPARE(form.Picture1->DrawCount(), draws + 1);
        QVERIFY(FillsPicture(form, want.frame));
    }
    QVERIFY(CentreShows(form, want.frame, want.redAsGrey));
    const bool rateBoxTookIt = form.Text1->text() != rateBefore ||
                               (key == "Ctrl+C" ? QGuiApplication::clipboard()->text() == rateBefore
                                                : form.Text1->cursorPosition() != 2);
    QCOMPARE(rateBoxTookIt, rateBoxKeeps);
}

void TestKeys::mouseOnThePicture()
{
    Form1& form = *form_;
    form.Command2->click();
    const QPoint centre = form.Picture1->rect().center();
    const auto wheel = [&](int eighths) {
        QWheelEvent event(centre, form.Picture1->mapToGlobal(centre), {}, {0, eighths},
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(form.Picture1, &event);
    };
    wheel(-120); // towards the user: on, and playing stops as with an arrow key
    QCOMPARE(form.windowTitle(), QString::number(kStartFrame + 1));
    QVERIFY(!form.Timer1->Enabled());
    QVERIFY(CentreShows(form, kStartFrame + 1));
    wheel(-240);
    QCOMPARE(form.windowTitle(), QString::number(kStartFrame + 3));
    wheel(120);
    QCOMPARE(form.windowTitle(), QString::number(kStartFrame + 2));
    // A fine wheel's small turns add up to notches.
    wheel(40);
    wheel(40);
    QCOMPARE(form.windowTitle(), QString::number(kStartFrame + 2));
    wheel(40);
    QCOMPARE(form.windowTitle(), QString::number(kStartFrame + 1));
    wheel(-120 * 20); // not past the last frame
    QCOMPARE(form.windowTitle(), QString("9"));

    QTest::mouseDClick(form.Picture1, Qt::LeftButton, {}, centre);
    QTRY_VERIFY(form.isFullScreen());
    QTRY_VERIFY(FillsPicture(form, 9));
    QTest::mouseDClick(form.Picture1, Qt::LeftButton, {}, centre);
    QTRY_VERIFY(!form.isFullScreen());
    QTest::mouseDClick(form.Picture1, Qt::RightButton, {}, centre);
    QTest::qWait(50);
    QVERIFY(!form.isFullScreen());
}

void TestKeys::fullScreenDrawsAtTheNewSizeAndResizeDoesNot()
{
    Form1& form = *form_;
    int draws = form.Picture1->DrawCount();
    form.resize(500, 400); // an ordinary resize draws nothing
    QTRY_COMPARE(form.Picture1->size(), QSize(496, 368));
    QTest::qWait(50);
    QCOMPARE(form.Picture1->DrawCount(), draws);
    QVERIFY(!FillsPicture(form, kStartFrame));

    QTest::keyClick(&form, Qt::Key_F);
    QTRY_COMPARE(form.Picture1->DrawCount(), draws + 1);
    QVERIFY(form.isFullScreen() && FillsPicture(form, kStartFrame));
    QCOMPARE(form.Picture1->size(), form.size() - QSize(4, 32));
    QCOMPARE(form.windowTitle(), QString::number(kStartFrame));

    draws = form.Picture1->DrawCount();
    QTest::keyClick(&form, Qt::Key_Escape);
    QTRY_COMPARE(form.Picture1->DrawCount(), draws + 1);
    QVERIFY(!form.isFullScreen() && FillsPicture(form, kStartFrame));
    QCOMPARE(form.size(), QSize(500, 400));
}

void TestKeys::goToTakesTheWholeNumberTyped()
{
    Module1::ViewerState state;
    Form1 form(state, dir_.WriteFlat("twenty.qnm", 4, 3, 20));
    for (const auto& [typed, frame] : {std::pair{"99", 19}, std::pair{"12", 12}, {"7", 7}}) {
        QTimer answer;
        answer.callOnTimeout([&, text = typed] {
            if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
                auto* box = dialog->findChild<QSpinBox*>();
                box->selectAll();
                QTest::keyClicks(box, text);
                QTest::keyClick(box, Qt::Key_Return);
            }
        });
        answer.start(20);
        QTest::keyClick(&form, Qt::Key_G);
        QCOMPARE(form.HScroll1->Value(), frame);
        QCOMPARE(form.windowTitle(), QString::number(frame));
    }
}

QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
