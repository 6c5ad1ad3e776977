// SPDX-License-Identifier: MIT
// Damaged, hostile and odd files given to the real viewer, through the Load button while another
// animation plays and on the command line at start-up. Every file ends in one of three ways: it
// cannot be opened (the viewer stays exactly as it was), it is refused with a message (the picture
// and caption stay, nothing more is drawn), or it is accepted (frames past the end of a short file
// are black). None may crash, hang or leave the viewer half switched.
#include "core/MemoryBudget.h"
#include "render/Scaler.h"
#include "tests/robustness/Unprivileged.h"
#include "tests/support/Fixtures.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/Pixels.h"
#include "window/Form1.h"

#include <QApplication>
#include <QTest>
#include <fcntl.h>
#include <iostream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using Fixtures::FlatColour;
using Fixtures::Opaque;

namespace {

enum Outcome { Unopenable, Refused, Accepted };

const QRgb kBlack = qRgb(0, 0, 0);

std::vector<std::uint8_t> Flat(int width, int height, int frames)
{
    return QnmWriter::Encode(width, height, frames, [](int k, int, int) { return FlatColour(k); });
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::uint8_t> Bytes(std::size_t count, std::uint8_t value)
{
    return std::vector<std::uint8_t>(count, value);
}

// Points near the top and the bottom of the frame as drawn in the picture area.
QRgb FramePixel(Form1& form, int maxX, int maxY, bool top)
{
    const QImage& image = form.Picture1->Image();
    const auto fit = Scaler::FitInside(maxX + 1, maxY + 1, image.width(), image.height());
    const int y = top ? fit.y + fit.height / 8 : fit.y + fit.height * 7 / 8;
    return image.pixel(fit.x + fit.width / 2, y) | 0xFF000000u;
}

// Captures what the viewer writes on stderr.
class CaptureErrors
{
public:
    CaptureErrors() : old_(std::cerr.rdbuf(text_.rdbuf())) {}
    ~CaptureErrors() { std::cerr.rdbuf(old_); }
    std::string Text() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::streambuf* old_;
};

} // namespace

class TestDamagedFiles : public QObject
{
    Q_OBJECT

private slots:
    void throughTheLoadButtonWhilePlaying_data() { Table(false); }
    void throughTheLoadButtonWhilePlaying();
    void onTheCommandLine_data() { Table(true); }
    void onTheCommandLine();

private:
    void Table(bool commandLine);
    void Row(const char* name, const std::string& path, Outcome outcome, const QString& reason,
             int frames = 0, QRgb top = 0, QRgb bottom = 0, QRgb lastTop = 0, int maxX = 0,
             int maxY = 0);
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        return dir_.Write(name, bytes);
    }
    void CheckAccepted(Form1& form, const Module1::ViewerState& state);

    Fixtures::ScratchDir dir_;
    // A folder on tmpfs, which allows sparse files up to 8 EiB, for headers that claim huge frames
    // with a file that really is that long.
    QTemporaryDir sparseDir_{"/dev/shm/qnm-sparse-XXXXXX"};
};

void TestDamagedFiles::Row(const char* name, const std::string& path, Outcome outcome,
                           const QString& reason, int frames, QRgb top, QRgb bottom, QRgb lastTop,
                           int maxX, int maxY)
{
    QTest::newRow(name) << QString::fromStdString(path) << int(outcome) << reason << frames << top
                        << bottom << lastTop << maxX << maxY;
}

void TestDamagedFiles::Table(bool commandLine)
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("reason"); // part of the message, or the open error
    QTest::addColumn<int>("frames");
    QTest::addColumn<QRgb>("top");     // frame 0, near its top
    QTest::addColumn<QRgb>("bottom");  // frame 0, near its bottom
    QTest::addColumn<QRgb>("lastTop"); // the last frame, near its top
    QTest::addColumn<int>("maxX");
    QTest::addColumn<int>("maxY");
    const std::string prefix = commandLine ? "cl-" : "lb-";
    const auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        return Write(prefix + name, bytes);
    };
    using QnmWriter::Header;
    const QString notOurs = "not a Quenmoor animation";
    const QString incomplete = "damaged Quenmoor animation: the header is incomplete";
    const QString badSize = "damaged Quenmoor animation: invalid frame size";

    Row("empty file", write("empty.qnm", {}), Refused, notOurs);
    Row("3 bytes", write("three.qnm", {'Q', 'N', 'M'}), Refused, notOurs);
    Row("wrong magic", write("qnm2.qnm", Header(3, 3, 1, "QNM2") + Bytes(48, 7)), Refused, notOurs);
    Row("magic alone", write("magic.qnm", {'Q', 'N', 'M', '1'}), Refused, incomplete);
    const auto header = Header(3, 3, 2);
    Row("cut in the second word", write("cut6.qnm", Cut(header, 6)), Refused, incomplete);
    Row("cut in MaxX", write("cut10.qnm", Cut(header, 10)), Refused, incomplete);
    Row("cut in MaxY", write("cut14.qnm", Cut(header, 14)), Refused, incomplete);
    Row("cut in FrameCount", write("cut19.qnm", Cut(header, 19)), Refused, incomplete);
    Row("MaxX -1", write("x-1.qnm", Header(-1, 3, 1) + Bytes(64, 1)), Refused, badSize);
    Row("MaxY -2^31", write("y-min.qnm", Header(3, INT32_MIN, 1) + Bytes(64, 1)), Refused, badSize);
    Row("MaxX 2^31-1", write("x-max.qnm", Header(INT32_MAX, 0, 1) + Bytes(64, 1)), Refused,
        badSize);
    Row("huge MaxX and MaxY, small file",
        write("huge.qnm", Header(INT32_MAX - 1, INT32_MAX - 1, 1) + Bytes(64, 1)), Refused,
        "too large for this computer's memory");
    Row("FrameCount -1", write("n-1.qnm", Header(1, 1, -1) + Bytes(12, 1)), Refused,
        "invalid frame count -1");
    Row("FrameCount 32769", write("n32769.qnm", Header(1, 1, 32769) + Bytes(12, 1)), Refused,
        "invalid frame count 32769");
    Row("FrameCount 2^31-1", write("nmax.qnm", Header(1, 1, INT32_MAX) + Bytes(12, 1)), Refused,
        "invalid frame count 2147483647");

    Row("FrameCount 0", write("n0.qnm", Header(3, 3, 0)), Accepted, {}, 0);
    // Only frame 0's red plane is in the file; every other plane reads past the end.
    Row("FrameCount 32768", write("n32768.qnm", Header(1, 1, 32768) + Bytes(4, 200)), Accepted, {},
        32768, qRgb(200, 0, 0), qRgb(200, 0, 0), kBlack, 1, 1);
    // P = 32768: the green and blue planes of the later frames lie past 2^31 bytes.
    Row("offsets past 2^31", write("past31.qnm", Header(255, 127, 32768) + Bytes(32768, 90)),
        Accepted, {}, 32768, qRgb(90, 0, 0), qRgb(90, 0, 0), kBlack, 255, 127);
    const QRgb c0 = Opaque(FlatColour(0)), c2 = Opaque(FlatColour(2));
    // 4 x 4, P = 16. Ending inside frame 0's red plane, the file holds less than one plane: it is
    // shown as far as it goes, black after its end.
    Row("cut inside frame 0's red plane", write("cut-red0.qnm", Cut(Flat(4, 4, 3), 20 + 8)),
        Accepted, {}, 3, qRgb(qRed(c0), 0, 0), kBlack, kBlack, 3, 3);
    // One frame; the file ends after the first two rows of its green plane.
    const auto one = FlatColour(0);
    Row("cut inside frame 0's green plane", write("cut-green0.qnm", Cut(Flat(4, 4, 1), 20 + 24)),
        Accepted, {}, 1, qRgb(one.r, one.g, 0), qRgb(one.r, 0, 0), qRgb(one.r, one.g, 0), 3, 3);
    // The file ends after the first two rows of the last frame's blue plane.
    Row("cut inside the last frame", write("cut-last.qnm", Cut(Flat(4, 4, 3), 20 + 3 * 48 - 8)),
        Accepted, {}, 3, c0, c0, c2, 3, 3);
    // Qt's file dialog reads double quotes in a typed name as a list of names, so only the command
    // line gets them.
    const std::string odd = commandLine ? "my \"quoted\" 'film' ünïcödé 動画 $(x) ;.qnm"
                                        : "my 'film' ünïcödé 動画 $(x) ;.qnm";
    Row("spaces, quotes and non-ASCII in the name", write(odd, Flat(4, 4, 3)), Accepted, {}, 3, c0,
        c0, c2, 3, 3);

    // The header passes, since the (sparse) file is long enough; three planes of 2^62 bytes each
    // cannot be had, and their offsets would pass 2^63.
    if (sparseDir_.isValid()) {
        const std::string sparse =
            sparseDir_.filePath(QString::fromStdString(prefix + "sparse.qnm")).toStdString();
        QnmWriter::WriteFile(sparse, Header(INT32_MAX - 1, INT32_MAX - 1, 32768));
        if (::truncate(sparse.c_str(), 20 + 4611686014132420609) == 0) {
            Row("huge frame in a sparse file, offsets past 2^63", sparse, Refused,
                "too large for this computer's memory");
        }
    }

    // A header that passes against a budget of 4 GiB (the limits main() sets): 14.7 GB of planes
    // are refused, and frames of 10^7 x 1 and 1 x 10^7 (30 MB each) are shown, black.
    if (sparseDir_.isValid()) {
        const auto sparseFile = [&](const std::string& name, int width, int height) {
            const std::string path =
                sparseDir_.filePath(QString::fromStdString(prefix + name)).toStdString();
            QnmWriter::WriteFile(path, Header(width - 1, height - 1, 1));
            const bool cut = ::truncate(path.c_str(), 20 + 3 * std::int64_t{width} * height) == 0;
            return cut ? path : std::string();
        };
        Row("huge header 70000 x 70000, sparse", sparseFile("huge70000.qnm", 70000, 70000), Refused,
            "frames of 70000 x 70000 pixels are too large for this computer's memory");
        Row("thin frame 10^7 x 1", sparseFile("wide.qnm", 10'000'000, 1), Accepted, {}, 1, kBlack,
            kBlack, kBlack, 9'999'999, 0);
        Row("thin frame 1 x 10^7", sparseFile("tall.qnm", 1, 10'000'000), Accepted, {}, 1, kBlack,
            kBlack, kBlack, 0, 9'999'999);
    }

    if (commandLine) {
        const std::string folder = dir_.Path(prefix + "folder.qnm");
        ::mkdir(folder.c_str(), 0700);
        // The file dialog never hands back a folder or a missing file; the command line can.
        Row("directory", folder, Unopenable, "Is a directory");
        Row("missing", dir_.Path(prefix + "missing.qnm"), Unopenable, "No such file or directory");
    }
    const std::string fifo = dir_.Path(prefix + "fifo.qnm");
    ::mkfifo(fifo.c_str(), 0600);
    Row("FIFO", fifo, Unopenable, "not a regular file");
    // A regular file whose first read fails (EIO: nothing is mapped at address 0).
    Row("a read that fails", "/proc/self/mem", Unopenable, "the header could not be read");
    const std::string locked = write("locked.qnm", Flat(4, 4, 3));
    ::chmod(locked.c_str(), 0);
    Row("no read permission", locked, Unopenable, "Permission denied");
}

void TestDamagedFiles::CheckAccepted(Form1& form, const Module1::ViewerState& state)
{
    QFETCH(int, frames);
    QFETCH(QRgb, top);
    QFETCH(QRgb, bottom);
    QFETCH(QRgb, lastTop);
    QFETCH(int, maxX);
    QFETCH(int, maxY);
    QCOMPARE(state.LoadState, 0);
    QCOMPARE(state.FrameCount, frames);
    QCOMPARE(form.HScroll1->Max(), std::int16_t(frames - 1));
    if (frames == 0) {
        return;
    }
    QCOMPARE(form.windowTitle(), QString("0"));
    QCOMPARE(FramePixel(form, maxX, maxY, true), top);
    QCOMPARE(FramePixel(form, maxX, maxY, false), bottom);
    form.HScroll1->SetValue(std::int16_t(frames - 1));
    QCOMPARE(form.windowTitle(), QString::number(frames - 1));
    QCOMPARE(FramePixel(form, maxX, maxY, true), lastTop);
}

void TestDamagedFiles::throughTheLoadButtonWhilePlaying()
{
    QFETCH(QString, path);
    QFETCH(int, outcome);
    QFETCH(QString, reason);
    if (outcome == Unopenable && reason.contains("Permission") &&
        !Unprivileged::PermissionsApply()) {
        QSKIP("running as root and could not drop privileges: permissions do not apply");
    }
    Module1::ViewerState state;
    Form1 form(state, dir_.WriteFlat("playing.qnm", 6, 4, 5));
    form.Text1->setText("0.02"); // one tick in 50 s: the test ticks by hand
    form.Command2->click();
    form.HScroll1->SetValue(2);
    QCOMPARE(form.windowTitle(), QString("2"));

    ModalAnswerer answerer;
    answerer.AnswerFileDialogWith(path);
    CaptureErrors errors;
    form.Command1->click();
    QCOMPARE(answerer.fileDialogsAnswered, 1);
    QCOMPARE(errors.Text(), std::string()); // the Load command never writes to stderr
    QVERIFY(form.Timer1->Enabled());

    const int draws = form.Picture1->DrawCount();
    switch (Outcome(outcome)) {
    case Unopenable: // nothing changed: the old animation plays on
        QVERIFY(answerer.messages.isEmpty());
        QCOMPARE(state.LoadState, 0);
        QVERIFY(state.FileNumber != nullptr);
        QCOMPARE(state.FrameCount, 5);
        QCOMPARE(form.HScroll1->Max(), std::int16_t{4});
        QVERIFY(QMetaObject::invokeMethod(&form, "Timer1_Timer"));
        QCOMPARE(form.windowTitle(), QString("3"));
        QCOMPARE(FramePixel(form, 5, 3, true), Opaque(FlatColour(3)));
        break;
    case Refused: // told why; the old animation plays on exactly as it was
        QCOMPARE(answerer.messages.size(), 1);
        QVERIFY2(answerer.messages[0].contains(reason), qPrintable(answerer.messages[0]));
        QCOMPARE(state.LoadState, 0);
        QVERIFY(state.FileNumber != nullptr);
        QCOMPARE(state.FrameCount, 5);
        QCOMPARE(form.HScroll1->Max(), std::int16_t{4});
        QCOMPARE(form.windowTitle(), QString("2"));
        QCOMPARE(form.Picture1->DrawCount(), draws);
        QCOMPARE(FramePixel(form, 5, 3, true), Opaque(FlatColour(2)));
        QVERIFY(QMetaObject::invokeMethod(&form, "Timer1_Timer"));
        QCOMPARE(form.windowTitle(), QString("3"));
        QCOMPARE(FramePixel(form, 5, 3, true), Opaque(FlatColour(3)));
        break;
    case Accepted:
        QVERIFY(answerer.messages.isEmpty());
        CheckAccepted(form, state);
        break;
    }
}

void TestDamagedFiles::onTheCommandLine()
{
    QFETCH(QString, path);
    QFETCH(int, outcome);
    QFETCH(QString, reason);
    if (outcome == Unopenable && reason.contains("Permission") &&
        !Unprivileged::PermissionsApply()) {
        QSKIP("running as root and could not drop privileges: permissions do not apply");
    }
    ModalAnswerer answerer;
    CaptureErrors errors;
    Module1::ViewerState state;
    Form1 form(state, path.toStdString());

    switch (Outcome(outcome)) {
    case Unopenable:
        QCOMPARE(QString::fromStdString(errors.Text()), "qnmview: " + path + ": " + reason + "\n");
        QVERIFY(answerer.messages.isEmpty());
        QCOMPARE(state.LoadState, -1);
        QCOMPARE(form.windowTitle(), QString(Form1::kTitle));
        break;
    case Refused:
        QCOMPARE(errors.Text(), std::string());
        QCOMPARE(answerer.messages.size(), 1);
        QVERIFY2(answerer.messages[0].contains(reason), qPrintable(answerer.messages[0]));
        QCOMPARE(state.LoadState, -1);
        QCOMPARE(form.windowTitle(), QString(Form1::kTitle));
        QCOMPARE(FramePixel(form, 0, 0, true), kBlack);
        break;
    case Accepted:
        QCOMPARE(errors.Text(), std::string());
        QVERIFY(answerer.messages.isEmpty());
        CheckAccepted(form, state);
        break;
    }
}

int main(int argc, char** argv)
{
    // Before anything touches a file, so that every fixture belongs to the user the test runs as.
    const std::string note = Unprivileged::DropRoot();
    QApplication app(argc, argv);
    // The same budget on every machine: half of 8 GiB, whatever this one has.
    MemoryBudget::SetForTesting(
        MemoryBudget::Limits{8ull << 30, MemoryBudget::kUnlimited, MemoryBudget::kUnlimited});
    if (!note.empty()) {
        qInfo("%s", note.c_str());
    }
    TestDamagedFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_damaged_files.moc"
