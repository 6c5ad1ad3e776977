// SPDX-License-Identifier: MIT
// Zoom, pan, the info box and the window's start on the real window: what the picture holds at
// each zoom for frames smaller and larger than it, checked against the planes (1:1 the bytes,
// N:1 square blocks, reduced the per-pixel area mean, fit the designed scaler call); zooming
// redraws from memory and moves nothing else; Load comes back to fit; the readout reads the
// planes; the info box never reaches the picture's image or a saved frame.
#include "render/Scaler.h"
#include "tests/support/Fixtures.h"
#include "tests/support/ModalAnswerer.h"
#include "window/Form1.h"
#include "window/FrameExport.h"

#include <QFileInfo>
#include <QTest>

namespace {

// Single-pixel detail, different in every frame, so a pixel shifted or blurred shows.
QnmWriter::Rgb Detail(int k, int x, int y)
{
    return {static_cast<std::uint8_t>((x * 7 + y * 3 + k * 40) & 0xFF),
            static_cast<std::uint8_t>(((x ^ y) & 1) ? 255 : k),
            static_cast<std::uint8_t>((y * 5 + x / 3) & 0xFF)};
}

QRgb DetailRgb(int k, int x, int y)
{
    const auto c = Detail(k, x, y);
    return qRgb(c.r, c.g, c.b);
}

Scaler::View Shown(const Form1& form, int width, int height)
{
    Zoom zoom = form.View().PictureZoom();
    return zoom.ShownView(width, height, form.Picture1->ScaleWidth(), form.Picture1->ScaleHeight());
}

// What the picture must hold for frame k shown through `view`, worked out from the frame's
// pixels alone: the designed scaler call when fitted, blocks when magnified by a whole number,
// the per-pixel area mean otherwise.
QImage Expected(int k, int width, int height, const Scaler::View& view, int pw, int ph, bool fitted)
{
    std::vector<std::uint8_t> r, g, b;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto c = Detail(k, x, y);
            r.push_back(c.r), g.push_back(c.g), b.push_back(c.b);
        }
    }
    QImage image(pw, ph, QImage::Format_RGB32);
    auto* pixels = reinterpret_cast<std::uint32_t*>(image.bits());
    const int stride = static_cast<int>(image.bytesPerLine() / 4);
    if (fitted) {
        t_scale_to_dib(r.data(), g.data(), b.data(), pixels, width, height, pw, ph, stride);
    } else if (view.width % width == 0 && view.height % height == 0) {
        const int times = view.width / width;
        for (int ty = 0; ty < ph; ++ty) {
            for (int tx = 0; tx < pw; ++tx) {
                const int u = tx + view.x, v = ty + view.y;
                const bool inside = u >= 0 && v >= 0 && u < view.width && v < view.height;
                image.setPixel(tx, ty, inside ? DetailRgb(k, u / times, v / times) : qRgb(0, 0, 0));
            }
        }
    } else {
        Scaler::DrawReference({r.data(), g.data(), b.data(), width, height, width},
                              {pixels, pw, ph, stride}, view);
    }
    return image;
}

} // namespace

class TestZoom : public QObject
{
    Q_OBJECT

private slots:
    void picturesAtEachZoom_data();
    void picturesAtEachZoom();
    void zoomRedrawsFromMemoryAndMovesNothingElse();
    void loadComesBackToFitAndStartsInTheFilesFolder();
    void aRefusedLoadWhilePlayingZoomedKeepsTheZoom();
    void zoomKeysDrawForTheWindowAsItIsNow();
    void readoutAfterAResizeReadsThePictureOnScreen();
    void readoutAndInfoBox();
    void infoBoxStaysInsideANarrowPicture();
    void pictureHasTheFocusAtStart();

private:
    Fixtures::ScratchDir dir_;
};

void TestZoom::picturesAtEachZoom_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("fitted");
    // The picture is 317 x 225 until shown.
    for (const auto& [w, h] : {std::pair{40, 30}, {1500, 1000}, {317, 225}}) {
        for (const char* keys : {"0", "1", "2", "3", "4", "+", "+-", "1-", "1--", "4+++"}) {
            QTest::addRow("%dx%d %s", w, h, keys) << w << h << QString(keys) << false;
        }
    }
}

void TestZoom::picturesAtEachZoom()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, keys);
    Module1::ViewerState state;
    Form1 form(state, dir_.Write("detail.qnm", QnmWriter::Encode(width, height, 3, Detail)));
    form.HScroll1->SetValue(1);
    for (const QChar key : keys) {
        QTest::keyClicks(&form, QString(key));
    }
    const int pw = form.Picture1->ScaleWidth(), ph = form.Picture1->ScaleHeight();
    const Scaler::View view = Shown(form, width, height);
    const bool fitted = form.View().PictureZoom().Fitted();
    // The view the keys ask for: 1:1 and N:1 centred, fit the designed one.
    const int times = keys.startsWith('1')   ? 1
                      : keys.startsWith('2') ? 2
                      : keys.startsWith('3') ? 3
                      : keys.startsWith('4') ? 4
                                             : 0;
    if (keys.size() == 1 && times > 0) {
        QCOMPARE(view.width, width * times);
        QVERIFY(std::abs((pw / 2 + view.x) - width * times / 2) <= times);
    }
    // Below 1:1 only a frame larger than twice the picture has a step above fit.
    QCOMPARE(fitted, keys == "0" || keys == "+-" || (keys.startsWith("1-") && width < 1000));
    if (keys == "4+++") {
        QCOMPARE(view.width, width * 32);
    }
    const QImage want = Expected(1, width, height, view, pw, ph, fitted);
    const QImage got = form.Picture1->Image().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < ph; ++y) {
        for (int x = 0; x < pw; ++x) {
            if (got.pixel(x, y) != want.pixel(x, y)) {
                QFAIL(qPrintable(QString("pixel %1,%2 is %3, not %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(got.pixel(x, y), 8, 16)
                                     .arg(want.pixel(x, y), 8, 16)));
            }
        }
    }
    // Playing on keeps the zoom: the next frame through the same view.
    form.HScroll1->SetValue(2);
    QCOMPARE(form.Picture1->Image().convertToFormat(QImage::Format_RGB32),
             Expected(2, width, height, view, pw, ph, fitted));
}

void TestZoom::zoomRedrawsFromMemoryAndMovesNothingElse()
{
    Module1::ViewerState state;
    const std::string path = dir_.Write("a.qnm", QnmWriter::Encode(200, 150, 5, Detail));
    Form1 form(state, path);
    form.HScroll1->SetValue(3);
    form.Command2->click();
    const QString title = form.windowTitle();
    const int draws = form.Picture1->DrawCount();
    // The file changes on disk: a redraw of the view must show the planes in memory.
    QnmWriter::WriteFile(path, QnmWriter::Encode(200, 150, 5, [](int, int, int) {
                             return QnmWriter::Rgb{1, 2, 3};
                         }));
    QTest::keyClicks(&form, "2");
    QCOMPARE(form.Picture1->DrawCount(), draws + 1);
    const QImage image = form.Picture1->Image();
    QCOMPARE(image.pixel(image.width() / 2, image.height() / 2), DetailRgb(3, 100, 75));
    QTest::keyClick(&form, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&form, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClicks(&form, "-"); // fitted at 150 %: the step below 2:1 is the fitted picture
    QVERIFY(form.View().PictureZoom().Fitted());
    QCOMPARE(form.Picture1->DrawCount(), draws + 4);
    QCOMPARE(form.windowTitle(), title);
    QCOMPARE(form.HScroll1->Value(), 3);
    QVERIFY(form.Timer1->Enabled());
    QCOMPARE(state.LoadState, 0);
    // A step that changes nothing draws nothing: already fitted, and nothing to pan.
    QTest::keyClicks(&form, "0-");
    QTest::keyClick(&form, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(form.Picture1->DrawCount(), draws + 4);
    form.Command3->click();
}

void TestZoom::loadComesBackToFitAndStartsInTheFilesFolder()
{
    Module1::ViewerState state;
    Form1 form(state, dir_.Write("first.qnm", QnmWriter::Encode(64, 48, 2, Detail)));
    QTest::keyClicks(&form, "4");
    QVERIFY(!form.View().PictureZoom().Fitted());
    const std::string second = dir_.Write("second.qnm", QnmWriter::Encode(64, 48, 2, Detail));
    {
        ModalAnswerer answerer;
        answerer.AnswerFileDialogWith(QString::fromStdString(second));
        form.Command1->click();
        QCOMPARE(answerer.fileDialogFolders,
                 QStringList{QFileInfo(QString::fromStdString(second)).absolutePath()});
    }
    QVERIFY(form.View().PictureZoom().Fitted());
    const int pw = form.Picture1->ScaleWidth(), ph = form.Picture1->ScaleHeight();
    QCOMPARE(form.Picture1->Image().convertToFormat(QImage::Format_RGB32),
             Expected(0, 64, 48, Scaler::FitView(64, 48, pw, ph), pw, ph, true));
    QCOMPARE(form.windowTitle(), QString("0"));
    // A file that is not an animation leaves the zoom with the picture it goes with.
    QTest::keyClicks(&form, "2");
    ModalAnswerer answerer;
    answerer.AnswerFileDialogWith(QString::fromStdString(dir_.Write("no.qnm", {'x', 'y'})));
    form.Command1->click();
    QCOMPARE(answerer.messages, QStringList{"not a Quenmoor animation"});
    QVERIFY(!form.View().PictureZoom().Fitted());
}

void TestZoom::readoutAndInfoBox()
{
    Module1::ViewerState state;
    Form1 form(state, dir_.Write("read.qnm", QnmWriter::Encode(50, 40, 2, Detail)));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.HScroll1->SetValue(1);
    QTest::keyClicks(&form, "4"); // 200 x 160 in 317 x 226: centred at 58, 33
    const QImage plain = form.Picture1->Image();
    QTest::keyClicks(&form, "i");
    const Scaler::View view = Shown(form, 50, 40);
    QCOMPARE(view, (Scaler::View{200, 160, -58, -33}));
    QStringList lines = form.View().InfoLines();
    QCOMPARE(lines.mid(0, 4),
             (QStringList{"read.qnm", "frame 1 / 2", QString::fromUtf8("50 × 40"), "400 %"}));
    // The pixel under the pointer, from the planes.
    for (const QPoint at :
         {QPoint(58, 33), QPoint(58 + 4 * 17 + 3, 33 + 4 * 9), QPoint(257, 192)}) {
        QTest::mouseMove(form.Picture1, at);
        const int x = (at.x() - 58) / 4, y = (at.y() - 33) / 4;
        const auto c = Detail(1, x, y);
        QTRY_COMPARE(
            form.View().InfoLines().last(),
            QString("x %1, y %2: R %3 G %4 B %5").arg(x).arg(y).arg(c.r).arg(c.g).arg(c.b));
    }
    QTest::mouseMove(form.Picture1, QPoint(10, 10));
    QTRY_COMPARE(form.View().InfoLines().last(), QString("pointer outside the frame"));
    // Fitted: the percentage says so.
    QTest::keyClicks(&form, "0");
    QVERIFY(form.View().InfoLines().at(3).startsWith("fit "));
    QTest::keyClicks(&form, "4");

    // On screen only: the image and the saved frame are as without it, the screen shows it.
    QCOMPARE(form.Picture1->Image(), plain);
    const QImage saved = FrameExport::FrameImage(*Module1::FrameOf(state), 0);
    QCOMPARE(saved.pixel(0, 0), DetailRgb(1, 0, 0));
    const QImage onScreen = form.Picture1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(onScreen != plain.convertToFormat(QImage::Format_RGB32));
    QTest::keyClicks(&form, "i");
    QTRY_COMPARE(form.Picture1->grab().toImage().convertToFormat(QImage::Format_RGB32),
                 plain.convertToFormat(QImage::Format_RGB32));
}

void TestZoom::infoBoxStaysInsideANarrowPicture()
{
    // A name far wider than the picture: its line is cut in the middle, so the box ends inside
    // the picture, where a box as wide as the text would run past its edge.
    const std::string name = std::string(150, 'n') + ".qnm";
    Module1::ViewerState state;
    const auto white = [](int, int, int) { return QnmWriter::Rgb{255, 255, 255}; };
    Form1 form(state, dir_.Write(name, QnmWriter::Encode(400, 300, 1, white)));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::keyClicks(&form, "1"); // 1:1: the frame covers the whole picture
    QTest::keyClicks(&form, "i");
    const QImage onScreen = form.Picture1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int right = onScreen.width() - 1;
    // Row 8 is in the box's padding, above the text: dark up to close to the edge, white after.
    QVERIFY(qRed(onScreen.pixel(right - 20, 8)) < 128);
    QCOMPARE(onScreen.pixel(right - 2, 8), qRgb(255, 255, 255));
    QVERIFY(form.View().InfoLines().at(0).size() > 150); // only the drawing is cut
}

void TestZoom::pictureHasTheFocusAtStart()
{
    Module1::ViewerState state;
    Form1 form(state, dir_.Write("focus.qnm", QnmWriter::Encode(8, 8, 3, Detail)));
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), form.Picture1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(form.Timer1->Enabled()); // played, rather than pressing Load
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form.Command1);
    form.Command3->click();
}

void TestZoom::aRefusedLoadWhilePlayingZoomedKeepsTheZoom()
{
    Module1::ViewerState state;
    Form1 form(state, dir_.Write("z.qnm", QnmWriter::Encode(64, 48, 3, Detail)));
    QTest::keyClicks(&form, "2");
    form.Text1->setText("100");
    form.Command2->click();
    ModalAnswerer answerer;
    bool fittedDuringMessage = true;
    answerer.OnMessageBox([&] {
        QTest::qWait(60); // ticks go on while the message is open
        fittedDuringMessage = form.View().PictureZoom().Fitted();
    });
    answerer.AnswerFileDialogWith(QString::fromStdString(dir_.Write("no.qnm", {'x', 'y'})));
    form.Command1->click();
    form.Command3->click();
    QCOMPARE(answerer.messages, QStringList{"not a Quenmoor animation"});
    QVERIFY(!fittedDuringMessage);
    QVERIFY(!form.View().PictureZoom().Fitted());
    const int k = form.HScroll1->Value();
    const int pw = form.Picture1->ScaleWidth(), ph = form.Picture1->ScaleHeight();
    QCOMPARE(form.Picture1->Image().convertToFormat(QImage::Format_RGB32),
             Expected(k, 64, 48, Shown(form, 64, 48), pw, ph, false));
}

void TestZoom::zoomKeysDrawForTheWindowAsItIsNow()
{
    Module1::ViewerState state;
    Form1 form(state, dir_.Write("r.qnm", QnmWriter::Encode(64, 48, 2, Detail)));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const int draws = form.Picture1->DrawCount();
    form.resize(600, 400); // a resize by hand draws nothing
    QTRY_COMPARE(form.Picture1->ScaleWidth(), 596);
    QCOMPARE(form.Picture1->DrawCount(), draws);
    for (const char* key : {"0", "1", "0"}) {
        QTest::keyClicks(&form, key); // "0" while fitted all along: still drawn for this size
        const int pw = form.Picture1->ScaleWidth(), ph = form.Picture1->ScaleHeight();
        const bool fitted = form.View().PictureZoom().Fitted();
        QCOMPARE(form.Picture1->Image().convertToFormat(QImage::Format_RGB32),
                 Expected(0, 64, 48, Shown(form, 64, 48), pw, ph, fitted));
    }
    QCOMPARE(form.Picture1->DrawCount(), draws + 3);
    QTest::keyClicks(&form, "0"); // now nothing changes
    QCOMPARE(form.Picture1->DrawCount(), draws + 3);
}

void TestZoom::readoutAfterAResizeReadsThePictureOnScreen()
{
    Module1::ViewerState state;
    Form1 form(state, dir_.Write("p.qnm", QnmWriter::Encode(64, 48, 2, Detail)));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const int pw = form.Picture1->ScaleWidth(), ph = form.Picture1->ScaleHeight();
    const Scaler::View drawn = Scaler::FitView(64, 48, pw, ph);
    QTest::keyClicks(&form, "i");
    form.resize(700, 500); // the picture keeps its drawing
    QTRY_COMPARE(form.Picture1->ScaleWidth(), 696);
    const QPoint at(pw - 20, ph / 2);
    std::int32_t column = 0, row = 0;
    QVERIFY(Scaler::SourcePixelAt(drawn, 64, 48, at.x(), at.y(), column, row));
    QTest::mouseMove(form.Picture1, at);
    const QnmWriter::Rgb c = Detail(0, column, row);
    QTRY_COMPARE(
        form.View().InfoLines().last(),
        QString("x %1, y %2: R %3 G %4 B %5").arg(column).arg(row).arg(c.r).arg(c.g).arg(c.b));
}

QTEST_MAIN(TestZoom)
#include "tst_zoom.moc"
