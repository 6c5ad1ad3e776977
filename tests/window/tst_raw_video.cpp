// SPDX-License-Identifier: MIT
// Y4M and raw video in the real window (offscreen): the question for a raw file whose name does
// not settle its geometry (prefilled, remembered, cancelled), the command line's description of
// it, the info box's format line and the file's own samples under the pointer, and the matrix
// and range keys against the conversion's reference.
#include "core/RawAnswers.h"
#include "render/YuvToRgb.h"
#include "tests/support/Fixtures.h"
#include "tests/support/ModalAnswerer.h"
#include "window/Form1.h"
#include "window/RawGeometryDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

namespace {

using Bytes = std::vector<std::uint8_t>;

// All fixture sizes follow from these: an 8 x 4 frame has 32 luma samples and, in 4:2:0, two 4 x 2
// chroma planes of 8 samples each, so 48 samples per frame.
constexpr int kW = 8, kH = 4;

// Frame k of an 8 x 4 4:2:0 10-bit frame: every sample its own value below 1024, little-endian.
std::vector<std::uint16_t> Samples10(int k)
{
    // 32 + 2 * 8 = 48 samples; stored as two bytes each, that is 96 bytes per 10-bit frame, the
    // figure the info box reports for a short last frame.
    std::vector<std::uint16_t> samples(kW * kH + 2 * (kW / 2) * (kH / 2));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The modulo keeps every value below 1000, inside 10 bits; since 23 shares no factor with
        // 1000 and i stays below 48, no two samples of one frame collide. For example, k = 1 and i
        // = 0 give 165.
        samples[i] = static_cast<std::uint16_t>((64 + 23 * i + 101 * k) % 1000);
    }
    return samples;
}

// Each sample is written low byte first: 357 (0x165) becomes the bytes 0x65, 0x01.
Bytes Le16(const std::vector<std::uint16_t>& samples)
{
    Bytes bytes;
    for (const std::uint16_t s : samples) {
        bytes.push_back(static_cast<std::uint8_t>(s & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(s >> 8));
    }
    return bytes;
}

// Two frames and 10 bytes of samples of a third.
Bytes Y4m10()
{
    // W8 H4 match kW and kH, and C420p10 makes each frame body 96 bytes after its "FRAME\n"
    // marker.
    const std::string header = "YUV4MPEG2 W8 H4 F25:1 Ip A1:1 C420p10\n";
    Bytes bytes(header.begin(), header.end());
    for (int k = 0; k < 2; ++k) {
        for (const char c : std::string("FRAME\n")) {
            bytes.push_back(static_cast<std::uint8_t>(c));
        }
        const Bytes frame = Le16(Samples10(k));
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    // A third frame marker with only 10 of its 96 bytes: the short frame the info test expects to
    // be left out, so the file counts 2 frames.
    for (const char c : std::string("FRAME\n0123456789")) {
        bytes.push_back(static_cast<std::uint8_t>(c));
    }
    return bytes;
}

// 8-bit 4:2:0 frames of 8 x 4: 48 bytes each.
Bytes Yuv420(int frames, int extra = 0)
{
    // 48 bytes per 8-bit frame (32 luma + 8 + 8 chroma); `extra` adds a short tail, so Yuv420(2,
    // 20) is 116 bytes.
    Bytes bytes(static_cast<std::size_t>(48 * frames + extra));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // 16 + (7i mod 220) keeps every byte between 16 and 235.
        bytes[i] = static_cast<std::uint8_t>(16 + (i * 7) % 220);
    }
    return bytes;
}

// The planes frame k of the 10-bit fixture gives with `colour`, as the reference converts it.
Bytes Reference(int k, const RawVideo::Colour& colour)
{
    const Bytes frame = Le16(Samples10(k));
    Bytes rgb(3 * kW * kH);
    // The three colour planes lie back to back, kW * kH bytes each, in R, G, B order, the same
    // order Planes concatenates them in, so the two compare byte for byte.
    const std::span<std::uint8_t> all(rgb);
    RawVideo::ToRgbReference(*RawVideo::FindFormat("yuv420p10le"), colour, kW, kH, frame,
                             {all.subspan(0, kW * kH), all.subspan(kW * kH, kW * kH),
                              all.subspan(2 * kW * kH, kW * kH)});
    return rgb;
}

// Joins the viewer's red, green and blue planes into one buffer in the layout Reference produces.
Bytes Planes(const Module1::ViewerState& state)
{
    Bytes rgb;
    for (const auto* plane : {&state.RedPlane, &state.GreenPlane, &state.BluePlane}) {
        rgb.insert(rgb.end(), plane->begin(), plane->end());
    }
    return rgb;
}

// Joining with newlines lets a single contains() or startsWith() check several consecutive info
// lines at once.
QString Info(Form1& form)
{
    return form.View().InfoLines().join('\n');
}

// Answers the raw-geometry dialog once it is the active modal: records what it was filled in
// with, then runs `fill` on it (which accepts or rejects it).
class DialogAnswerer : public QObject
{
public:
    // Polling every 5 ms works because the dialog runs its own nested event loop, in which this
    // timer still fires. The answerer must therefore exist before the load starts, and it stops
    // polling when it goes out of scope.
    explicit DialogAnswerer(std::function<void(RawGeometryDialog&)> fill) : fill_(std::move(fill))
    {
        connect(&poll_, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<RawGeometryDialog*>(QApplication::activeModalWidget());
            // No raw-geometry dialog is up yet, so this tick waits for the next one.
            if (dialog == nullptr) {
                return;
            }
            // Each tick that finds the dialog counts, so `asked` equals the number of times the
            // dialog was shown only because `fill` closes it every time.
            ++asked;
            reason = dialog->reason->text();
            // Records the prefilled fields as "WxH format rate", for example "8x4 yuv420p 12.5".
            prefill = QString("%1x%2 %3 %4")
                          .arg(dialog->widthBox->value())
                          .arg(dialog->heightBox->value())
                          .arg(dialog->formatBox->currentText(), dialog->rateBox->text());
            fill_(*dialog);
        });
        poll_.start(5);
    }

    int asked = 0;
    QString reason, prefill;

private:
    std::function<void(RawGeometryDialog&)> fill_;
    QTimer poll_;
};

// Fills in the fixture's geometry and a fractional rate, then clicks Ok so the dialog closes
// accepted.
void Answer8x4(RawGeometryDialog& dialog)
{
    dialog.widthBox->setValue(kW);
    dialog.heightBox->setValue(kH);
    dialog.formatBox->setCurrentText("yuv420p");
    dialog.rateBox->setText("12.5");
    dialog.buttons->button(QDialogButtonBox::Ok)->click();
}

} // namespace

class TestRawVideo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Set once, before any form is made, so that the per-user state directory for the whole
        // run lies inside the scratch directory.
        qputenv("XDG_STATE_HOME", QByteArray::fromStdString(dir_.Path("state")));
    }
    void aRawFileTheNameDoesNotSettleIsAskedAboutOnce();
    void theDialogStartsFromTheBestGuessAndRefusesARateThatIsNone();
    void theCommandLineDescribesTheFile();
    void theMetricStripMeasuresARawFileAsItIsShown();
    void theInfoBoxNamesTheFormatAndTheFilesOwnSamples();
    void theMatrixAndRangeKeysConvertAsTheReference();
    void theLoadDialogOffersRawVideo();

private:
    // Shared by every test in the run, so a file written by one test is still there for the
    // others.
    Fixtures::ScratchDir dir_;
};

void TestRawVideo::aRawFileTheNameDoesNotSettleIsAskedAboutOnce()
{
    // A plain QNM file, opened first so the later loads replace something already shown.
    const std::string qnm = dir_.WriteFlat("film.qnm", 6, 5, 3);
    const std::string raw = dir_.Write("take.yuv", Yuv420(3));
    const std::string other = dir_.Write("other.yuv", Yuv420(2));
    ModalAnswerer answerer;
    Module1::ViewerState state;
    Form1 form(state, qnm);
    // Queues the file dialog's answer, then clicks the Load button, which opens that dialog.
    const auto load = [&](const std::string& path) {
        answerer.AnswerFileDialogWith(QString::fromStdString(path));
        QTest::mouseClick(form.Command1, Qt::LeftButton);
    };
    {
        // Scoped so that polling ends before the checks below run.
        DialogAnswerer dialog(Answer8x4);
        load(raw);
        QCOMPARE(dialog.asked, 1);
        QCOMPARE(dialog.reason, QString("the name gives no frame size"));
    }
    QCOMPARE(state.FilePath, raw);
    QCOMPARE(state.MaxX + 1, kW);
    QCOMPARE(state.FrameCount, 3);
    // Text1 holds the playback rate, here the one typed into the dialog.
    QCOMPARE(form.Text1->text(), QString("12.5")); // the rate the user gave
    QVERIFY(answerer.messages.isEmpty());

    // Remembered: after another file, the same one opens with no question.
    load(qnm);
    {
        // Rejects the dialog if it appears: the first load below must not ask, and the second is
        // cancelled.
        DialogAnswerer dialog([](RawGeometryDialog& d) { d.reject(); });
        load(raw);
        QCOMPARE(dialog.asked, 0);
        QCOMPARE(state.FilePath, raw);
        QCOMPARE(state.MaxY + 1, kH);

        // Cancelled: what was open stays open and on screen, and nothing is said.
        const QImage before = form.Picture1->Image().copy();
        load(other);
        QCOMPARE(dialog.asked, 1);
        QCOMPARE(state.FilePath, raw);
        QCOMPARE(state.LoadState, 0);
        QCOMPARE(form.Picture1->Image(), before);
        QVERIFY2(answerer.messages.isEmpty(), qPrintable(answerer.messages.join('\n')));
        // 96 is the length of other.yuv (2 frames of 48 bytes): a cancelled question leaves no
        // answer remembered for it.
        QVERIFY(!RawAnswers::Recall(other, 96));
    }
}

void TestRawVideo::theDialogStartsFromTheBestGuessAndRefusesARateThatIsNone()
{
    // 1920x1080 yuv420p would be 2.67 frames; the name's size fits two frames of 8-bit 4:2:2.
    const std::int64_t length = 2LL * 1920 * 1080 * 2;
    // The length is 8294400 bytes. A 1920x1080 yuv420p frame is 3110400 bytes, giving 2.67 frames;
    // an 8-bit 4:2:2 frame is 4147200 bytes, exactly 2. So there is a best guess, but it is not
    // settled.
    const auto guess = RawGeometry::FromName("/v/take_1920x1080_50fps.yuv", length);
    QVERIFY(guess.best);
    QVERIFY(!guess.settled);
    RawGeometryDialog dialog(nullptr, "take_1920x1080_50fps.yuv", length, guess);
    QCOMPARE(dialog.reason->text(), QString::fromStdString(guess.reason));
    QVERIFY(dialog.reason->text().startsWith(
        "the name says 1920x1080; the length is 2.67 frames of yuv420p; it fits "));
    QCOMPARE(dialog.widthBox->value(), 1920);
    QCOMPARE(dialog.heightBox->value(), 1080);
    QCOMPARE(dialog.formatBox->currentText(),
             QString::fromLatin1(guess.best->format->name.data(),
                                 static_cast<qsizetype>(guess.best->format->name.size())));
    // The rate is prefilled from "50fps" in the name.
    QCOMPARE(dialog.rateBox->text(), QString("50"));
    QVERIFY(dialog.buttons->button(QDialogButtonBox::Ok)->isEnabled());

    // Text that is no rate disables Ok and makes Chosen() return nothing.
    dialog.rateBox->setText("fast");
    QVERIFY(!dialog.buttons->button(QDialogButtonBox::Ok)->isEnabled());
    QVERIFY(!dialog.Chosen());
    dialog.rateBox->setText("30000/1001");
    dialog.formatBox->setCurrentText("yuv420p");
    const auto chosen = dialog.Chosen();
    QVERIFY(chosen);
    // The fraction is kept as numerator and denominator, not rounded.
    QCOMPARE(chosen->rate, (RawGeometry::Rate{30000, 1001}));
    // With yuv420p, 8294400 = 2 * 3110400 + 2073600: two whole frames and 2073600 bytes left over.
    QVERIFY(dialog.framesLine->text().contains("2 whole frames; the last 2073600 bytes"));
}

void TestRawVideo::theCommandLineDescribesTheFile()
{
    // 2 frames and 20 bytes: no name would settle it, and nothing is asked.
    const std::string path = dir_.Write("noname.raw", Yuv420(2, 20));
    // A geometry stated up front, passed to Form1 in place of the dialog's answer.
    RawGeometry::Given given;
    given.size = std::pair{kW, kH};
    given.format = RawVideo::FindFormat("yuv420p");
    given.rate = RawGeometry::Rate{30, 1};
    ModalAnswerer answerer;
    DialogAnswerer dialog([](RawGeometryDialog& d) { d.reject(); });
    Module1::ViewerState state;
    Form1 form(state, path, given);
    QCOMPARE(dialog.asked, 0);
    QCOMPARE(state.LoadState, 0);
    // 116 bytes = 2 * 48 + 20: two frames, with the 20-byte tail dropped.
    QCOMPARE(state.FrameCount, 2);
    QCOMPARE(form.Text1->text(), QString("30"));
    form.View().ToggleInfo();
    QVERIFY2(Info(form).contains("raw yuv420p, BT.601 limited\na short last frame (20 of 48 "
                                 "bytes) is left out"),
             qPrintable(Info(form)));
    QVERIFY(answerer.messages.isEmpty());
}

void TestRawVideo::theMetricStripMeasuresARawFileAsItIsShown()
{
    // A is described on the command line only: the background measure reopens it, and must do so
    // with that description rather than fail on the name (or ask again).
    const std::string pathA = dir_.Write("stated.raw", Yuv420(2, 20));
    const std::string pathB = dir_.Write("b.y4m", Y4m10());
    RawGeometry::Given given;
    given.size = std::pair{kW, kH};
    given.format = RawVideo::FindFormat("yuv420p");
    ModalAnswerer answerer;
    DialogAnswerer dialog([](RawGeometryDialog& d) { d.reject(); });
    Module1::ViewerState state;
    // LoadState 0 confirms that A opened with the stated geometry despite its uninformative name.
    Form1 form(state, pathA, given);
    QCOMPARE(state.LoadState, 0);
    answerer.AnswerFileDialogWith(QString::fromStdString(pathB));
    // Ctrl+Shift+O loads B for comparison, which starts the background measure.
    QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    // The measure runs in the background, so this waits until it reports finished.
    QTRY_VERIFY(form.Strip().Finished());
    QVERIFY2(form.Strip().Series() != nullptr, qPrintable(form.Strip().Progress()));
    QCOMPARE(form.Strip().WorstFrame() >= 0, true);
    // Zero proves the background reopening of A used the given description rather than asking.
    QCOMPARE(dialog.asked, 0);
}

void TestRawVideo::theInfoBoxNamesTheFormatAndTheFilesOwnSamples()
{
    const std::string path = dir_.Write("clip.y4m", Y4m10());
    Module1::ViewerState state;
    Form1 form(state, path);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(state.FrameCount, 2);
    // Frame 1 is shown, so the readout must match Samples10(1).
    form.HScroll1->SetValue(1);
    QTest::keyClick(&form, Qt::Key_I);
    QVERIFY2(Info(form).startsWith("clip.y4m\nY4M 4:2:0 10-bit, BT.601 limited\na short last "
                                   "frame (10 of 96 bytes) is left out\nframe 1 / 2"),
             qPrintable(Info(form)));

    // Under the pointer: the R G B shown, then Y Cb Cr as the file holds them.
    const QRegularExpression readout(
        R"(^x (\d+), y (\d+): R (\d+) G (\d+) B (\d+), file Y (\d+) Cb (\d+) Cr (\d+) \(10-bit\)$)");
    const std::vector<std::uint16_t> samples = Samples10(1);
    int checked = 0;
    // The pixel coordinates come back from the readout itself, so these points only need to land
    // on the frame.
    for (const QPoint at : {QPoint(20, 40), QPoint(160, 110), QPoint(300, 180)}) {
        QTest::mouseMove(form.Picture1, at);
        const QStringList lines = form.View().InfoLines();
        const auto match = readout.match(lines.last());
        QVERIFY2(match.hasMatch(), qPrintable(lines.last()));
        const int x = match.captured(1).toInt(), y = match.captured(2).toInt();
        // Luma index row-major over 8 columns: x 5, y 3 gives 29.
        const std::size_t at8 = static_cast<std::size_t>(y) * kW + static_cast<std::size_t>(x);
        // R and B are checked against the planes; G is not.
        QCOMPARE(match.captured(3).toInt(), int{state.RedPlane[at8]});
        QCOMPARE(match.captured(5).toInt(), int{state.BluePlane[at8]});
        QCOMPARE(match.captured(6).toInt(), int{samples[at8]});
        // In 4:2:0 each chroma sample covers a 2 x 2 luma block: x 5, y 3 gives (3 / 2) * 4 + 5 /
        // 2 = 6.
        const std::size_t chroma =
            static_cast<std::size_t>(y / 2) * (kW / 2) + static_cast<std::size_t>(x / 2);
        // Cb follows the 32 luma samples; Cr (below) follows Cb's 8, starting at 40.
        QCOMPARE(match.captured(7).toInt(), int{samples[kW * kH + chroma]});
        QCOMPARE(match.captured(8).toInt(), int{samples[kW * kH + 8 + chroma]});
        ++checked;
    }
    QCOMPARE(checked, 3);

    // Compared with a QNM file, the Y4M one is still named by its format, as B too.
    ModalAnswerer answerer;
    answerer.AnswerFileDialogWith(QString::fromStdString(dir_.WriteFlat("b.qnm", kW, kH, 2)));
    QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY2(form.View().InfoLines().contains("A: Y4M 4:2:0 10-bit, BT.601 limited"),
             qPrintable(Info(form)));
    QVERIFY(!Info(form).contains("B: QNM"));
}

void TestRawVideo::theMatrixAndRangeKeysConvertAsTheReference()
{
    using RawVideo::Matrix;
    using RawVideo::Range;
    const std::string path = dir_.Write("lies.y4m", Y4m10());
    Module1::ViewerState state;
    Form1 form(state, path);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::keyClick(&form, Qt::Key_I);
    // Before any key is pressed, the colours are those of BT.601 limited.
    QCOMPARE(Planes(state), Reference(0, {Matrix::Bt601, Range::Limited}));

    struct Step
    {
        Qt::KeyboardModifiers modifiers;
        RawVideo::Colour colour;
        const char* named;
    };
    // Each step starts from the previous one's result. By this table, Y moves the matrix 601 → 709
    // → 2020 → 601 and keeps the range, while Shift+Y flips between limited and full.
    const Step steps[] = {
        {Qt::NoModifier, {Matrix::Bt709, Range::Limited}, "BT.709 limited"},
        {Qt::ShiftModifier, {Matrix::Bt709, Range::Full}, "BT.709 full"},
        {Qt::NoModifier, {Matrix::Bt2020, Range::Full}, "BT.2020 full"},
        {Qt::NoModifier, {Matrix::Bt601, Range::Full}, "BT.601 full"},
        {Qt::ShiftModifier, {Matrix::Bt601, Range::Limited}, "BT.601 limited"},
    };
    QImage before = form.Picture1->Image().copy();
    for (const Step& step : steps) {
        QTest::keyClick(&form, Qt::Key_Y, step.modifiers);
        QVERIFY2(Planes(state) == Reference(0, step.colour), step.named);
        QVERIFY2(Info(form).contains(QString("Y4M 4:2:0 10-bit, ") + step.named),
                 qPrintable(Info(form)));
        // Each step must also change what is on screen, not only the planes.
        QVERIFY2(form.Picture1->Image() != before, step.named);
        before = form.Picture1->Image().copy();
    }
    // The frame after keeps the colours chosen.
    QTest::keyClick(&form, Qt::Key_Y);
    QTest::keyClick(&form, Qt::Key_Right);
    QCOMPARE(Planes(state), Reference(1, {Matrix::Bt709, Range::Limited}));

    // Compared with a QNM file, B's colours switch as A's would.
    {
        const std::string qnm = dir_.WriteFlat("a.qnm", kW, kH, 2);
        Module1::ViewerState a;
        Form1 compared(a, qnm);
        ModalAnswerer answerer;
        answerer.AnswerFileDialogWith(QString::fromStdString(path));
        QTest::keyClick(&compared, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY2(Info(compared).contains("B: Y4M 4:2:0 10-bit, BT.601 limited"),
                 qPrintable(Info(compared)));
        // X puts B on screen, so the range key below acts on B.
        QTest::keyClick(&compared, Qt::Key_X); // B on screen
        const QImage shownB = compared.Picture1->Image().copy();
        QTest::keyClick(&compared, Qt::Key_Y, Qt::ShiftModifier);
        QVERIFY2(Info(compared).contains("B: Y4M 4:2:0 10-bit, BT.601 full"),
                 qPrintable(Info(compared)));
        QVERIFY(compared.Picture1->Image() != shownB);
    }

    // A QNM file has no matrix: the keys change nothing.
    const std::string qnm = dir_.WriteFlat("flat.qnm", 6, 5, 2);
    Module1::ViewerState qnmState;
    Form1 qnmForm(qnmState, qnm);
    // An unchanged PlanesFill across both keys is what shows that they did nothing for a QNM file.
    const std::uint64_t fill = qnmState.PlanesFill;
    QTest::keyClick(&qnmForm, Qt::Key_Y);
    QTest::keyClick(&qnmForm, Qt::Key_Y, Qt::ShiftModifier);
    QCOMPARE(qnmState.PlanesFill, fill);
}

void TestRawVideo::theLoadDialogOffersRawVideo()
{
    Module1::ViewerState state;
    // Opened with no file, which is enough to read the dialog's filters.
    Form1 form(state, "");
    // Qt separates name filters with ";;"; exactly two are expected, QNM and raw video.
    const QStringList filters = form.OpenFileDialog1.QtFilter().split(";;");
    QCOMPARE(filters.size(), 2);
    QCOMPARE(filters[0], QString("QNM (*.qnm)"));
    QVERIFY(filters[1].startsWith("Raw video (*.y4m *.yuv "));
    for (const char* pattern : {"*.rgb", "*.gray", "*.nv12", "*.yuv420p10le", "*.uyvy422"}) {
        // Splitting on spaces and parentheses turns each glob into its own token, so a pattern
        // cannot match as part of a longer one.
        QVERIFY2(filters[1].split(QRegularExpression("[ ()]")).contains(pattern), pattern);
    }
}

QTEST_MAIN(TestRawVideo)
#include "tst_raw_video.moc"
