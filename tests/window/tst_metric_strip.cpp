// SPDX-License-Identifier: MIT
// The metric strip in the real window (offscreen): J and Shift+J walk a pair's frames from the
// worst, at an offset too; a click or drag on the strip goes to the frame under it; identical
// frames and the frame on screen are marked; a new B or a closed one leaves no figures of the old
// pair; and without B none of it changes the window.
#include "core/MetricSeries.h"
#include "tests/support/Fixtures.h"
#include "tests/support/WindowSession.h"
#include "window/MetricPlot.h"

#include <QTest>

namespace {

constexpr int kW = 40, kH = 30, kFrames = 6;

QnmWriter::Rgb Base(int k, int x, int y)
{
    return {static_cast<std::uint8_t>(5 * x + 40 * k), static_cast<std::uint8_t>(7 * y + 9 * k),
            static_cast<std::uint8_t>(200 - 3 * x - 2 * y)};
}

// B: A's frames, each `shift` frames later than in A, frame k with pixelsOff[k] pixels of the
// first row changed in red.
std::vector<std::uint8_t> Damaged(const std::vector<int>& pixelsOff, int shift = 0)
{
    return QnmWriter::Encode(kW, kH, static_cast<int>(pixelsOff.size()), [&](int k, int x, int y) {
        QnmWriter::Rgb c = Base(k - shift, x, y);
        if (y == 0 && x < pixelsOff[static_cast<std::size_t>(k)]) {
            c.r = static_cast<std::uint8_t>(c.r ^ 0x40);
        }
        return c;
    });
}

// The frames J and then Shift+J go to, until they stop moving.
std::vector<int> Walk(Form1& form)
{
    QTest::keyClick(&form, Qt::Key_J);
    std::vector<int> walk{form.HScroll1->Value()};
    for (int i = 0; i < kFrames; ++i) {
        QTest::keyClick(&form, Qt::Key_J, Qt::ShiftModifier);
        if (form.HScroll1->Value() == walk.back()) {
            break;
        }
        walk.push_back(form.HScroll1->Value());
    }
    return walk;
}

// The middle of frame k's span on the strip's charts, in the picture's coordinates, and the
// strip's charts.
MetricPlot::Layout Charts(Form1& form)
{
    const QRect area = form.Strip().Area();
    QFont font = form.Picture1->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return MetricPlot::LayOut(area.size(), font);
}

QPoint PointOf(Form1& form, int k, qreal fraction = 0.5)
{
    const QRect area = form.Strip().Area();
    const MetricPlot::Layout charts = Charts(form);
    const auto [from, to] = MetricPlot::SpanOf(k, charts.psnr, kFrames);
    return {area.left() + static_cast<int>(from + (to - from) * fraction),
            area.top() + static_cast<int>(charts.psnr.center().y())};
}

QImage OnScreen(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestMetricStrip : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        pathA_ = dir_.Write("a.qnm", QnmWriter::Encode(kW, kH, kFrames, Base));
        session_ = std::make_unique<Session>(pathA_);
        session_->form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&session_->form));
    }
    void cleanup() { session_.reset(); }

    void jAndShiftJWalkFromTheWorstFrame_data();
    void jAndShiftJWalkFromTheWorstFrame();
    void aClickOrDragOnTheStripGoesToTheFrameUnderIt();
    void identicalFramesAndTheFrameOnScreenAreMarked();
    void aNewOrClosedBLeavesNoFiguresOfTheOldPair();
    void aBOfAnotherSizeSaysWhyItIsNotMeasured();
    void withoutBNothingChanges();

private:
    void OpenB(const std::string& path) { session_->OpenB(path); }
    // Opens B and waits for its figures.
    void Measured(const std::string& path)
    {
        OpenB(path);
        QTRY_VERIFY(session_->form.Strip().Series() && session_->form.Strip().Finished());
    }

    using Session = WindowSession;

    Fixtures::ScratchDir dir_;
    std::string pathA_;
    std::unique_ptr<Session> session_;
};

void TestMetricStrip::jAndShiftJWalkFromTheWorstFrame_data()
{
    QTest::addColumn<QList<int>>("pixelsOff");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QList<int>>("walk");
    // Equal PSNRs go first to last; identical frames (0 pixels off) come after every other.
    QTest::newRow("in line") << QList<int>{2, 0, 5, 2, 5, 1} << 0 << QList<int>{2, 4, 0, 3, 5, 1};
    // B a frame late, lined up by Alt+Right: A's frame k beside B's k + 1, A's last without a
    // partner and unranked.
    QTest::newRow("B one late") << QList<int>{7, 2, 0, 5, 2, 5} << 1 << QList<int>{2, 4, 0, 3, 1};
    // Shorter B: frames past its end are not ranked.
    QTest::newRow("B shorter") << QList<int>{3, 1, 4} << 0 << QList<int>{2, 0, 1};
}

void TestMetricStrip::jAndShiftJWalkFromTheWorstFrame()
{
    QFETCH(QList<int>, pixelsOff);
    QFETCH(int, offset);
    QFETCH(QList<int>, walk);
    Form1& form = session_->form;
    Measured(dir_.Write("b.qnm", Damaged({pixelsOff.begin(), pixelsOff.end()}, offset)));
    for (int i = 0; i < offset; ++i) {
        QTest::keyClick(&form, Qt::Key_Right, Qt::AltModifier);
    }
    QTRY_VERIFY(form.Strip().Series()->Offset() == offset && form.Strip().Finished());
    const std::vector<int> walked = Walk(form);
    QCOMPARE(QList<int>(walked.begin(), walked.end()), walk);
    QCOMPARE(form.windowTitle(), QString::number(walk.back())); // moved as the scroll bar moves
}

void TestMetricStrip::aClickOrDragOnTheStripGoesToTheFrameUnderIt()
{
    Form1& form = session_->form;
    Measured(dir_.Write("b.qnm", Damaged({1, 2, 3, 4, 5, 6})));
    QVERIFY(!form.Strip().Area().isEmpty());
    for (const int k : {4, 0, 5, 2}) {
        // Near either edge of the frame's span as well as in its middle.
        for (const qreal fraction : {0.5, 0.1, 0.9}) {
            form.HScroll1->SetValue(static_cast<std::int16_t>(k == 0 ? 1 : 0));
            QTest::mouseClick(form.Picture1, Qt::LeftButton, {}, PointOf(form, k, fraction));
            QCOMPARE(form.HScroll1->Value(), k);
            QCOMPARE(form.windowTitle(), QString::number(k));
        }
    }
    // A drag along the strip follows the pointer, and is no pan of the picture.
    QTest::mousePress(form.Picture1, Qt::LeftButton, {}, PointOf(form, 1));
    QCOMPARE(form.HScroll1->Value(), 1);
    QMouseEvent move(QEvent::MouseMove, PointOf(form, 3),
                     form.Picture1->mapToGlobal(PointOf(form, 3)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(form.Picture1, &move);
    QCOMPARE(form.HScroll1->Value(), 3);
    QTest::mouseRelease(form.Picture1, Qt::LeftButton, {}, PointOf(form, 3));
    // Above the strip, a click is the picture's.
    QTest::mouseClick(form.Picture1, Qt::LeftButton, {},
                      QPoint(PointOf(form, 0).x(), form.Strip().Area().top() - 5));
    QCOMPARE(form.HScroll1->Value(), 3);
    // With the strip off, the same place is the picture's too.
    QTest::keyClick(&form, Qt::Key_M);
    QVERIFY(form.Strip().Area().isEmpty());
    QTest::mouseClick(form.Picture1, Qt::LeftButton, {},
                      QPoint(PointOf(form, 0).x(), form.Picture1->height() - 10));
    QCOMPARE(form.HScroll1->Value(), 3);
    QTest::keyClick(&form, Qt::Key_M);
    QVERIFY(!form.Strip().Area().isEmpty());
}

void TestMetricStrip::identicalFramesAndTheFrameOnScreenAreMarked()
{
    Form1& form = session_->form;
    Measured(dir_.Write("b.qnm", Damaged({3, 0, 3, 3, 0, 3})));
    form.HScroll1->SetValue(2);
    const QImage screen = OnScreen(*form.Picture1);
    const QRect area = form.Strip().Area();
    const MetricPlot::Layout charts = Charts(form);
    const auto columnHas = [&](int k, QRgb colour, qreal top, qreal bottom) {
        const int x = PointOf(form, k).x();
        for (int y = area.top() + static_cast<int>(top); y < area.top() + bottom; ++y) {
            if (screen.pixel(x, y) == (colour | 0xFF000000u)) {
                return true;
            }
        }
        return false;
    };
    const QRgb yellow = qRgb(255, 220, 0), marker = qRgb(0, 210, 255);
    for (int k = 0; k < kFrames; ++k) {
        const bool identical = k == 1 || k == 4;
        QCOMPARE(columnHas(k, yellow, charts.psnr.top(), charts.psnr.top() + charts.band),
                 identical);
        QCOMPARE(columnHas(k, marker, charts.psnr.top(), charts.ssim.bottom()), k == 2);
    }
    // The frame's figures, as the converter words them.
    QCOMPARE(form.Strip().Series()->At(1)->difference.Identical(), true);
}

void TestMetricStrip::aNewOrClosedBLeavesNoFiguresOfTheOldPair()
{
    Form1& form = session_->form;
    const std::string first = dir_.Write("b1.qnm", Damaged({9, 9, 9, 9, 1, 9}));
    const std::string second = dir_.Write("b2.qnm", Damaged({1, 1, 9, 1, 1, 1}));
    // The second B is opened while the first may still be measured.
    OpenB(first);
    OpenB(second);
    QTRY_VERIFY(form.Strip().Series() && form.Strip().Finished());
    FrameMetrics::MetricSeries expected(Module1::OpenSource(pathA_).source,
                                        Module1::OpenSource(second).source, 0);
    expected.Run();
    for (int k = 0; k < kFrames; ++k) {
        QCOMPARE(form.Strip().Series()->At(k)->difference.squaredError,
                 expected.At(k)->difference.squaredError);
        QCOMPARE(form.Strip().Series()->At(k)->ssim.overall, expected.At(k)->ssim.overall);
    }
    QTest::keyClick(&form, Qt::Key_J);
    QCOMPARE(form.HScroll1->Value(), 2);

    QTest::keyClick(&form, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!form.Strip().Series());
    QVERIFY(form.Strip().Area().isEmpty());
    QTRY_COMPARE(form.Strip().HeldBytes(), std::uint64_t{0});
    form.HScroll1->SetValue(0);
    QTest::keyClick(&form, Qt::Key_J);
    QTest::keyClick(&form, Qt::Key_J, Qt::ShiftModifier);
    QCOMPARE(form.HScroll1->Value(), 0);
    // Where the strip was, the picture shows through again.
    const QRect bottom(0, form.Picture1->height() / 2, form.Picture1->width(),
                       form.Picture1->height() / 2);
    QCOMPARE(OnScreen(*form.Picture1).copy(bottom),
             form.Picture1->Image().convertToFormat(QImage::Format_RGB32).copy(bottom));
}

void TestMetricStrip::aBOfAnotherSizeSaysWhyItIsNotMeasured()
{
    Form1& form = session_->form;
    OpenB(dir_.Write("wide.qnm", QnmWriter::Encode(kW + 2, kH, kFrames, Base)));
    QTRY_VERIFY(form.Strip().Series() && form.Strip().Finished());
    QCOMPARE(form.Strip().Progress(), QString("frames of different sizes are not measured"));
    QVERIFY(!form.Strip().Area().isEmpty()); // the strip is there to say so
    form.HScroll1->SetValue(3);
    QTest::keyClick(&form, Qt::Key_J);
    QTest::keyClick(&form, Qt::Key_J, Qt::ShiftModifier);
    QCOMPARE(form.HScroll1->Value(), 3);
}

void TestMetricStrip::withoutBNothingChanges()
{
    Form1& form = session_->form;
    form.HScroll1->SetValue(3);
    const QImage before = OnScreen(form);
    QCOMPARE(OnScreen(*form.Picture1),
             form.Picture1->Image().convertToFormat(QImage::Format_RGB32));
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_M, Qt::NoModifier}, std::pair{Qt::Key_J, Qt::NoModifier},
          std::pair{Qt::Key_J, Qt::ShiftModifier}}) {
        QTest::keyClick(&form, key, modifiers);
    }
    QTest::mouseClick(form.Picture1, Qt::LeftButton, {},
                      QPoint(form.Picture1->width() / 2, form.Picture1->height() - 10));
    QCOMPARE(form.HScroll1->Value(), 3);
    QCOMPARE(form.windowTitle(), QString("3"));
    QVERIFY(form.Strip().Area().isEmpty());
    QCOMPARE(OnScreen(form), before);
}

QTEST_MAIN(TestMetricStrip)
#include "tst_metric_strip.moc"
