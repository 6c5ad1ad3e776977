// SPDX-License-Identifier: MIT
// What the real window (offscreen) draws over the pixels on screen only: the grid from 16:1 and
// the values from 48:1, in ink that reads on white and on black, the values those of the readout
// in every mode; and the wipe's split line where B begins. None of it is in the picture's image.
#include "tests/support/Fixtures.h"
#include "tests/support/WindowSession.h"

#include <QTest>

namespace {

constexpr int kW = 40, kH = 30;

// The left half white and the right half black on the middle rows, so that both inks show;
// elsewhere every pixel has values of its own.
QnmWriter::Rgb PixelA(int k, int x, int y)
{
    if (y >= 10 && y < 20) {
        const std::uint8_t v = x < kW / 2 ? 255 : 0;
        return {v, v, v};
    }
    return {static_cast<std::uint8_t>(6 * x + k), static_cast<std::uint8_t>(8 * y),
            static_cast<std::uint8_t>(100 + 3 * x - 2 * y)};
}

QnmWriter::Rgb PixelB(int k, int x, int y)
{
    QnmWriter::Rgb c = PixelA(k, x, y);
    c.r = static_cast<std::uint8_t>(c.r ^ 0x21);
    return c;
}

QImage OnScreen(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QImage Drawn(Form1& form)
{
    return form.Picture1->Image().convertToFormat(QImage::Format_RGB32);
}

// Zooms to `times`:1 around the centre: 4:1, then doubling.
void ZoomTo(Form1& form, int times)
{
    QTest::keyClick(&form, Qt::Key_4);
    for (int t = 4; t < times; t *= 2) {
        QTest::keyClick(&form, Qt::Key_Plus);
    }
}

// The square of frame pixel (column, row) in the picture, from the view the zoom shows.
QRect Square(Form1& form, int column, int row)
{
    Zoom zoom = form.View().PictureZoom();
    const Scaler::View view =
        zoom.ShownView(kW, kH, form.Picture1->ScaleWidth(), form.Picture1->ScaleHeight());
    const int times = view.width / kW;
    return {column * times - view.x, row * times - view.y, times, times};
}

// How the screen differs from the drawn picture inside a square: on its edges, and inside away
// from them; and whether what differs inside is darker than the square's colour.
struct Difference
{
    bool edges = false, inside = false, darker = false;
};

Difference Compare(const QImage& screen, const QImage& drawn, const QRect& square)
{
    Difference d;
    const QRect picture = drawn.rect();
    for (int y = square.top(); y <= square.bottom(); ++y) {
        for (int x = square.left(); x <= square.right(); ++x) {
            if (!picture.contains(x, y) || screen.pixel(x, y) == drawn.pixel(x, y)) {
                continue;
            }
            const bool edge = x == square.right() || y == square.bottom();
            (edge ? d.edges : d.inside) = true;
            if (!edge && qGray(screen.pixel(x, y)) < qGray(drawn.pixel(x, y))) {
                d.darker = true;
            }
        }
    }
    return d;
}

} // namespace

class TestPixelMarks : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        pathA_ = dir_.Write("a.qnm", QnmWriter::Encode(kW, kH, 2, PixelA));
        pathB_ = dir_.Write("b.qnm", QnmWriter::Encode(kW, kH, 2, PixelB));
        session_ = std::make_unique<Session>(pathA_);
        session_->form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&session_->form));
    }
    void cleanup() { session_.reset(); }

    void theGridFrom16AndTheValuesFrom48_data();
    void theGridFrom16AndTheValuesFrom48();
    void theValuesAreTheReadouts_data();
    void theValuesAreTheReadouts();
    void theWipeDrawsItsSplitLine_data();
    void theWipeDrawsItsSplitLine();

private:
    void OpenB()
    {
        session_->OpenB(pathB_);
        QVERIFY(session_->answerer.messages.isEmpty());
    }

    using Session = WindowSession;

    Fixtures::ScratchDir dir_;
    std::string pathA_, pathB_;
    std::unique_ptr<Session> session_;
};

void TestPixelMarks::theGridFrom16AndTheValuesFrom48_data()
{
    QTest::addColumn<int>("times");
    QTest::addColumn<bool>("grid");
    QTest::addColumn<bool>("values");
    QTest::newRow("8:1") << 8 << false << false;
    QTest::newRow("16:1") << 16 << true << false;
    QTest::newRow("32:1") << 32 << true << false;
    QTest::newRow("64:1") << 64 << true << true;
}

void TestPixelMarks::theGridFrom16AndTheValuesFrom48()
{
    QFETCH(int, times);
    QFETCH(bool, grid);
    QFETCH(bool, values);
    Form1& form = session_->form;
    ZoomTo(form, times);
    QCOMPARE(Square(form, 0, 0).width(), times);
    const QImage screen = OnScreen(*form.Picture1), drawn = Drawn(form);
    // The pixels at the centre are white on the left, black on the right.
    for (const int column : {kW / 2 - 1, kW / 2}) {
        const bool white = column < kW / 2;
        const Difference d = Compare(screen, drawn, Square(form, column, 15));
        QVERIFY2(d.edges == grid, white ? "white" : "black");
        QVERIFY2(d.inside == values, white ? "white" : "black");
        // Black ink on white, white ink on black.
        QVERIFY2(!values || d.darker == white, white ? "white" : "black");
        QCOMPARE(form.Marks()
                     .LabelAt(Square(form, column, 15).center().x(),
                              Square(form, column, 15).center().y())
                     .has_value(),
                 values);
    }
}

void TestPixelMarks::theValuesAreTheReadouts_data()
{
    QTest::addColumn<bool>("compare");
    QTest::addColumn<QList<Qt::Key>>("keys");
    QTest::addColumn<QString>("side"); // whose values the square carries; "wipe": by the split
    QTest::newRow("A alone") << false << QList<Qt::Key>{} << "";
    QTest::newRow("A of a comparison") << true << QList<Qt::Key>{} << "A";
    QTest::newRow("B") << true << QList<Qt::Key>{Qt::Key_X} << "B";
    QTest::newRow("wipe") << true << QList<Qt::Key>{Qt::Key_W} << "wipe";
}

void TestPixelMarks::theValuesAreTheReadouts()
{
    QFETCH(bool, compare);
    QFETCH(QList<Qt::Key>, keys);
    QFETCH(QString, side);
    Form1& form = session_->form;
    if (compare) {
        OpenB();
    } else {
        QTest::keyClick(&form, Qt::Key_I);
    }
    ZoomTo(form, 64);
    for (const Qt::Key key : keys) {
        QTest::keyClick(&form, key);
    }
    // A wipe's split follows the pointer to the square edge nearest it: at a quarter of a square
    // B begins at the pointer's own square, at three quarters at the next one.
    const QPoint centre(form.Picture1->width() / 2, form.Picture1->height() / 2);
    const QRect square = Square(form, (centre.x() - Square(form, 0, 0).x()) / 64,
                                (centre.y() - Square(form, 0, 0).y()) / 64);
    for (const int quarter : {1, 3}) {
        const QPoint at(square.left() + quarter * square.width() / 4, square.center().y());
        QTest::mouseMove(form.Picture1, at);
        const auto label = form.Marks().LabelAt(at.x(), at.y());
        QVERIFY(label);
        const QStringList info = form.View().InfoLines();
        const QString values = QStringList(label->lines.begin(), label->lines.end()).join(' ');
        const QString place = QString("x %1, y %2: ").arg(label->column).arg(label->row);
        const QString whose = side != "wipe" ? side : quarter == 1 ? QString("B") : QString("A");
        const QString expected = whose.isEmpty() ? place + values
                                 : whose == "A"  ? place + "A " + values
                                                 : "B " + values;
        QVERIFY2(info.contains(expected), qPrintable(expected + " not in\n" + info.join('\n')));
    }
}

void TestPixelMarks::theWipeDrawsItsSplitLine_data()
{
    QTest::addColumn<int>("times");
    QTest::newRow("2:1") << 2;
    QTest::newRow("4:1") << 4;
}

void TestPixelMarks::theWipeDrawsItsSplitLine()
{
    QFETCH(int, times);
    Form1& form = session_->form;
    OpenB();
    QTest::keyClick(&form, Qt::Key_I); // the box off: the corner says "A | B"
    QTest::keyClick(&form, Qt::Key(Qt::Key_0 + times));
    QTest::mouseMove(form.Picture1, QPoint(150, 100));
    const int y = Square(form, 0, 2).center().y(); // a row of values of their own
    const QImage before = OnScreen(*form.Picture1);
    QCOMPARE(before.copy(0, y, before.width(), 1), Drawn(form).copy(0, y, before.width(), 1));
    QTest::keyClick(&form, Qt::Key_W);
    const QImage screen = OnScreen(*form.Picture1), drawn = Drawn(form);
    // Only the line's columns differ on screen: a white one between two darkened ones.
    QList<int> differing;
    for (int x = 0; x < screen.width(); ++x) {
        if (screen.pixel(x, y) != drawn.pixel(x, y)) {
            differing << x;
        }
    }
    QCOMPARE(differing.size(), 3);
    const int line = differing[1];
    for (int row = y; row < form.Strip().Area().top(); row += 7) { // the strip goes over it
        QCOMPARE(screen.pixel(line, row), qRgb(255, 255, 255));
    }
    // B begins where the white column is: A's pixels left of it, B's from it on.
    const int column = (line - Square(form, 0, 0).x()) / times;
    QCOMPARE(line, Square(form, column, 2).x());
    QCOMPARE(qRed(drawn.pixel(line, y)), int{PixelB(0, column, 2).r});
    QCOMPARE(qRed(drawn.pixel(line - 1, y)), int{PixelA(0, column - 1, 2).r});
}

QTEST_MAIN(TestPixelMarks)
#include "tst_pixel_marks.moc"
