// SPDX-License-Identifier: MIT
// Loading animations into the real window (offscreen): the start-up load, refusals, and what a
// failed or refused load leaves behind.
#include "render/Scaler.h"
#include "render/YuvToRgb.h"
#include "tests/support/Fixtures.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/Pixels.h"
#include "window/Form1.h"
#include "window/RawGeometryDialog.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using Fixtures::FlatColour;
using Fixtures::Opaque;
using Fixtures::Rgb;

namespace {

// The colour in the middle of the picture area.
QRgb Centre(Form1& form)
{
    // OR-ing in full alpha makes the pixel comparable with the opaque colours the tests expect,
    // whatever alpha the image holds.
    const QImage& image = form.Picture1->Image();
    return image.pixel(image.width() / 2, image.height() / 2) | 0xFF000000u;
}

// Keeps the first size bytes, used to end a file early.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

} // namespace

class TestLoading : public QObject
{
    Q_OBJECT

private slots:
    void commandLineFileShowsFrameZeroBeforeTheWindowAppears();
    void commandLineFileThatCannotBeOpenedStartsEmpty();
    void wrongMagicOnTheCommandLineLeavesTheDesignCaption();
    void wrongMagicAfterAGoodFileLeavesItPlaying();
    void failedOpenLeavesTheCurrentAnimationPlaying_data();
    void failedOpenLeavesTheCurrentAnimationPlaying();
    void damagedHeaderIsRefusedWithItsReason_data();
    void damagedHeaderIsRefusedWithItsReason();
    void emptyAnimationIsAcceptedAndDrawsNothing();
    void emptyAnimationAfterAnotherLeavesNoFrameOnScreen();
    void secondFileReplacesTheFirst();
    void loadingWhileAwayFromFrameZeroDrawsThroughTheScrollBarToo();
    void truncatedFrameShowsBlackNotThePreviousFrame();
    void largeStepFollowsTheFrameCount();
    void rawVideoAndY4mOpenThroughTheSameLoad();

private:
    Fixtures::ScratchDir dir_;
};

void TestLoading::commandLineFileShowsFrameZeroBeforeTheWindowAppears()
{
    const std::string path = dir_.WriteFlat("three.qnm", 8, 6, 3);
    Module1::ViewerState state;
    Form1 form(state, path);
    // Loading happens in the constructor: the window is still hidden, yet frame 0 has been drawn
    // once, the title shows the frame number, and Max is the last frame index, 3 - 1.
    QVERIFY(!form.isVisible());
    QCOMPARE(form.windowTitle(), QString("0"));
    QCOMPARE(state.LoadState, 0);
    QCOMPARE(Centre(form), Opaque(FlatColour(0)));
    QCOMPARE(form.HScroll1->Max(), std::int16_t{2});
    QCOMPARE(form.Picture1->DrawCount(), 1);
}

void TestLoading::commandLineFileThatCannotBeOpenedStartsEmpty()
{
    Module1::ViewerState state;
    ModalAnswerer answerer;
    std::ostringstream errors;
    const std::string path = dir_.Path("no such file.qnm");
    Form1 form(state, "");
    // Form_Load is called directly with its own error stream; a start-up file that cannot be
    // opened is reported there as program name, path and system reason, with no message box, and
    // LoadState -1 marks that nothing is loaded.
    Module1::Form_Load(state, form, path, errors);
    QCOMPARE(QString::fromStdString(errors.str()),
             QString::fromStdString("qnmview: " + path + ": No such file or directory\n"));
    QCOMPARE(state.LoadState, -1);
    QVERIFY(answerer.messages.isEmpty());
    QCOMPARE(form.windowTitle(), QString(Form1::kTitle));
}

void TestLoading::wrongMagicOnTheCommandLineLeavesTheDesignCaption()
{
    auto bytes = QnmWriter::Encode(4, 4, 2, [](int k, int, int) { return FlatColour(k); });
    // Overwriting the fourth byte spoils the QNM1 magic while the rest of the file stays valid.
    bytes[3] = '2';
    const std::string path = dir_.Write("qnm2.qnm", bytes);
    ModalAnswerer answerer;
    Module1::ViewerState state;
    Form1 form(state, path);
    // A wrong magic is refused in a message box titled with the design caption, and the caption
    // and the black picture stay.
    QCOMPARE(answerer.messages, QStringList{"not a Quenmoor animation"});
    QCOMPARE(answerer.titles, QStringList{"QNM Viewer"});
    QCOMPARE(form.windowTitle(), QString("QNM Viewer"));
    QCOMPARE(state.LoadState, -1);
    QCOMPARE(Centre(form), qRgb(0, 0, 0));
}

void TestLoading::wrongMagicAfterAGoodFileLeavesItPlaying()
{
    Module1::ViewerState state;
    Form1 form(state, dir_.WriteFlat("good.qnm", 4, 4, 3));
    form.HScroll1->SetValue(2);
    form.Text1->setText("0.1"); // no real tick while the message box is open
    form.Timer1->SetEnabled(true);
    QCOMPARE(form.windowTitle(), QString("2"));

    ModalAnswerer answerer;
    const int draws = form.Picture1->DrawCount();
    // Eight bytes that begin with another format's signature are refused on the magic, before any
    // of the good file's state is touched.
    Module1::LoadSequence(state, form, dir_.Write("bad.qnm", {'R', 'I', 'F', 'F', 0, 0, 0, 0}));
    QCOMPARE(answerer.messages, QStringList{"not a Quenmoor animation"});
    // Exactly as it was: loaded, open, the same frame on screen, nothing drawn meanwhile.
    QCOMPARE(state.LoadState, 0);
    QVERIFY(state.FileNumber != nullptr);
    QCOMPARE(state.FilePath, dir_.Path("good.qnm"));
    QCOMPARE(form.windowTitle(), QString("2"));
    QCOMPARE(form.Picture1->DrawCount(), draws);
    QCOMPARE(Centre(form), Opaque(FlatColour(2)));
    QCOMPARE(form.HScroll1->Max(), std::int16_t{2});
    QVERIFY(form.Timer1->Enabled());

    // Playing goes on, picture and title together.
    QMetaObject::invokeMethod(&form, "Timer1_Timer");
    QCOMPARE(form.HScroll1->Value(), std::int16_t{0});
    QCOMPARE(form.windowTitle(), QString("0"));
    QCOMPARE(Centre(form), Opaque(FlatColour(0)));
}

void TestLoading::failedOpenLeavesTheCurrentAnimationPlaying_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("missing") << QString::fromStdString(dir_.Path("missing.qnm"));
    // An empty path is what a cancelled open dialog gives; it must fail like a missing file.
    QTest::newRow("empty name (cancelled dialog)") << QString();
    // The scratch directory itself: opening a directory fails too.
    QTest::newRow("directory") << dir_.Path("").c_str();
    const std::string fifo = dir_.Path("fifo.qnm");
    ::mkfifo(fifo.c_str(), 0600);
    QTest::newRow("fifo") << QString::fromStdString(fifo);
}

void TestLoading::failedOpenLeavesTheCurrentAnimationPlaying()
{
    QFETCH(QString, path);
    Module1::ViewerState state;
    Form1 form(state, dir_.WriteFlat("playing.qnm", 4, 4, 3));
    form.Text1->setText("0.1");
    // The play button enables the timer; frame 1 is set so that the later tick shows playing goes
    // on from where it was.
    form.Command2->click();
    form.HScroll1->SetValue(1);
    const std::vector<std::uint8_t> planeBefore(state.RedPlane.begin(), state.RedPlane.end());

    // Open failures throw Failure instead of showing a message, and leave the state, the planes,
    // the scroll bar and the timer as they were.
    QVERIFY_THROWS_EXCEPTION(Failure, Module1::LoadSequence(state, form, path.toStdString()));
    QCOMPARE(state.LoadState, 0);
    QVERIFY(state.FileNumber != nullptr);
    QCOMPARE(state.FrameCount, 3);
    QVERIFY(std::equal(state.RedPlane.begin(), state.RedPlane.end(), planeBefore.begin(),
                       planeBefore.end()));
    QCOMPARE(form.HScroll1->Value(), std::int16_t{1});
    QCOMPARE(form.HScroll1->Max(), std::int16_t{2});
    QVERIFY(form.Timer1->Enabled());

    QMetaObject::invokeMethod(&form, "Timer1_Timer");
    QCOMPARE(form.windowTitle(), QString("2"));
    QCOMPARE(Centre(form), Opaque(FlatColour(2)));
}

void TestLoading::damagedHeaderIsRefusedWithItsReason_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // Builds just the header bytes for the given MaxX, MaxY and FrameCount, so each row can damage
    // one field.
    const auto header = [](std::int32_t x, std::int32_t y, std::int32_t n) {
        const auto h = QnmWriter::Header(x, y, n);
        return QByteArray(reinterpret_cast<const char*>(h.data()), qsizetype(h.size()));
    };
    QTest::newRow("empty") << QByteArray() << "not a Quenmoor animation";
    QTest::newRow("3 bytes") << QByteArray("QNM") << "not a Quenmoor animation";
    QTest::newRow("magic alone") << QByteArray("QNM1") << "the header is incomplete";
    QTest::newRow("cut inside FrameCount")
        << header(3, 3, 1).left(18) << "the header is incomplete";
    // The 64 appended bytes supply pixel data, so only the header field can be the reason for the
    // refusal.
    QTest::newRow("negative MaxX") << header(-2, 3, 1) + QByteArray(64, 1) << "invalid frame size";
    // The scroll bar's Max is an int16_t holding frames - 1, so 32768 frames (Max 32767) is the
    // most that fits; 32769 is refused, as is a negative count.
    QTest::newRow("too many frames")
        << header(0, 0, 32769) + QByteArray(64, 1) << "invalid frame count 32769";
    QTest::newRow("negative frames")
        << header(0, 0, -1) + QByteArray(64, 1) << "invalid frame count -1";
    // A short file is shown as far as it goes, but not with frames no memory can hold.
    QTest::newRow("frames too large for memory, short file")
        << header(INT32_MAX - 1, INT32_MAX - 1, 1) + QByteArray(64, 1)
        << "too large for this computer's memory";
}

void TestLoading::damagedHeaderIsRefusedWithItsReason()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    Module1::ViewerState state;
    // The open animation is 5 x 3 with 7 frames, so MaxX 4, MaxY 2 and a 15-byte red plane, the
    // values checked after the refusal.
    Form1 form(state, dir_.WriteFlat("before.qnm", 5, 3, 7));
    const std::string path =
        dir_.Write("damaged.qnm", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));

    ModalAnswerer answerer;
    Module1::LoadSequence(state, form, path);
    QCOMPARE(answerer.messages.size(), 1);
    // Only part of the message is compared, so the refusal may carry more detail around its
    // reason.
    QVERIFY2(answerer.messages[0].contains(message), qPrintable(answerer.messages[0]));
    QCOMPARE(state.LoadState, 0);
    // Nothing of the refused header is stored and nothing is allocated for it.
    QCOMPARE(state.MaxX, 4);
    QCOMPARE(state.MaxY, 2);
    QCOMPARE(state.FrameCount, 7);
    QCOMPARE(state.RedPlane.size(), std::size_t{15});
}

void TestLoading::emptyAnimationIsAcceptedAndDrawsNothing()
{
    Module1::ViewerState state;
    Form1 form(state, dir_.Write("none.qnm", QnmWriter::Header(99, 99, 0)));
    QCOMPARE(state.LoadState, 0);
    // Zero frames leave Max at -1 and the design caption, and neither the load nor a tick draws
    // anything.
    QCOMPARE(form.HScroll1->Max(), std::int16_t{-1});
    QCOMPARE(form.HScroll1->Value(), std::int16_t{0});
    QCOMPARE(form.windowTitle(), QString(Form1::kTitle));
    QCOMPARE(form.Picture1->DrawCount(), 0);
    QMetaObject::invokeMethod(&form, "Timer1_Timer");
    QCOMPARE(form.Picture1->DrawCount(), 0);
}

void TestLoading::secondFileReplacesTheFirst()
{
    const Rgb violet{120, 20, 200};
    Module1::ViewerState state;
    Form1 form(state, dir_.WriteFlat("first.qnm", 4, 4, 3));
    const std::string second = dir_.Write(
        "second.qnm", QnmWriter::Encode(2, 2, 10, [&](int, int, int) { return violet; }));
    Module1::LoadSequence(state, form, second);
    QCOMPARE(form.windowTitle(), QString("0"));
    // The second file's 2 x 2 pixels and ten frames replace the first's: Max 9 and MaxX 1, with
    // frame 0 in violet.
    QCOMPARE(form.HScroll1->Max(), std::int16_t{9});
    QCOMPARE(state.MaxX, 1);
    QCOMPARE(Centre(form), Opaque(violet));
}

void TestLoading::loadingWhileAwayFromFrameZeroDrawsThroughTheScrollBarToo()
{
    Module1::ViewerState state;
    Form1 form(state, dir_.WriteFlat("a.qnm", 4, 4, 3));
    const std::string b = dir_.WriteFlat("b.qnm", 4, 4, 3);

    int before = form.Picture1->DrawCount();
    Module1::LoadSequence(state, form, b); // already at 0: drawn once
    QCOMPARE(form.Picture1->DrawCount() - before, 1);

    // Moving to frame 2 first makes the load's return to 0 a change of the scroll bar.
    form.HScroll1->SetValue(2);
    before = form.Picture1->DrawCount();
    Module1::LoadSequence(state, form, b); // back to 0 through the scroll bar, then again
    QCOMPARE(form.Picture1->DrawCount() - before, 2);
    QCOMPARE(form.windowTitle(), QString("0"));
}

void TestLoading::truncatedFrameShowsBlackNotThePreviousFrame()
{
    // 4 x 4, 3 frames: P = 16. Cut inside frame 1's red plane, after its first two rows.
    const auto full = QnmWriter::Encode(4, 4, 3, [](int k, int, int) { return FlatColour(k); });
    Module1::ViewerState state;
    Form1 form(state, dir_.Write("cut.qnm", Cut(full, 20 + 16 + 8)));
    QCOMPARE(state.LoadState, 0);
    form.HScroll1->SetValue(1);
    QCOMPARE(form.windowTitle(), QString("1"));
    const QImage& image = form.Picture1->Image();
    const auto fit = Scaler::FitInside(4, 4, image.width(), image.height());
    const QPoint top(fit.x + fit.width / 2, fit.y + fit.height / 8);
    const QPoint bottom(fit.x + fit.width / 2, fit.y + fit.height * 7 / 8);
    // Rows 0 and 1 of frame 1's red plane are present and its green and blue are not, so the top
    // eighth of the fitted frame shows that red alone; the bottom eighth is black, the missing
    // bytes showing as zero rather than as frame 0's.
    QCOMPARE(image.pixel(top) | 0xFF000000u, qRgb(FlatColour(1).r, 0, 0));
    QCOMPARE(image.pixel(bottom) | 0xFF000000u, qRgb(0, 0, 0));
}

void TestLoading::largeStepFollowsTheFrameCount()
{
    Module1::ViewerState state;
    Form1 form(state, "");
    // Loads of 5, 6, 8, 13 and 100 frames give 1, 1, 2, 3 and 20, each the count divided by 5 and
    // rounded; the 5- and 2-frame loads after the 13-frame one still expect 3, so here a shorter
    // file does not lower the step.
    const std::pair<int, int> steps[] = {{5, 1}, {6, 1}, {8, 2},   {13, 3},
                                         {5, 3}, {2, 3}, {100, 20}};
    for (const auto& [frames, step] : steps) {
        Module1::LoadSequence(state, form,
                              dir_.WriteFlat(std::to_string(frames) + "-frames.qnm", 1, 1, frames));
        QCOMPARE(form.HScroll1->LargeChange(), std::int16_t(step));
        QCOMPARE(form.HScroll1->Max(), std::int16_t(frames - 1));
    }
}

void TestLoading::emptyAnimationAfterAnotherLeavesNoFrameOnScreen()
{
    Module1::ViewerState state;
    Form1 form(state, dir_.WriteFlat("frames.qnm", 4, 4, 3));
    form.HScroll1->SetValue(2);
    QCOMPARE(Centre(form), Opaque(FlatColour(2)));
    Module1::LoadSequence(state, form, dir_.Write("none.qnm", QnmWriter::Header(3, 3, 0)));
    QCOMPARE(state.LoadState, 0);
    QCOMPARE(state.FrameCount, 0);
    // Not the old animation's frame under a description of the new one: black.
    const QImage image = form.Picture1->Image();
    for (int y = 0; y < image.height(); y += 5) {
        for (int x = 0; x < image.width(); x += 5) {
            QCOMPARE(image.pixel(x, y) | 0xFF000000u, qRgb(0, 0, 0));
        }
    }
}

// Raw video is shown through the same load and frame path as QNM: frame 0 at once, the scroll
// bar over its frames, the colours of the conversion; a raw name that settles nothing is refused
// with its reason.
void TestLoading::rawVideoAndY4mOpenThroughTheSameLoad()
{
    // Flat 4:4:4 frames: frame k is Y Cb Cr = (81 + 20k, 90, 240).
    std::vector<std::uint8_t> raw;
    // Each plane is 8 x 6 = 48 bytes, so a frame is 144 bytes, the stride used for the Y4M copy
    // below.
    for (int k = 0; k < 3; ++k) {
        for (const int sample : {81 + 20 * k, 90, 240}) {
            raw.insert(raw.end(), 8 * 6, static_cast<std::uint8_t>(sample));
        }
    }
    std::uint8_t r = 0, g = 0, b = 0;
    // Frame 1's samples, Y 81 + 20 = 101 with Cb 90 and Cr 240, are converted as one pixel by the
    // reference conversion, giving the colour the window must show at frame 1.
    const std::uint8_t pixel[3] = {101, 90, 240};
    RawVideo::ToRgbReference(*RawVideo::FindFormat("yuv444p"), {}, 1, 1, pixel,
                             {{&r, 1}, {&g, 1}, {&b, 1}});
    // A Y4M stream header for width 8, height 6 and 4:4:4 chroma; each frame follows as a FRAME
    // line and its 144 raw bytes.
    std::vector<std::uint8_t> y4m{'Y', 'U', 'V', '4', 'M', 'P', 'E', 'G', '2', ' ', 'W',
                                  '8', ' ', 'H', '6', ' ', 'C', '4', '4', '4', '\n'};
    for (int k = 0; k < 3; ++k) {
        for (const char c : std::string("FRAME\n")) {
            y4m.push_back(static_cast<std::uint8_t>(c));
        }
        y4m.insert(y4m.end(), raw.begin() + k * 144, raw.begin() + (k + 1) * 144);
    }
    for (const auto& path :
         {dir_.Write("flat_8x6_yuv444p.yuv", raw), dir_.Write("flat.y4m", y4m)}) {
        Module1::ViewerState state;
        Form1 form(state, path);
        QCOMPARE(state.LoadState, 0);
        QCOMPARE(form.HScroll1->Max(), std::int16_t{2});
        form.HScroll1->SetValue(1);
        QCOMPARE(form.windowTitle(), QString("1"));
        QCOMPARE(Centre(form), qRgb(r, g, b));
    }
    // A name that does not settle it asks (tst_raw_video); declined, nothing is loaded and nothing
    // is said: the user knows why.
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString(dir_.Path(""))); // never the user's answers
    ModalAnswerer answerer;
    QString asked;
    // The dialog runs modally inside the constructor, so a timer polling every 5 ms finds it as
    // the active modal widget, records its reason and declines.
    QTimer decline;
    connect(&decline, &QTimer::timeout, [&asked] {
        if (auto* dialog = qobject_cast<RawGeometryDialog*>(QApplication::activeModalWidget())) {
            asked = dialog->reason->text();
            dialog->reject();
        }
    });
    decline.start(5);
    Module1::ViewerState state;
    // 100 bytes named 8 x 6: a yuv420p frame of 8 x 6 is 48 + 12 + 12 = 72 bytes, and 100 / 72 =
    // 1.39 frames, which the name does not settle.
    Form1 form(state, dir_.Write("clip_8x6.yuv", std::vector<std::uint8_t>(100, 1)));
    QCOMPARE(asked, QString("the name says 8x6; the length is 1.39 frames of yuv420p"));
    QVERIFY(answerer.messages.isEmpty());
    QCOMPARE(state.LoadState, -1);
}

QTEST_MAIN(TestLoading)
#include "tst_loading.moc"
