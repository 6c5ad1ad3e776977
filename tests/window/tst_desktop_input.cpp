// SPDX-License-Identifier: MIT
// Keyboard control and dropped files, on real widgets: keys act through the scroll bar whichever
// control has the focus, except the rate box; held arrows leave no backlog; a dropped file loads
// as the Load command would, by exactly the name it has on this computer.
#include "tests/support/Fixtures.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/Pixels.h"
#include "window/Form1.h"

#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <filesystem>

using Fixtures::FlatColour;
using Fixtures::FlatPixel;

namespace {

QRgb Centre(Form1& form)
{
    const QImage& image = form.Picture1->Image();
    return image.pixel(image.width() / 2, image.height() / 2);
}

// Position, caption and picture all show frame k.
bool Shows(Form1& form, int k)
{
    return form.HScroll1->Value() == k && form.windowTitle() == QString::number(k) &&
           Centre(form) == FlatPixel(k);
}

void SendRepeats(QWidget* target, Qt::Key key, int count)
{
    for (int i = 0; i < count; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(target, &repeat);
    }
}

// Drag data that counts how often the dragging application is asked for the URL list.
class CountingMimeData : public QMimeData
{
public:
    mutable int fetches = 0;

protected:
    QVariant retrieveData(const QString& type, QMetaType metaType) const override
    {
        if (type == QLatin1String("text/uri-list")) {
            ++fetches;
        }
        return QMimeData::retrieveData(type, metaType);
    }
};

// Drags `urls` onto the window, moves over it and drops them; returns whether the window took the
// drop. The URL list is fetched once, on the drop.
bool Drop(Form1& form, const QList<QUrl>& urls)
{
    CountingMimeData data;
    data.setUrls(urls);
    const QPoint at = form.Picture1->geometry().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        QDragMoveEvent move(at + QPoint(i, i), Qt::CopyAction, &data, Qt::LeftButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&form, &move);
    }
    if (data.fetches != 0) {
        qWarning("the URL list was fetched while dragging");
        return false;
    }
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    QCoreApplication::processEvents(); // the load runs once the drop has finished
    if (data.fetches != 1) {
        qWarning("the URL list was fetched %d times on the drop", data.fetches);
        return false;
    }
    return drop.isAccepted();
}

} // namespace

class TestDesktopInput : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void keysStepThroughTheScrollBar_data();
    void keysStepThroughTheScrollBar();
    void spaceTogglesPlayingAndResumesFromTheFrameOnScreen();
    void rateBoxKeepsItsKeys();
    void heldArrowLeavesNoBacklog();
    void droppedFileLoadsLikeTheLoadCommand();
    void droppedUrls_data();
    void droppedUrls();

private:
    Fixtures::ScratchDir dir_;
    Module1::ViewerState* state_ = nullptr;
    Form1* form_ = nullptr;
    ModalAnswerer* answerer_ = nullptr;
};

void TestDesktopInput::init()
{
    state_ = new Module1::ViewerState;
    form_ = new Form1(*state_, dir_.WriteFlat("five.qnm", 8, 6, 5));
    answerer_ = new ModalAnswerer; // a Space that reached the Load button would open its dialog
    form_->Text1->setText("0.02"); // ticks 50 s apart: a test plays only when it ticks itself
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
}

void TestDesktopInput::cleanup()
{
    QCOMPARE(answerer_->fileDialogsAnswered, 0);
    delete answerer_;
    delete form_;
    delete state_;
}

void TestDesktopInput::keysStepThroughTheScrollBar_data()
{
    // Buttons take Space and the scroll bar takes the arrows for themselves, unless kept from it.
    QTest::addColumn<int>("focus");
    QTest::newRow("window") << 0;
    QTest::newRow("Load button") << 1;
    QTest::newRow("Play button") << 2;
    QTest::newRow("scroll bar") << 3;
}

void TestDesktopInput::keysStepThroughTheScrollBar()
{
    QFETCH(int, focus);
    Form1& form = *form_;
    QWidget* const targets[] = {&form, form.Command1, form.Command2, form.HScroll1};
    QWidget* const target = targets[focus];
    target->setFocus();
    QVERIFY(Shows(form, 0));

    QTest::keyClick(target, Qt::Key_Left); // nothing before the first frame
    QVERIFY(Shows(form, 0));
    form.Command2->click();
    QTest::keyClick(target, Qt::Key_Right); // steps, and stops playing
    QVERIFY(Shows(form, 1));
    QVERIFY(!form.Timer1->Enabled());
    QTest::keyClick(target, Qt::Key_Right);
    QVERIFY(Shows(form, 2));
    form.Command2->click();
    QTest::keyClick(target, Qt::Key_Left);
    QVERIFY(Shows(form, 1));
    QVERIFY(!form.Timer1->Enabled());

    QTest::keyClick(target, Qt::Key_End);
    QVERIFY(Shows(form, 4));
    QTest::keyClick(target, Qt::Key_Right); // nothing after the last frame
    QVERIFY(Shows(form, 4));
    QTest::keyClick(target, Qt::Key_Home);
    QVERIFY(Shows(form, 0));
}

void TestDesktopInput::spaceTogglesPlayingAndResumesFromTheFrameOnScreen()
{
    Form1& form = *form_;
    form.HScroll1->setFocus(); // not a button, which Space would press
    QTest::keyClick(form.HScroll1, Qt::Key_End);
    QTest::keyClick(form.HScroll1, Qt::Key_Left);
    QVERIFY(Shows(form, 3));

    QTest::keyClick(form.HScroll1, Qt::Key_Space);
    QVERIFY(form.Timer1->Enabled());
    QVERIFY(QMetaObject::invokeMethod(&form, "Timer1_Timer"));
    QVERIFY(Shows(form, 4));
    QTest::keyClick(form.HScroll1, Qt::Key_Space);
    QVERIFY(!form.Timer1->Enabled());
    QVERIFY(Shows(form, 4));
    QTest::keyClick(form.HScroll1, Qt::Key_Space);
    QVERIFY(QMetaObject::invokeMethod(&form, "Timer1_Timer"));
    QVERIFY(Shows(form, 0)); // and loops as playing always does
}

void TestDesktopInput::rateBoxKeepsItsKeys()
{
    Form1& form = *form_;
    form.Text1->setFocus();
    QTest::keyClick(form.Text1, Qt::Key_End);
    QTest::keyClick(form.Text1, Qt::Key_Space);
    QTest::keyClicks(form.Text1, "5");
    QTest::keyClick(form.Text1, Qt::Key_Home);
    QTest::keyClick(form.Text1, Qt::Key_Right);
    QTest::keyClick(form.Text1, Qt::Key_Left);
    QCOMPARE(form.Text1->text(), QString("0.02 5"));
    QCOMPARE(form.Text1->cursorPosition(), 0);
    QVERIFY(!form.Timer1->Enabled());
    QVERIFY(Shows(form, 0));

    // A click on the picture takes the focus from the rate box, and the keys work again.
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::mouseClick(form.Picture1, Qt::LeftButton);
    QVERIFY(!form.Text1->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QVERIFY(Shows(form, 1));
}

void TestDesktopInput::heldArrowLeavesNoBacklog()
{
    Form1& form = *form_;
    form.HScroll1->setFocus();
    // Repeats that pile up while a frame draws are one step, taken when the loop comes round.
    SendRepeats(form.HScroll1, Qt::Key_Right, 10);
    QVERIFY(Shows(form, 0));
    QCoreApplication::processEvents();
    QVERIFY(Shows(form, 1));
    SendRepeats(form.HScroll1, Qt::Key_Right, 10);
    QCoreApplication::processEvents();
    QVERIFY(Shows(form, 2));
    // Released: nothing more happens.
    QTest::keyRelease(form.HScroll1, Qt::Key_Right);
    QCoreApplication::processEvents();
    QVERIFY(Shows(form, 2));
    // Space and Home do not repeat.
    QTest::keyClick(form.HScroll1, Qt::Key_Space);
    SendRepeats(form.HScroll1, Qt::Key_Space, 3);
    QCoreApplication::processEvents();
    QVERIFY(form.Timer1->Enabled());
}

void TestDesktopInput::droppedFileLoadsLikeTheLoadCommand()
{
    Form1& form = *form_;
    QTest::keyClick(&form, Qt::Key_End);
    form.Command2->click();
    const std::string other = dir_.WriteFlat("other film.qnm", 3, 9, 3);

    QVERIFY(Drop(form, {QUrl::fromLocalFile(QString::fromStdString(other))}));
    QCOMPARE(state_->FrameCount, 3);
    QCOMPARE(form.HScroll1->Max(), std::int16_t{2});
    QVERIFY(Shows(form, 0));
    QVERIFY(form.Timer1->Enabled()); // loading leaves playing as it was

    // A file that cannot be opened is dropped silently, leaving the animation as it was.
    QVERIFY(Drop(form, {QUrl::fromLocalFile(QString::fromStdString(dir_.Path("gone.qnm")))}));
    QCOMPARE(state_->FrameCount, 3);
    QVERIFY(Shows(form, 0));
    QVERIFY(answerer_->messages.isEmpty());

    // A file that is not an animation gets the same message as through Load.
    const std::string text = dir_.Write("notes.qnm", {'h', 'e', 'l', 'l', 'o'});
    QVERIFY(Drop(form, {QUrl("https://example.org/x.qnm"),
                        QUrl::fromLocalFile(QString::fromStdString(text))}));
    QCOMPARE(answerer_->messages, QStringList{"not a Quenmoor animation"});
}

void TestDesktopInput::droppedUrls_data()
{
    // A URL, as the text a file manager puts on the drag, with @ for the scratch folder's path.
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("frameCount"); // after the drop: 3 opened the other file, 5 did not
    QTest::addColumn<QString>("message");
    const QString notHere = "Only files on this computer can be opened: ";
    QTest::newRow("plain") << "file://@/other.qnm" << 3 << "";
    QTest::newRow("localhost") << "file://localhost@/other.qnm" << 3 << "";
    QTest::newRow("LOCALHOST") << "file://LOCALHOST@/other.qnm" << 3 << "";
    QTest::newRow("escaped space") << "file://@/two%20words.qnm" << 3 << "";
    // File names are bytes: one that is not UTF-8 opens exactly that file.
    QTest::newRow("not UTF-8") << "file://@/o%FF.qnm" << 3 << "";
    QTest::newRow("first local one") << "https://example.org/x.qnm file://@/other.qnm" << 3 << "";
    // "file://tmp/x/other.qnm" names /x/other.qnm on the computer "tmp", not /tmp/x/other.qnm.
    QTest::newRow("host") << "file:/@/other.qnm" << 5 << notHere + "file:/@/other.qnm";
    QTest::newRow("web") << "https://example.org/film.qnm" << 5
                         << notHere + "https://example.org/film.qnm";
    // A NUL would cut the name short and open another file.
    QTest::newRow("NUL") << "file://@/other.qnm%00.txt" << 5
                         << "Not a valid file name: file://@/other.qnm%00.txt";
    QTest::newRow("no list") << "" << 5 << "";
}

void TestDesktopInput::droppedUrls()
{
    QFETCH(QString, url);
    QFETCH(int, frameCount);
    QFETCH(QString, message);
    const std::string other = dir_.WriteFlat("other.qnm", 3, 9, 3);
    std::filesystem::copy_file(other, dir_.Path("two words.qnm"),
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(other, dir_.Path("") + "/o\xff.qnm",
                               std::filesystem::copy_options::overwrite_existing);
    const QString folder = QString::fromStdString(dir_.Path(""));
    QList<QUrl> urls;
    for (const QString& text : url.split(' ', Qt::SkipEmptyParts)) {
        urls << QUrl(QString(text).replace('@', folder));
    }
    const bool accepted = Drop(*form_, urls);
    QCOMPARE(accepted, frameCount == 3);
    QCOMPARE(state_->FrameCount, frameCount);
    QVERIFY(Shows(*form_, 0));
    QCOMPARE(answerer_->messages,
             message.isEmpty() ? QStringList() : QStringList{message.replace('@', folder)});
    std::filesystem::remove(dir_.Path("two words.qnm"));
    std::filesystem::remove(dir_.Path("") + "/o\xff.qnm");
}

QTEST_MAIN(TestDesktopInput)
#include "tst_desktop_input.moc"
