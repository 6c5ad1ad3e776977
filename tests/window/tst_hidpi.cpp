// SPDX-License-Identifier: MIT
// A screen with a device-pixel ratio of 2 (run with QT_SCALE_FACTOR=2): the picture's persistent
// image holds device pixels, a frame is scaled once straight to them and painted 1:1, and the
// layout stays in the window's own units.
#include "tests/support/Fixtures.h"
#include "tests/support/Pixels.h"
#include "window/Form1.h"

#include <QTest>

namespace {

// Single-pixel detail that any scaling through the window's units would blur.
QnmWriter::Rgb Detail(int k, int x, int y)
{
    return {static_cast<std::uint8_t>((x * 7 + y * 3 + k) & 0xFF),
            static_cast<std::uint8_t>(((x ^ y) & 1) ? 255 : 0),
            static_cast<std::uint8_t>(y & 0xFF)};
}

} // namespace

class TestHiDpi : public QObject
{
    Q_OBJECT

private slots:
    void frameZeroFillsTheDevicePixelsExactly();

private:
    Fixtures::ScratchDir dir_;
};

void TestHiDpi::frameZeroFillsTheDevicePixelsExactly()
{
    Module1::ViewerState state;
    // Exactly the device size of the designed picture area, 317 x 225 at ratio 2.
    const int width = 634, height = 450;
    Form1 form(state, dir_.Write("detail.qnm", QnmWriter::Encode(width, height, 2, Detail)));
    QCOMPARE(form.devicePixelRatio(), 2.0);

    PictureBox& picture = *form.Picture1;
    QCOMPARE(picture.size(), QSize(317, 225));
    QCOMPARE(picture.ScaleWidth(), width);
    QCOMPARE(picture.ScaleHeight(), height);
    const QImage drawn = picture.Image();
    QCOMPARE(drawn.size(), QSize(width, height));
    QCOMPARE(drawn.devicePixelRatio(), 2.0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto c = Detail(0, x, y);
            if (drawn.pixel(x, y) != Fixtures::Opaque(c)) {
                QFAIL(qPrintable(QString("image pixel %1,%2 is %3")
                                     .arg(x)
                                     .arg(y)
                                     .arg(drawn.pixel(x, y), 8, 16)));
            }
        }
    }

    // Shown, the layout is the designed one in window units and the screen gets the same pixels.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.size(), QSize(321, 258));
    QCOMPARE(picture.geometry(), QRect(2, 2, 317, 226));
    QCOMPARE(picture.Image().size(), QSize(634, 452));
    const QImage onScreen = picture.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(onScreen.size(), QSize(634, 452));
    QCOMPARE(onScreen, picture.Image());
}

QTEST_MAIN(TestHiDpi)
#include "tst_hidpi.moc"
