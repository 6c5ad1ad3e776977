// SPDX-License-Identifier: MIT
// The memory budget in the real window (offscreen), with the machine's limits replaced by small
// ones: a load that does not fit is refused with the "too large" message and leaves the open
// animation as a refusal always does; a picture area too large for the budget gets the largest
// image that fits, at the top-left with black around it, and no frame is drawn by the resize.
#include "core/MemoryBudget.h"
#include "tests/support/Fixtures.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/Pixels.h"
#include "window/Form1.h"

#include <QTest>
#include <unistd.h>

using Fixtures::FlatColour;
using Fixtures::Opaque;
using MemoryBudget::Bytes;
using MemoryBudget::kUnlimited;

namespace {

constexpr Bytes MiB = Bytes{1} << 20;

// Budget of `budget` bytes: half of that much installed memory, nothing else limited.
MemoryBudget::Limits BudgetOf(Bytes budget)
{
    return {2 * budget, kUnlimited, kUnlimited};
}

} // namespace

class TestMemoryBudget : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { MemoryBudget::SetForTesting(std::nullopt); }
    void loadOverTheBudgetIsRefusedAndTheOpenAnimationStays_data();
    void loadOverTheBudgetIsRefusedAndTheOpenAnimationStays();
    void pictureTooLargeForTheBudgetGetsTheLargestImageThatFits();
    void aHeaderAloneCostsNoMemory();

private:
    // A one-frame width x height animation whose pixel data is a hole (black), written in no time.
    std::string Sparse(const std::string& name, int width, int height)
    {
        const std::string path = dir_.Write(name, QnmWriter::Header(width - 1, height - 1, 1));
        const auto size = 20 + 3 * std::int64_t{width} * height;
        return ::truncate(path.c_str(), size) == 0 ? path : std::string();
    }

    Fixtures::ScratchDir dir_;
};

void TestMemoryBudget::loadOverTheBudgetIsRefusedAndTheOpenAnimationStays_data()
{
    QTest::addColumn<int>("playingSide"); // 0: the small flat animation
    QTest::addColumn<int>("newSide");
    QTest::addColumn<bool>("refused");
    // Budget 4 MiB; the picture's buffers at its design size count about 0.6 MB.
    QTest::newRow("new planes alone too large") << 0 << 1300 << true;
    QTest::newRow("fits beside the small one") << 0 << 1000 << false;
    QTest::newRow("fits alone, not with the planes still held") << 1000 << 1000 << true;
}

void TestMemoryBudget::loadOverTheBudgetIsRefusedAndTheOpenAnimationStays()
{
    QFETCH(int, playingSide);
    QFETCH(int, newSide);
    QFETCH(bool, refused);
    MemoryBudget::SetForTesting(BudgetOf(4 * MiB));
    const std::string playing = playingSide == 0
                                    ? dir_.WriteFlat("playing.qnm", 6, 4, 5)
                                    : Sparse("playing-big.qnm", playingSide, playingSide);
    const std::string next = Sparse("next.qnm", newSide, newSide);
    QVERIFY(!playing.empty() && !next.empty());
    Module1::ViewerState state;
    Form1 form(state, playing);
    QCOMPARE(state.LoadState, 0);
    const int maxX = state.MaxX, frames = state.FrameCount;
    form.Text1->setText("0.02"); // ticks by hand
    form.Command2->click();
    QMetaObject::invokeMethod(&form, "Timer1_Timer");
    const QString title = form.windowTitle();
    const QImage picture = form.Picture1->Image().copy();
    const int draws = form.Picture1->DrawCount();

    ModalAnswerer answerer;
    Module1::LoadSequence(state, form, next);
    if (!refused) {
        QVERIFY(answerer.messages.isEmpty());
        QCOMPARE(state.LoadState, 0);
        QCOMPARE(state.RedPlane.size(), std::size_t(newSide) * std::size_t(newSide));
        return;
    }
    QCOMPARE(answerer.messages.size(), 1);
    // Everything held at the switch counts: the new planes and those still held.
    const Bytes needed = 3 * Bytes(newSide) * Bytes(newSide) + Module1::PlaneBytes(state);
    const QString start = "cannot show this animation: its frames of " + QString::number(newSide) +
                          " x " + QString::number(newSide) +
                          " pixels are too large for this computer's memory (";
    QVERIFY2(answerer.messages[0].startsWith(start), qPrintable(answerer.messages[0]));
    QVERIFY2(answerer.messages[0].endsWith(" MiB needed, 4 MiB at most)"),
             qPrintable(answerer.messages[0]));
    const Bytes shownMiB = answerer.messages[0].mid(start.size()).section(' ', 0, 0).toULongLong();
    QVERIFY(shownMiB * MiB >= needed && shownMiB * MiB < needed + 2 * MiB); // with the picture
    // As for any refused file: nothing allocated or stored, nothing drawn, and the open
    // animation plays on.
    QCOMPARE(state.LoadState, 0);
    QCOMPARE(state.MaxX, maxX);
    QCOMPARE(state.FrameCount, frames);
    QCOMPARE(Module1::PlaneBytes(state), 3 * std::uint64_t(maxX + 1) * (state.MaxY + 1));
    QCOMPARE(form.Picture1->DrawCount(), draws);
    QCOMPARE(form.windowTitle(), title);
    QCOMPARE(form.Picture1->Image(), picture);
    QVERIFY(form.Timer1->Enabled());
    QMetaObject::invokeMethod(&form, "Timer1_Timer");
    QVERIFY(form.windowTitle() != title || frames == 1);
}

void TestMemoryBudget::pictureTooLargeForTheBudgetGetsTheLargestImageThatFits()
{
    Module1::ViewerState state;
    Form1 form(state, dir_.WriteFlat("flat.qnm", 8, 6, 3));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.resize(1004, 832); // picture area 1000 x 800
    auto& picture = *form.Picture1;
    QMetaObject::invokeMethod(&form, "Timer1_Timer"); // frame 1 at the full size
    QCOMPARE(picture.Image().size(), QSize(1000, 800));
    const int draws = picture.DrawCount();

    // The backing store (1004 x 832 x 4) and about 3 MB for the picture: less than its 6.5 MB.
    MemoryBudget::SetForTesting(BudgetOf(1004 * 832 * 4 + 3 * MiB));
    form.resize(1008, 836); // any resize makes the image follow the budget
    const QSize fit(picture.ScaleWidth(), picture.ScaleHeight());
    QVERIFY2(fit.width() < 1004 && fit.width() > 500, qPrintable(QString::number(fit.width())));
    QVERIFY(qAbs(double(fit.width()) / fit.height() - 1004.0 / 804) < 0.02);
    QCOMPARE(picture.Image().size(), fit);
    QVERIFY(MemoryBudget::PictureBytes(fit.width(), fit.height()) <= 3 * MiB);
    // No redraw on resize: the image keeps what fits of the last frame, top-left.
    QCOMPARE(picture.DrawCount(), draws);
    QCOMPARE(QRgb(picture.Image().pixel(fit.width() / 2, fit.height() / 2) | 0xFF000000u),
             Opaque(FlatColour(1)));

    // The next frame fills the smaller image; the area around it shows black.
    QMetaObject::invokeMethod(&form, "Timer1_Timer");
    QCOMPARE(picture.DrawCount(), draws + 2); // two draws a tick
    const QImage onScreen = picture.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(onScreen.size(), QSize(1004, 804));
    QCOMPARE(QRgb(onScreen.pixel(fit.width() / 2, fit.height() / 2)), Opaque(FlatColour(2)));
    QCOMPARE(QRgb(onScreen.pixel(1000, 800)), qRgb(0, 0, 0));
    QCOMPARE(QRgb(onScreen.pixel(fit.width() + 2, 10)), qRgb(0, 0, 0));

    // Nothing fits: nothing is drawn, and the viewer goes on.
    MemoryBudget::SetForTesting(BudgetOf(1000));
    QMetaObject::invokeMethod(&form, "Timer1_Timer");
    QCOMPARE(picture.ScaleWidth(), 0);
    QCOMPARE(form.windowTitle(), QString("0"));

    // With room again the picture takes the whole area.
    MemoryBudget::SetForTesting(std::nullopt);
    form.resize(1004, 832);
    QMetaObject::invokeMethod(&form, "Timer1_Timer");
    QCOMPARE(picture.Image().size(), QSize(1000, 800));
}

void TestMemoryBudget::aHeaderAloneCostsNoMemory()
{
    // 300 MB of planes the file does not hold: black, with no planes and well inside 4 MiB.
    MemoryBudget::SetForTesting(BudgetOf(4 * MiB));
    Module1::ViewerState state;
    ModalAnswerer answerer;
    Form1 form(state, dir_.Write("header.qnm", QnmWriter::Header(9999, 9999, 1)));
    QVERIFY(answerer.messages.isEmpty());
    QCOMPARE(state.LoadState, 0);
    QCOMPARE(Module1::PlaneBytes(state), std::uint64_t{0});
    QCOMPARE(form.windowTitle(), QString("0"));
    QCOMPARE(form.Picture1->DrawCount(), 1);
    const QImage& image = form.Picture1->Image();
    QCOMPARE(image.pixel(image.width() / 2, image.height() / 2) | 0xFF000000u, qRgb(0, 0, 0));
    // Zoomed and read like any frame.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::keyClicks(&form, "4i");
    QTest::mouseMove(form.Picture1, QPoint(10, 10));
    QTRY_VERIFY2(form.View().InfoLines().last().endsWith(": R 0 G 0 B 0"),
                 qPrintable(form.View().InfoLines().join('\n')));
}

QTEST_MAIN(TestMemoryBudget)
#include "tst_memory_budget.moc"
