// SPDX-License-Identifier: MIT
// The window's design and the layout rule that keeps the controls on the bottom edge.
#include "render/Scaler.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Pixels.h"
#include "window/Form1.h"

#include <QTest>

namespace {

struct Geometry
{
    QRect picture, load, rate, play, stop, scroll;
};

Geometry Read(const Form1& f)
{
    return {f.Picture1->geometry(), f.Command1->geometry(), f.Text1->geometry(),
            f.Command2->geometry(), f.Command3->geometry(), f.HScroll1->geometry()};
}

// What the layout rule gives for a client area of sw x sh.
Geometry Expected(int sw, int sh)
{
    // The picture keeps a 2-pixel margin and leaves 32 rows below it; the buttons sit 28 above the
    // bottom and the scroll bar 26, reaching to 4 short of the right edge. At 321 x 258 that is a
    // 317 x 226 picture and a 169-wide scroll bar at y 232.
    return {QRect(2, 2, sw - 4, sh - 32), QRect(4, sh - 28, 53, 23),
            QRect(58, sh - 28, 31, 21),   QRect(90, sh - 28, 27, 23),
            QRect(118, sh - 28, 27, 23),  QRect(148, sh - 26, sw - 152, 21)};
}

void Compare(const Geometry& got, const Geometry& want)
{
    QCOMPARE(got.picture, want.picture);
    QCOMPARE(got.load, want.load);
    QCOMPARE(got.rate, want.rate);
    QCOMPARE(got.play, want.play);
    QCOMPARE(got.stop, want.stop);
    QCOMPARE(got.scroll, want.scroll);
}

} // namespace

class TestLayout : public QObject
{
    Q_OBJECT

private slots:
    void designBeforeTheWindowAppears();
    void layoutRule_data();
    void layoutRule();
    void minimisingChangesNothing();
    void growingKeepsTheOldFrameTopLeftOnBlack();

private:
    Fixtures::ScratchDir dir_;
};

void TestLayout::designBeforeTheWindowAppears()
{
    Module1::ViewerState state;
    Form1 form(state, "");
    QCOMPARE(form.size(), QSize(321, 258));
    QCOMPARE(form.windowTitle(), QString("QNM Viewer"));
    // The design's picture is one row lower than the rule's 226 at this size, and its scroll bar,
    // 163 wide, is narrower than the rule's 169: the layout has not run yet.
    QCOMPARE(form.Picture1->geometry(), QRect(2, 2, 317, 225));
    QCOMPARE(form.Command1->text(), QString("Load..."));
    QCOMPARE(form.Text1->text(), QString("24"));
    QCOMPARE(form.Command2->text(), QString(">"));
    QCOMPARE(form.Command3->text(), QString("[]"));
    QCOMPARE(form.HScroll1->geometry(), QRect(148, 232, 163, 21));
    QCOMPARE(form.HScroll1->minimum(), 0);
    QCOMPARE(form.HScroll1->Max(), std::int16_t{100});
    QCOMPARE(form.HScroll1->Value(), std::int16_t{0});
    QCOMPARE(form.HScroll1->singleStep(), 1);
    QCOMPARE(form.HScroll1->LargeChange(), std::int16_t{1});
    QVERIFY(!form.Timer1->Enabled());
    QCOMPARE(form.Timer1->Interval(), 20);
    // The designed QNM filter comes first, chosen when the dialog opens; raw video is offered
    // after it.
    QVERIFY(form.OpenFileDialog1.QtFilter().startsWith("QNM (*.qnm);;Raw video ("));
}

void TestLayout::layoutRule_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QSize>("laidOutAs"); // the size whose rule applies; the design size if none
    QTest::newRow("design size") << QSize(321, 258) << QSize(321, 258);
    // Below 160 wide or 60 high the rule is not applied, and the children keep what it gave for
    // 321 x 258, where the shown window was first laid out.
    QTest::newRow("too narrow") << QSize(159, 400) << QSize(321, 258);
    QTest::newRow("too low") << QSize(400, 59) << QSize(321, 258);
    QTest::newRow("smallest laid out") << QSize(160, 60) << QSize(160, 60);
    QTest::newRow("full HD") << QSize(1920, 1080) << QSize(1920, 1080);
}

void TestLayout::layoutRule()
{
    QFETCH(QSize, client);
    QFETCH(QSize, laidOutAs);
    Module1::ViewerState state;
    Form1 form(state, "");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.resize(client);
    // The resize reaches the window through the event loop; QTRY_COMPARE keeps processing events
    // until the new size has been applied.
    QTRY_COMPARE(form.size(), client);
    Compare(Read(form), Expected(laidOutAs.width(), laidOutAs.height()));
    QCOMPARE(form.Picture1->Image().size(), form.Picture1->size());
}

void TestLayout::minimisingChangesNothing()
{
    Module1::ViewerState state;
    Form1 form(state, "");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const Geometry before = Read(form);
    form.showMinimized();
    QTest::qWait(20);
    // Some platforms ignore showMinimized, so after a short wait the test skips rather than fails.
    if (!form.isMinimized()) {
        QSKIP("this platform does not minimise windows");
    }
    // Minimised, the client area reads 0 x 0, and the layout must leave every child where it was.
    QCOMPARE(form.ScaleWidth(), 0);
    QCOMPARE(form.ScaleHeight(), 0);
    Compare(Read(form), before);
}

void TestLayout::growingKeepsTheOldFrameTopLeftOnBlack()
{
    Module1::ViewerState state;
    // A 4 x 4, two-frame file given to the constructor is loaded there and frame 0 is drawn at the
    // design picture size.
    Form1 form(state, dir_.WriteFlat("flat.qnm", 4, 4, 2));
    const QRgb colour = Fixtures::FlatPixel(0);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Drawn at 317 x 225 before the window appeared; the row the layout added is black.
    QCOMPARE(form.Picture1->Image().size(), QSize(317, 226));
    // Row 224 is the last of the 225 rows drawn; row 225 is the one the layout added.
    QCOMPARE(form.Picture1->Image().pixel(158, 224), colour);
    QCOMPARE(form.Picture1->Image().pixel(158, 225), qRgb(0, 0, 0));

    const int draws = form.Picture1->DrawCount();
    form.resize(800, 600);
    // 800 x 600 gives a 796 x 568 picture: 800 - 4 by 600 - 32.
    QTRY_COMPARE(form.Picture1->size(), QSize(796, 568));
    const QImage& image = form.Picture1->Image();
    QCOMPARE(image.size(), QSize(796, 568));
    // The image grows without a redraw: a point inside the old 317 x 225 area keeps the old frame,
    // while points below row 225 or right of column 317 are black.
    QCOMPARE(image.pixel(158, 112), colour);
    QCOMPARE(image.pixel(158, 400), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(600, 100), qRgb(0, 0, 0));
    QCOMPARE(form.Picture1->DrawCount(), draws);

    // Moving to frame 1 draws at the new size, so the bottom-right pixel of the 4 x 4 frame fitted
    // into 796 x 568 must show frame 1's colour.
    form.HScroll1->SetValue(1); // the next frame fills the new size
    const auto fit = Scaler::FitInside(4, 4, 796, 568);
    QCOMPARE(form.Picture1->Image().pixel(fit.x + fit.width - 1, fit.y + fit.height - 1),
             Fixtures::FlatPixel(1));
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
