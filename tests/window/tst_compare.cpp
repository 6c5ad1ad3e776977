// SPDX-License-Identifier: MIT
// Comparing two animations in the real window (offscreen): flip, wipe and difference pixel-exact
// against the planes at 1:1 and at 2:1, the readout of both frames, a B that fails to load, A's
// own behaviour with B loaded, and B's planes counted when a new A is loaded.
#include "core/MemoryBudget.h"
#include "core/Scopes.h"
#include "tests/support/Fixtures.h"
#include "tests/support/WindowSession.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTest>
#include <filesystem>

using Fixtures::Rgb;

namespace {

// The picture area at the design size, in pixels: frames of this size are drawn 1:1 when fitted.
constexpr int kW = 317, kH = 226;

Rgb PixelA(int k, int x, int y)
{
    return {static_cast<std::uint8_t>(x / 2 + k), static_cast<std::uint8_t>(y),
            static_cast<std::uint8_t>(3 * k)};
}

// B: A with red raised by 5 on the right half and green lowered by 2 on the bottom rows.
Rgb PixelB(int k, int x, int y)
{
    const Rgb a = PixelA(k, x, y);
    return {static_cast<std::uint8_t>(a.r + (x >= kW / 2 ? 5 : 0)),
            static_cast<std::uint8_t>(y >= kH - 10 ? a.g - 2 : a.g), a.b};
}

// A frame pixel's colour, as (frame column, frame row) -> colour.
using FramePixels = std::function<QRgb(int, int)>;

FramePixels FrameA(int k)
{
    return [k](int x, int y) {
        const Rgb c = PixelA(k, x, y);
        return qRgb(c.r, c.g, c.b);
    };
}

FramePixels FrameB(int k)
{
    return [k](int x, int y) {
        const Rgb c = PixelB(k, x, y);
        return qRgb(c.r, c.g, c.b);
    };
}

FramePixels Difference(int gain)
{
    return [gain](int x, int y) {
        return qRgb(x >= kW / 2 ? 5 * gain : 0, y >= kH - 10 ? 2 * gain : 0, 0);
    };
}

// Whether the picture shows `frame` (frameWidth x kH pixels) through the window's view: 1:1 or a
// whole-number zoom, each frame pixel a square block; outside the frame black.
bool PictureShows(Form1& form, const FramePixels& frame, int frameWidth = kW)
{
    const QImage& image = form.Picture1->Image();
    Zoom zoom = form.View().PictureZoom();
    const Scaler::View view = zoom.ShownView(frameWidth, kH, image.width(), image.height());
    const int times = view.width / frameWidth;
    if (times < 1 || view.width % frameWidth != 0 || view.height != kH * times) {
        qWarning() << "not a whole-number view:" << view.width << view.height;
        return false;
    }
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int u = x + view.x, v = y + view.y;
            const bool inside = u >= 0 && v >= 0 && u < view.width && v < view.height;
            const QRgb expected = inside ? frame(u / times, v / times) : qRgb(0, 0, 0);
            if ((image.pixel(x, y) | 0xFF000000u) != expected) {
                qWarning() << "pixel" << x << y << Qt::hex << image.pixel(x, y) << expected;
                return false;
            }
        }
    }
    return true;
}

// One channel of a frame, as grey.
FramePixels Grey(const FramePixels& frame, int channel)
{
    return [frame, channel](int x, int y) {
        const QRgb c = frame(x, y);
        const int v = channel == 0 ? qRed(c) : channel == 1 ? qGreen(c) : qBlue(c);
        return qRgb(v, v, v);
    };
}

// The planes of a kW x kH frame, as the scopes read them.
struct FramePlanes
{
    explicit FramePlanes(const FramePixels& frame)
    {
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const QRgb c = frame(x, y);
                red.push_back(static_cast<std::uint8_t>(qRed(c)));
                green.push_back(static_cast<std::uint8_t>(qGreen(c)));
                blue.push_back(static_cast<std::uint8_t>(qBlue(c)));
            }
        }
    }
    Scaler::Frame Frame() const { return {red.data(), green.data(), blue.data(), kW, kH, kW}; }
    std::vector<std::uint8_t> red, green, blue;
};

QString Info(Form1& form)
{
    return form.View().InfoLines().join('\n');
}

} // namespace

class TestCompare : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Written first, so that they are a few seconds old when the test that needs that runs.
        dir_.Write("kept-a.qnm", QnmWriter::Encode(kW, kH, 3, PixelA));
        dir_.Write("kept-b.qnm", QnmWriter::Encode(kW, kH, 2, PixelB));
    }
    void init()
    {
        pathA_ = dir_.Write("a.qnm", QnmWriter::Encode(kW, kH, 3, PixelA));
        pathB_ = dir_.Write("b.qnm", QnmWriter::Encode(kW, kH, 2, PixelB));
        session_ = std::make_unique<Session>(pathA_);
        session_->form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&session_->form));
    }
    void cleanup()
    {
        session_.reset();
        MemoryBudget::SetForTesting(std::nullopt);
    }

    void flipWipeAndDifferenceArePixelExact_data();
    void flipWipeAndDifferenceArePixelExact();
    void readoutAndInfoNameBothFrames();
    void framesOfDifferentSizes();
    void theMeasureFollowsAFileRewritten();
    void aTickKeepsTheComparisonOnlyWhenNothingChanged_data();
    void aTickKeepsTheComparisonOnlyWhenNothingChanged();
    void aFailedBLeavesA();
    void cancellingTheDialogForBSaysNothing();
    void saveAndCopyGiveWhatIsShown();
    void aWipeOfTwoSizesReadsEachFrameWhereItIsShown();
    void framesLinedUpByAnOffset();
    void aBCutShortIsNamedAndItsMissingFramesUnmeasured();
    void theCornerSaysWhatIsShownWhileTheBoxIsOff();
    void aKeepsItsBehaviourWithBLoaded();
    void aNewACountsBsPlanes();
    void oneChannelIsGreyForAAndBAndTheDifference();
    void theScopesDescribeThePartOfTheFrameOnScreen();
    void sideBySideHalvesThePictureAndZoomsBothTogether();

private:
    void OpenB(Form1& form, ModalAnswerer& answerer, const std::string& path)
    {
        answerer.AnswerFileDialogWith(QString::fromStdString(path));
        QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    }

    using Session = WindowSession;

    Fixtures::ScratchDir dir_;
    std::string pathA_, pathB_;
    std::unique_ptr<Session> session_;
};

void TestCompare::flipWipeAndDifferenceArePixelExact_data()
{
    QTest::addColumn<Qt::Key>("zoomKey");
    QTest::addColumn<int>("times");
    QTest::newRow("1:1") << Qt::Key_1 << 1;
    QTest::newRow("2:1, panned") << Qt::Key_2 << 2;
}

void TestCompare::flipWipeAndDifferenceArePixelExact()
{
    QFETCH(Qt::Key, zoomKey);
    QFETCH(int, times);
    auto& [answerer, state, form] = *session_;
    form.HScroll1->SetValue(1);
    OpenB(form, answerer, pathB_);
    QVERIFY(answerer.messages.isEmpty());
    QTest::keyClick(&form, zoomKey);
    if (times > 1) {
        QTest::keyClick(&form, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(&form, Qt::Key_Down, Qt::ShiftModifier);
    }
    QVERIFY(PictureShows(form, FrameA(1)));

    QTest::keyClick(&form, Qt::Key_X);
    QVERIFY(PictureShows(form, FrameB(1)));
    QVERIFY(Info(form).contains("showing B"));
    QTest::keyClick(&form, Qt::Key_X);
    QVERIFY(PictureShows(form, FrameA(1)));

    // The wipe: B begins at the frame column nearest the pointer, and follows it.
    QTest::keyClick(&form, Qt::Key_W);
    for (const int pointer : {100, 201}) {
        QTest::mouseMove(form.Picture1, QPoint(pointer, 50));
        Zoom zoom = form.View().PictureZoom();
        const Scaler::View view = zoom.ShownView(kW, kH, kW, kH);
        const int split = static_cast<int>(std::lround((pointer + view.x) / double(times)));
        QVERIFY2(PictureShows(form,
                              [split](int x, int y) {
                                  return x < split ? FrameA(1)(x, y) : FrameB(1)(x, y);
                              }),
                 qPrintable(QString("pointer at %1").arg(pointer)));
    }

    // The difference at gain 1 is |A - B|; ] doubles it, [ halves it again.
    QTest::keyClick(&form, Qt::Key_D);
    QVERIFY(PictureShows(form, Difference(1)));
    QVERIFY(Info(form).contains("gain 1"));
    QTest::keyClick(&form, Qt::Key_BracketRight);
    QVERIFY(PictureShows(form, Difference(2)));
    QVERIFY(Info(form).contains("gain 2"));
    QTest::keyClick(&form, Qt::Key_BracketLeft);
    QVERIFY(PictureShows(form, Difference(1)));

    // Past B's end: black, and the info box says so.
    QTest::keyClick(&form, Qt::Key_X);
    form.HScroll1->SetValue(2);
    QVERIFY(PictureShows(form, [](int, int) { return qRgb(0, 0, 0); }));
    QVERIFY(Info(form).contains("no frame 2 in B"));

    QTest::keyClick(&form, Qt::Key_A);
    QVERIFY(PictureShows(form, FrameA(2)));
    QTest::keyClick(&form, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!Info(form).contains("B:"));
    QVERIFY(PictureShows(form, FrameA(2)));
}

void TestCompare::readoutAndInfoNameBothFrames()
{
    auto& [answerer, state, form] = *session_;
    OpenB(form, answerer, pathB_);
    const QStringList lines = form.View().InfoLines();
    QVERIFY(lines.contains("A: a.qnm"));
    QVERIFY(lines.contains("B: b.qnm"));
    // Frame 0: the right half differs in red, the bottom 10 rows in green.
    const int differing = (kW - kW / 2) * kH + kW / 2 * 10;
    QVERIFY2(Info(form).contains(QString("%1 pixels differ").arg(differing)),
             qPrintable(Info(form)));
    QVERIFY(Info(form).contains("PSNR R "));

    // The readout gives both frames' values at the pointer, in every mode.
    QTest::keyClick(&form, Qt::Key_D);
    QTest::mouseMove(form.Picture1, QPoint(250, 220));
    QVERIFY2(form.View().InfoLines().contains("x 250, y 220: A R 125 G 220 B 0"),
             qPrintable(Info(form)));
    QVERIFY(form.View().InfoLines().contains("B R 130 G 218 B 0"));

    // Identical frames say so.
    const std::string copy = dir_.Write("copy.qnm", QnmWriter::Encode(kW, kH, 3, PixelA));
    OpenB(form, answerer, copy);
    QVERIFY2(form.View().InfoLines().contains("identical"), qPrintable(Info(form)));
    QVERIFY(form.View().InfoLines().contains("B: copy.qnm"));
}

void TestCompare::framesOfDifferentSizes()
{
    auto& [answerer, state, form] = *session_;
    const std::string small = dir_.Write("small.qnm", QnmWriter::Encode(20, 10, 3, PixelB));
    OpenB(form, answerer, small);
    QVERIFY(Info(form).contains("sizes differ: A 317 x 226, B 20 x 10"));
    // The flip fits B into the picture as A is fitted.
    QTest::keyClick(&form, Qt::Key_X);
    const QImage b = form.Picture1->Image().copy();
    QTest::keyClick(&form, Qt::Key_X);
    const QImage a = form.Picture1->Image().copy();
    QVERIFY(a != b);
    // The wipe joins the two pictures at the pointer's column.
    QTest::keyClick(&form, Qt::Key_W);
    QTest::mouseMove(form.Picture1, QPoint(120, 50));
    const QImage wipe = form.Picture1->Image();
    for (int y = 0; y < kH; y += 7) {
        QCOMPARE(wipe.pixel(119, y), a.pixel(119, y));
        QCOMPARE(wipe.pixel(120, y), b.pixel(120, y));
    }
    // No difference of frames of two sizes: black, and why.
    QTest::keyClick(&form, Qt::Key_D);
    QVERIFY(PictureShows(form, [](int, int) { return qRgb(0, 0, 0); }));
    QVERIFY(Info(form).contains("no difference: it needs frames of one size"));
}

void TestCompare::theMeasureFollowsAFileRewritten()
{
    auto& [answerer, state, form] = *session_;
    // One frame each: every tick shows frame 0 again, and the measure of the same frames is kept
    // only while both files are as they were read.
    const std::string one = dir_.Write("one.qnm", QnmWriter::Encode(kW, kH, 1, PixelA));
    answerer.AnswerFileDialogWith(QString::fromStdString(one));
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    const std::string copy = dir_.Write("copy.qnm", QnmWriter::Encode(kW, kH, 1, PixelA));
    OpenB(form, answerer, copy);
    QVERIFY2(form.View().InfoLines().contains("identical"), qPrintable(Info(form)));
    form.Text1->setText("50");
    QTest::keyClick(&form, Qt::Key_Space);
    dir_.Write("copy.qnm", QnmWriter::Encode(kW, kH, 1, PixelB));
    QTRY_VERIFY2(Info(form).contains("pixels differ"), qPrintable(Info(form)));
    QTest::keyClick(&form, Qt::Key_Space);
}

void TestCompare::aTickKeepsTheComparisonOnlyWhenNothingChanged_data()
{
    QTest::addColumn<bool>("rewriteB"); // between the tick's two draws
    QTest::addColumn<int>("draws");     // into the picture during the tick
    QTest::newRow("nothing") << false << 1;
    QTest::newRow("B rewritten") << true << 2;
}

// The tick draws the difference twice; the second draw keeps the picture only when it would draw
// the same pixels: whatever happened, the picture is what a draw from the planes now gives.
void TestCompare::aTickKeepsTheComparisonOnlyWhenNothingChanged()
{
    QFETCH(bool, rewriteB);
    QFETCH(int, draws);
    auto& [answerer, state, form] = *session_;
    const std::string a = dir_.Path("kept-a.qnm"), b = dir_.Path("kept-b.qnm");
    // Until their change times are a few seconds old the files are read again on every draw.
    QTRY_VERIFY_WITH_TIMEOUT(Module1::AnimationFile::Open(a).CurrentVersion().settled &&
                                 Module1::AnimationFile::Open(b).CurrentVersion().settled,
                             10000);
    answerer.AnswerFileDialogWith(QString::fromStdString(a));
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    OpenB(form, answerer, b);
    QTest::keyClick(&form, Qt::Key_D);
    const QMetaObject::Connection hook = connect(form.HScroll1, &ScrollBar::Change, [&] {
        if (rewriteB) {
            dir_.Write("kept-b.qnm", QnmWriter::Encode(kW, kH, 2, PixelA));
        }
    });
    const int before = form.Picture1->DrawCount();
    QVERIFY(QMetaObject::invokeMethod(&form, "Timer1_Timer"));
    disconnect(hook);
    QCOMPARE(form.HScroll1->Value(), 1);
    QCOMPARE(form.Picture1->DrawCount() - before, draws);
    const QImage shown = form.Picture1->Image().copy();
    form.View().Redraw();
    QCOMPARE(shown, form.Picture1->Image());
    if (rewriteB) {
        QCOMPARE(shown.pixel(kW / 2, kH / 2) | 0xFF000000u, qRgb(0, 0, 0)); // A - A
    }
}

void TestCompare::aFailedBLeavesA()
{
    auto& [answerer, state, form] = *session_;
    form.HScroll1->SetValue(1);
    const std::string text = dir_.Write("text.qnm", {'n', 'o', 't', '\n'});
    OpenB(form, answerer, text);
    QCOMPARE(answerer.messages, QStringList{"not a Quenmoor animation"});
    OpenB(form, answerer, dir_.Write("empty.qnm", {}));
    QCOMPARE(answerer.messages.size(), 2);
    QCOMPARE(state.FilePath, pathA_);
    QCOMPARE(form.windowTitle(), QString("1"));
    QVERIFY(!Info(form).contains("B:"));
    QTest::keyClick(&form, Qt::Key_X); // no B: nothing to flip to
    QVERIFY(PictureShows(form, FrameA(1)));
}

void TestCompare::aKeepsItsBehaviourWithBLoaded()
{
    auto& [answerer, state, form] = *session_;
    OpenB(form, answerer, pathB_);
    QTest::keyClick(&form, Qt::Key_X);
    // The scroll bar, the title and playback stay A's: three frames, though B has two.
    QCOMPARE(form.HScroll1->Max(), std::int16_t{2});
    QCOMPARE(form.windowTitle(), QString("0"));
    form.HScroll1->SetValue(2);
    QCOMPARE(form.windowTitle(), QString("2"));
    form.Text1->setText("50");
    QTest::keyClick(&form, Qt::Key_Space);
    QTRY_COMPARE(form.windowTitle(), QString("0")); // wrapped round A's three frames
    QTRY_COMPARE(form.windowTitle(), QString("1"));
    QTest::keyClick(&form, Qt::Key_Space);
    QVERIFY(!form.Timer1->Enabled());
    QCOMPARE(form.Command1->text(), QString("Load..."));
    QCOMPARE(state.FilePath, pathA_);
    // Load replaces A; B stays, compared with the new A.
    const std::string other = dir_.Write("other.qnm", QnmWriter::Encode(kW, kH, 4, PixelB));
    answerer.AnswerFileDialogWith(QString::fromStdString(other));
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    QCOMPARE(state.FilePath, other);
    QCOMPARE(form.HScroll1->Max(), std::int16_t{3});
    QVERIFY(form.View().InfoLines().contains("A: other.qnm"));
    QVERIFY(form.View().InfoLines().contains("identical")); // frame 0 of both is PixelB's
}

void TestCompare::aNewACountsBsPlanes()
{
    auto& [answerer, state, form] = *session_;
    OpenB(form, answerer, pathB_);
    QVERIFY(answerer.messages.isEmpty());
    // Room for two animations' planes and the picture: a new A fits beside the old one, but not
    // beside the old one, B and B's wipe planes.
    const MemoryBudget::Bytes planes = 3 * std::uint64_t{kW} * kH;
    const MemoryBudget::Bytes budget =
        3 * planes +
        MemoryBudget::PictureBytes(form.Picture1->ScaleWidth(), form.Picture1->ScaleHeight());
    MemoryBudget::SetForTesting(MemoryBudget::Limits{2 * budget});
    const std::string other = dir_.Write("other.qnm", QnmWriter::Encode(kW, kH, 4, PixelB));
    answerer.AnswerFileDialogWith(QString::fromStdString(other));
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    QCOMPARE(answerer.messages.size(), 1);
    QVERIFY(answerer.messages[0].contains("too large for this computer's memory"));

    QTest::keyClick(&form, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    answerer.AnswerFileDialogWith(QString::fromStdString(other));
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    QCOMPARE(answerer.messages.size(), 1);
    QCOMPARE(state.FilePath, other);
}

void TestCompare::cancellingTheDialogForBSaysNothing()
{
    auto& [answerer, state, form] = *session_;
    OpenB(form, answerer, "");
    QCOMPARE(answerer.fileDialogsAnswered, 1);
    QVERIFY(answerer.messages.isEmpty());
    QVERIFY(!Info(form).contains("B:"));
}

void TestCompare::saveAndCopyGiveWhatIsShown()
{
    auto& [answerer, state, form] = *session_;
    form.HScroll1->SetValue(1);
    OpenB(form, answerer, pathB_);
    const QString folder = QFileInfo(QString::fromStdString(pathA_)).absolutePath();
    const auto saved = [this, &folder](const QString& name) {
        session_->answerer.AnswerFileDialogWith(folder + "/" + name);
        QTest::keyClick(&session_->form, Qt::Key_S, Qt::ControlModifier);
        return QImage(folder + "/" + name, "PNG");
    };
    const auto frameIs = [](const QImage& image, const FramePixels& frame) {
        if (image.size() != QSize(kW, kH)) {
            return false;
        }
        for (int y = 0; y < kH; y += 3) {
            for (int x = 0; x < kW; x += 3) {
                if ((image.pixel(x, y) | 0xFF000000u) != frame(x, y)) {
                    return false;
                }
            }
        }
        return true;
    };
    QTest::keyClick(&form, Qt::Key_X);
    QVERIFY(frameIs(saved("shown-b.png"), FrameB(1)));
    QCOMPARE(answerer.fileDialogProposals.last(), folder + "/a-B-1.png");
    QTest::keyClick(&form, Qt::Key_D);
    QTest::keyClick(&form, Qt::Key_BracketRight);
    QVERIFY(frameIs(saved("shown-diff.png"), Difference(2)));
    QCOMPARE(answerer.fileDialogProposals.last(), folder + "/a-diff-1.png");
    QTest::keyClick(&form, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(frameIs(QGuiApplication::clipboard()->image(), Difference(2)));
    QTest::keyClick(&form, Qt::Key_A);
    QVERIFY(frameIs(saved("shown-a.png"), FrameA(1)));
    QCOMPARE(answerer.fileDialogProposals.last(), folder + "/a-1.png");
    QVERIFY(answerer.messages.isEmpty());
}

void TestCompare::aWipeOfTwoSizesReadsEachFrameWhereItIsShown()
{
    auto& [answerer, state, form] = *session_;
    const std::string small = dir_.Write("small.qnm", QnmWriter::Encode(20, 10, 3, PixelB));
    OpenB(form, answerer, small);
    QTest::keyClick(&form, Qt::Key_W);
    const QPoint at(120, 60);
    QTest::mouseMove(form.Picture1, at);
    std::int32_t column = 0, row = 0;
    const Scaler::View viewB =
        Scaler::FitView(20, 10, form.Picture1->ScaleWidth(), form.Picture1->ScaleHeight());
    QVERIFY(Scaler::SourcePixelAt(viewB, 20, 10, at.x(), at.y(), column, row));
    const Rgb a = PixelA(0, at.x(), at.y()), b = PixelB(0, column, row);
    QTRY_VERIFY2(form.View().InfoLines().contains(QString("x %1, y %2: A R %3 G %4 B %5")
                                                      .arg(at.x())
                                                      .arg(at.y())
                                                      .arg(a.r)
                                                      .arg(a.g)
                                                      .arg(a.b)),
                 qPrintable(Info(form)));
    QVERIFY2(form.View().InfoLines().contains(QString("B at x %1, y %2: R %3 G %4 B %5")
                                                  .arg(column)
                                                  .arg(row)
                                                  .arg(b.r)
                                                  .arg(b.g)
                                                  .arg(b.b)),
             qPrintable(Info(form)));
}

void TestCompare::framesLinedUpByAnOffset()
{
    auto& [answerer, state, form] = *session_;
    // B's frame k is A's frame k + 1: with B one frame lower (Alt+Left) the two line up.
    const std::string late = dir_.Write(
        "late.qnm",
        QnmWriter::Encode(kW, kH, 3, [](int k, int x, int y) { return PixelA(k + 1, x, y); }));
    form.HScroll1->SetValue(1);
    OpenB(form, answerer, late);
    QVERIFY(Info(form).contains("pixels differ"));
    QTest::keyClick(&form, Qt::Key_Left, Qt::AltModifier);
    QVERIFY2(Info(form).contains("identical"), qPrintable(Info(form)));
    QVERIFY(Info(form).contains(QString::fromUtf8("A 1 \u2194 B 0")));
    QCOMPARE(form.windowTitle(), QString("1")); // the title stays A's
    QTest::keyClick(&form, Qt::Key_X);
    QVERIFY(PictureShows(form, FrameA(1))); // B's frame 0 is A's frame 1
    // Past B's start: black, and said.
    form.HScroll1->SetValue(0);
    QVERIFY(PictureShows(form, [](int, int) { return qRgb(0, 0, 0); }));
    QVERIFY(Info(form).contains("no frame -1 in B"));
    QTest::keyClick(&form, Qt::Key_0, Qt::AltModifier);
    QVERIFY(!Info(form).contains(QString::fromUtf8("\u2194")));
    QVERIFY(PictureShows(form, [](int x, int y) { return FrameA(1)(x, y); }));
}

void TestCompare::aBCutShortIsNamedAndItsMissingFramesUnmeasured()
{
    auto& [answerer, state, form] = *session_;
    const std::string cut = dir_.Write("cut.qnm", QnmWriter::Encode(kW, kH, 3, PixelA));
    std::filesystem::resize_file(cut, 20 + 3 * 3 * std::uintmax_t{kW * kH} - 1); // last blue short
    OpenB(form, answerer, cut);
    QVERIFY2(Info(form).contains("B is cut short: frames 2 to 2 are missing"),
             qPrintable(Info(form)));
    QVERIFY(Info(form).contains("identical"));
    form.HScroll1->SetValue(2);
    QVERIFY(Info(form).contains("frame 2 of B is missing: no measure"));
    QVERIFY(!Info(form).contains("PSNR"));
    QVERIFY(!Info(form).contains("identical"));
}

void TestCompare::theCornerSaysWhatIsShownWhileTheBoxIsOff()
{
    auto& [answerer, state, form] = *session_;
    OpenB(form, answerer, pathB_);
    QTest::keyClick(&form, Qt::Key_I); // the box off
    PictureBox* const picture = form.Picture1;
    const auto corner = [picture] {
        const QImage shown = picture->grab().toImage();
        return shown != picture->Image()
                            .copy(0, 0, shown.width(), shown.height())
                            .convertToFormat(shown.format());
    };
    for (const Qt::Key key : {Qt::Key_X, Qt::Key_W, Qt::Key_D, Qt::Key_A}) {
        QTest::keyClick(&form, key);
        QVERIFY2(corner(), qPrintable(QKeySequence(key).toString()));
    }
    // Without B the picture is the frame alone again.
    QTest::keyClick(&form, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!corner());
}

void TestCompare::oneChannelIsGreyForAAndBAndTheDifference()
{
    auto& [answerer, state, form] = *session_;
    form.HScroll1->SetValue(1);
    QVERIFY(PictureShows(form, FrameA(1)));
    QVERIFY(!Info(form).contains("channel"));
    QTest::keyClick(&form, Qt::Key_C);
    QVERIFY(PictureShows(form, Grey(FrameA(1), 0)));
    QVERIFY(Info(form).contains("channel: red, as grey"));
    QTest::keyClick(&form, Qt::Key_C);
    QVERIFY(PictureShows(form, Grey(FrameA(1), 1)));
    // Playing on keeps the channel; a frame drawn by the tick is grey too.
    form.HScroll1->SetValue(2);
    QVERIFY(PictureShows(form, Grey(FrameA(2), 1)));
    form.HScroll1->SetValue(1);

    // With B: the channel stays, for B and the difference alike.
    OpenB(form, answerer, pathB_);
    QVERIFY(PictureShows(form, Grey(FrameA(1), 1)));
    QTest::keyClick(&form, Qt::Key_X);
    QVERIFY(PictureShows(form, Grey(FrameB(1), 1)));
    QTest::keyClick(&form, Qt::Key_D);
    QVERIFY(PictureShows(form, Grey(Difference(1), 1)));
    QVERIFY(Info(form).contains("channel: green, as grey"));
    QTest::keyClick(&form, Qt::Key_C);
    QVERIFY(PictureShows(form, Grey(Difference(1), 2)));
    QTest::keyClick(&form, Qt::Key_C);
    QVERIFY(PictureShows(form, Difference(1)));
    QVERIFY(!Info(form).contains("channel"));

    // Closing B keeps the channel for A, and so does loading another A.
    QTest::keyClick(&form, Qt::Key_C);
    QTest::keyClick(&form, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(PictureShows(form, Grey(FrameA(1), 0)));
    answerer.AnswerFileDialogWith(QString::fromStdString(pathB_));
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    QVERIFY(PictureShows(form, Grey(FrameB(0), 0)));
    answerer.AnswerFileDialogWith(QString::fromStdString(pathA_));
    QTest::mouseClick(form.Command1, Qt::LeftButton);
    form.HScroll1->SetValue(1);
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(&form, Qt::Key_C);
    }
    QVERIFY(PictureShows(form, FrameA(1)));
}

void TestCompare::theScopesDescribeThePartOfTheFrameOnScreen()
{
    auto& [answerer, state, form] = *session_;
    PictureBox* const picture = form.Picture1;
    const auto overPicture = [picture] {
        const QImage shown = picture->grab().toImage();
        return shown != picture->Image()
                            .copy(0, 0, shown.width(), shown.height())
                            .convertToFormat(shown.format());
    };
    QVERIFY(!overPicture());
    QTest::keyClick(&form, Qt::Key_H);
    QVERIFY(overPicture());
    QVERIFY(form.Scopes().Lines().contains("histogram, linear"));

    // Zoomed and panned: the histogram is that of the part on screen.
    // Through session_: clang 14 cannot capture a structured binding.
    const auto histogramIsOf = [this, picture](const FramePixels& frame) {
        Form1& viewer = session_->form;
        Zoom zoom = viewer.View().PictureZoom();
        const int w = picture->ScaleWidth(), h = picture->ScaleHeight();
        const Scaler::Rect area = Scaler::SourceRect(zoom.ShownView(kW, kH, w, h), kW, kH, w, h);
        const FramePlanes planes(frame);
        const Scopes::Histogram expected = Scopes::MakeHistogram(planes.Frame(), area);
        const auto& shown = viewer.Scopes().HistogramShown();
        if (!shown || shown->counts != expected.counts || shown->stats != expected.stats) {
            qWarning() << "histogram differs:" << viewer.Scopes().Lines() << area.x << area.y
                       << area.width << area.height;
            return false;
        }
        const QStringList lines = viewer.Scopes().Lines();
        for (int c = 0; c < 3; ++c) {
            const QString line = QString("%1 min %2, mean %3, max %4")
                                     .arg(QString("RGB")[c])
                                     .arg(expected.stats[c].min)
                                     .arg(expected.stats[c].mean, 0, 'f', 2)
                                     .arg(expected.stats[c].max);
            if (!lines.contains(line)) {
                qWarning() << lines << "lacks" << line;
                return false;
            }
        }
        return lines.contains(QString::fromUtf8("of %1 × %2 pixels from x %3, y %4")
                                  .arg(area.width)
                                  .arg(area.height)
                                  .arg(area.x)
                                  .arg(area.y));
    };
    QVERIFY(histogramIsOf(FrameA(0)));
    QTest::keyClick(&form, Qt::Key_2);
    QTest::keyClick(&form, Qt::Key_Right, Qt::ShiftModifier);
    QVERIFY(histogramIsOf(FrameA(0)));
    // The difference image in difference mode, at the frames' own values.
    OpenB(form, answerer, pathB_);
    QTest::keyClick(&form, Qt::Key_D);
    QVERIFY(histogramIsOf(Difference(1)));
    QVERIFY(PictureShows(form, Difference(1))); // the scope is never drawn into the picture

    // Nothing else over the picture: B closed, the info box off.
    QTest::keyClick(&form, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(&form, Qt::Key_I);
    QTest::keyClick(&form, Qt::Key_H);
    QVERIFY(form.Scopes().Lines().contains("histogram, log"));
    QTest::keyClick(&form, Qt::Key_H);
    QVERIFY(form.Scopes().Lines().contains("waveform, R G B side by side"));
    QVERIFY(overPicture());
    QTest::keyClick(&form, Qt::Key_H);
    QVERIFY(form.Scopes().Lines().isEmpty());
    QVERIFY(!overPicture());
}

void TestCompare::sideBySideHalvesThePictureAndZoomsBothTogether()
{
    auto& [answerer, state, form] = *session_;
    form.HScroll1->SetValue(1);
    OpenB(form, answerer, pathB_);
    QTest::keyClick(&form, Qt::Key_S);
    QVERIFY(Info(form).contains("side by side: A left, B right"));
    // Fitted: the two frames, each half the picture's width, at half size.
    const int w = form.Picture1->ScaleWidth(), h = form.Picture1->ScaleHeight();
    Zoom zoom = form.View().PictureZoom();
    QCOMPARE(zoom.ShownView(2 * kW, kH, w, h), Scaler::FitView(2 * kW, kH, w, h));
    QCOMPARE(Scaler::FitView(2 * kW, kH, w, h).width, kW);
    // The pointer over B's half reads both frames at the same place of the frame.
    const int x = 3 * kW / 4, y = h / 2;
    std::int32_t column = 0, row = 0;
    QVERIFY(
        Scaler::SourcePixelAt(Scaler::FitView(2 * kW, kH, w, h), 2 * kW, kH, x, y, column, row));
    QVERIFY(column >= kW);
    column -= kW;
    QTest::mouseMove(form.Picture1, QPoint(x, y));
    const Rgb a = PixelA(1, column, row), b = PixelB(1, column, row);
    QVERIFY2(form.View().InfoLines().contains(QString("x %1, y %2: A R %3 G %4 B %5")
                                                  .arg(column)
                                                  .arg(row)
                                                  .arg(a.r)
                                                  .arg(a.g)
                                                  .arg(a.b)),
             qPrintable(Info(form)));
    QVERIFY(
        form.View().InfoLines().contains(QString("B R %1 G %2 B %3").arg(b.r).arg(b.g).arg(b.b)));

    // 1:1 and 2:1, panned: one picture of A then B, pixel for pixel, zoomed and panned together.
    const FramePixels joined = [](int u, int v) {
        return u < kW ? FrameA(1)(u, v) : FrameB(1)(u - kW, v);
    };
    QTest::keyClick(&form, Qt::Key_1);
    QVERIFY(PictureShows(form, joined, 2 * kW));
    QTest::keyClick(&form, Qt::Key_2);
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(&form, Qt::Key_Right, Qt::ShiftModifier);
    }
    QVERIFY(PictureShows(form, joined, 2 * kW));
    // One channel applies to both halves; X flips to B alone at B's own size.
    QTest::keyClick(&form, Qt::Key_C);
    QVERIFY(PictureShows(form, Grey(joined, 0), 2 * kW));
    QTest::keyClick(&form, Qt::Key_C);
    QTest::keyClick(&form, Qt::Key_C);
    QTest::keyClick(&form, Qt::Key_C);
    QTest::keyClick(&form, Qt::Key_X);
    QTest::keyClick(&form, Qt::Key_1);
    QVERIFY(PictureShows(form, FrameB(1)));

    // Frames of two sizes are not joined: black, and why.
    const std::string small = dir_.Write("small.qnm", QnmWriter::Encode(20, 10, 3, PixelB));
    OpenB(form, answerer, small);
    QTest::keyClick(&form, Qt::Key_S);
    QVERIFY(PictureShows(form, [](int, int) { return qRgb(0, 0, 0); }));
    QVERIFY(Info(form).contains("no side by side: it needs frames of one size"));
}

QTEST_MAIN(TestCompare)
#include "tst_compare.moc"
