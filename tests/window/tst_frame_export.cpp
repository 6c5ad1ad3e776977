// SPDX-License-Identifier: MIT
// Saving and copying the frame on screen: the animation's own pixels at its own size, from the
// planes rather than the scaled picture; a failed save says so and leaves no file behind.
#include "core/MemoryBudget.h"
#include "tests/support/Fixtures.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/Pixels.h"
#include "window/Form1.h"
#include "window/FrameExport.h"

#include <QClipboard>
#include <QDir>
#include <QScopeGuard>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Every pixel of every frame differs from its neighbours.
QnmWriter::Rgb Pixel(int k, int x, int y)
{
    return {static_cast<std::uint8_t>(30 * x + k), static_cast<std::uint8_t>(50 * y + 7 * k),
            static_cast<std::uint8_t>(x * y + 90 * k)};
}

constexpr int kWidth = 7, kHeight = 5, kFrame = 2;

// Compares `image` with frame k pixel for pixel; tells the first difference.
void CompareWithFrame(const QImage& image, int k)
{
    QCOMPARE(image.size(), QSize(kWidth, kHeight));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const QnmWriter::Rgb want = Pixel(k, x, y);
            if (image.pixel(x, y) != Fixtures::Opaque(want)) {
                QFAIL(qPrintable(QString("pixel %1,%2 is %3, want %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(image.pixel(x, y), 8, 16)
                                     .arg(Fixtures::Opaque(want), 8, 16)));
            }
        }
    }
}

void PressCtrl(Form1& form, Qt::Key key)
{
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.setFocus();
    QTest::keyClick(&form, key, Qt::ControlModifier);
}

} // namespace

class TestFrameExport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void saveAndCopyTheFrameOnScreenAtItsOwnSize();
    void failedSaveLeavesNoFile_data();
    void failedSaveLeavesNoFile();
    void nothingLoadedNothingHappens();
    void overTheMemoryBudgetSaysSo();

private:
    Fixtures::ScratchDir dir_;
    QString folder_;
    Module1::ViewerState* state_ = nullptr;
    Form1* form_ = nullptr;
    ModalAnswerer* answerer_ = nullptr;
};

void TestFrameExport::init()
{
    folder_ = QString::fromStdString(dir_.Path("case"));
    QVERIFY(QDir().mkpath(folder_));
    const std::string film = folder_.toStdString() + "/walk.cycle.qnm";
    QVERIFY(QnmWriter::WriteFile(film, QnmWriter::Encode(kWidth, kHeight, 4, Pixel)));
    state_ = new Module1::ViewerState;
    form_ = new Form1(*state_, film);
    answerer_ = new ModalAnswerer;
    form_->resize(640, 480); // the picture on screen is much larger than the frame
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    form_->HScroll1->SetValue(kFrame);
    QGuiApplication::clipboard()->setText("before");
}

void TestFrameExport::cleanup()
{
    delete answerer_;
    delete form_;
    delete state_;
    QVERIFY(QDir(folder_).removeRecursively());
}

void TestFrameExport::saveAndCopyTheFrameOnScreenAtItsOwnSize()
{
    Form1& form = *form_;
    const QString target = folder_ + "/saved.png";
    answerer_->AnswerFileDialogWith(target);
    PressCtrl(form, Qt::Key_S);
    QCOMPARE(answerer_->fileDialogTitles, QStringList{"Save frame"});
    QCOMPARE(answerer_->fileDialogProposals, QStringList{folder_ + "/walk.cycle-2.png"});
    QVERIFY(answerer_->messages.isEmpty());
    CompareWithFrame(QImage(target, "PNG"), kFrame);
    QCOMPARE(QDir(folder_).entryList(QDir::Files),
             (QStringList{"saved.png", "walk.cycle.qnm"})); // no temporary file left

    PressCtrl(form, Qt::Key_C);
    CompareWithFrame(QGuiApplication::clipboard()->image(), kFrame);

    // Taken from the frame on screen when the key is pressed.
    form.HScroll1->SetValue(3);
    answerer_->AnswerFileDialogWith(folder_ + "/later.png");
    PressCtrl(form, Qt::Key_S);
    QCOMPARE(answerer_->fileDialogProposals.value(1), folder_ + "/walk.cycle-3.png");
    CompareWithFrame(QImage(folder_ + "/later.png", "PNG"), 3);
}

void TestFrameExport::failedSaveLeavesNoFile_data()
{
    QTest::addColumn<QString>("name"); // in the animation's folder
    // The save dialog itself offers neither a folder nor a FIFO: those go to the save directly.
    QTest::addColumn<bool>("throughDialog");
    QTest::newRow("missing folder") << "gone/frame.png" << true;
    QTest::newRow("a folder") << "sub" << false;
    QTest::newRow("a FIFO") << "pipe" << false;
    // Followed, it would create nowhere.png.
    QTest::newRow("a symbolic link to nothing") << "dangling.png" << true;
    // A write that fails for want of room, as on a full disk.
    QTest::newRow("past the file size limit") << "big.png" << false;
}

void TestFrameExport::failedSaveLeavesNoFile()
{
    QFETCH(QString, name);
    QFETCH(bool, throughDialog);
    QVERIFY(QDir(folder_).mkdir("sub"));
    QCOMPARE(::mkfifo(QFile::encodeName(folder_ + "/pipe").constData(), 0600), 0);
    QVERIFY(QFile::link("nowhere.png", folder_ + "/dangling.png"));
    const QStringList before = QDir(folder_).entryList(QDir::AllEntries | QDir::System);
    const QString target = folder_ + '/' + name;
    if (throughDialog) {
        answerer_->AnswerFileDialogWith(target);
        PressCtrl(*form_, Qt::Key_S);
        QCOMPARE(answerer_->fileDialogsAnswered, 1);
        QCOMPARE(answerer_->messages.size(), 1);
        QVERIFY2(answerer_->messages[0].startsWith("Could not save the frame as " + target + ": "),
                 qPrintable(answerer_->messages[0]));
    } else if (name == "big.png") {
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        const auto restore = qScopeGuard([&] {
            ::setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, SIG_DFL);
        });
        std::signal(SIGXFSZ, SIG_IGN); // the write fails instead of ending the test
        rlimit small = saved;
        small.rlim_cur = 64;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const auto error =
            FrameExport::SavePng(FrameExport::FrameImage(*Module1::FrameOf(*state_), 0), target);
        QVERIFY(error && !error->isEmpty());
    } else {
        const auto error =
            FrameExport::SavePng(FrameExport::FrameImage(*Module1::FrameOf(*state_), 0), target);
        QVERIFY(error && !error->isEmpty());
    }
    QCOMPARE(QDir(folder_).entryList(QDir::AllEntries | QDir::System), before);
    QVERIFY(QFileInfo(folder_ + "/sub").isDir());
    struct stat pipe
    {
    };
    QCOMPARE(::stat(QFile::encodeName(folder_ + "/pipe").constData(), &pipe), 0);
    QVERIFY(S_ISFIFO(pipe.st_mode));
}

void TestFrameExport::nothingLoadedNothingHappens()
{
    Module1::ViewerState state;
    Form1 form(state, "");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    PressCtrl(form, Qt::Key_S);
    PressCtrl(form, Qt::Key_C);
    QCOMPARE(answerer_->fileDialogsAnswered, 0);
    QVERIFY(answerer_->messages.isEmpty());
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
}

// The image comes on top of the planes and the picture, within the viewer's memory budget: with
// no room for it, saving and copying say so instead of taking the memory.
void TestFrameExport::overTheMemoryBudgetSaysSo()
{
    Form1& form = *form_;
    MemoryBudget::Limits limits;
    limits.physical = 2 * (4 * kWidth * kHeight - 1); // half is the budget: the image alone
    MemoryBudget::SetForTesting(limits);              // is one byte over
    answerer_->AnswerFileDialogWith(folder_ + "/big.png");
    PressCtrl(form, Qt::Key_S);
    PressCtrl(form, Qt::Key_C);
    MemoryBudget::SetForTesting(std::nullopt);

    QCOMPARE(answerer_->fileDialogsAnswered, 0);
    QCOMPARE(answerer_->messages,
             (QStringList{"cannot save the frame: there is not enough memory for its picture",
                          "cannot copy the frame: there is not enough memory for its picture"}));
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
    QVERIFY(!QFileInfo::exists(folder_ + "/big.png"));
}

QTEST_MAIN(TestFrameExport)
#include "tst_frame_export.moc"
