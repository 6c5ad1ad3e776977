// SPDX-License-Identifier: MIT
// The open animation file changing under the viewer while it plays: cut short, emptied, replaced
// by another file, overwritten in place. The viewer reads with pread (no mapping, so no SIGBUS),
// keeps the sizes of the header it loaded, and shows what lies past the new end as black, with no
// message and nothing on stderr however many ticks pass.
#include "render/Scaler.h"
#include "tests/support/Fixtures.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/Pixels.h"
#include "window/Form1.h"

#include <QTest>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <unistd.h>

using Fixtures::FlatColour;
using Fixtures::Opaque;

namespace {

constexpr int kWidth = 8, kHeight = 6, kFrames = 10;
constexpr int kPlane = kWidth * kHeight;
// Planes large enough for the read counter to tell one read of a frame from two.
constexpr int kCountedWidth = 400, kCountedHeight = 300;

QRgb Centre(Form1& form)
{
    const QImage& image = form.Picture1->Image();
    const auto fit = Scaler::FitInside(kWidth, kHeight, image.width(), image.height());
    return image.pixel(fit.x + fit.width / 2, fit.y + fit.height / 2) | 0xFF000000u;
}

void Tick(Form1& form)
{
    QVERIFY(QMetaObject::invokeMethod(&form, "Timer1_Timer"));
}

// Waits until a later change of the file is sure to move its version (its change time a few
// seconds old), so that the viewer may trust the planes it read from it.
bool WaitUntilSettled(const std::string& path)
{
    for (int i = 0; i < 100; ++i) {
        if (Module1::AnimationFile::Open(path).CurrentVersion().settled) {
            return true;
        }
        QTest::qWait(100);
    }
    return false;
}

// Writes one flat colour over the three planes of frame k of a kWidth x kHeight animation.
bool Overwrite(const std::string& path, int k, Fixtures::Rgb colour)
{
    const int fd = ::open(path.c_str(), O_WRONLY);
    bool ok = fd >= 0;
    const std::uint8_t values[3] = {colour.r, colour.g, colour.b};
    for (int c = 0; ok && c < 3; ++c) {
        const std::vector<std::uint8_t> plane(kPlane, values[c]);
        const off_t at = 20 + off_t{c} * kPlane * kFrames + off_t{k} * kPlane;
        ok = ::pwrite(fd, plane.data(), plane.size(), at) == ssize_t{kPlane};
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return ok;
}

// Bytes this process has read from files so far, by every thread.
std::uint64_t BytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return 0;
}

// A playing viewer with stderr and message boxes watched for the whole test.
struct Playing
{
    explicit Playing(const std::string& path) : form(state, path)
    {
        old = std::cerr.rdbuf(errors.rdbuf());
        form.Text1->setText("500"); // real ticks every 2 ms run between the test's own steps
        form.Command2->click();
    }
    ~Playing() { std::cerr.rdbuf(old); }
    // Lets the real timer play on for a while, then checks nothing was reported.
    void PlayOn()
    {
        QTest::qWait(100);
        QVERIFY(answerer.messages.isEmpty());
        QCOMPARE(errors.str(), std::string());
        QCOMPARE(state.LoadState, 0);
        QVERIFY(form.Timer1->Enabled());
    }

    ModalAnswerer answerer;
    std::ostringstream errors;
    std::streambuf* old = nullptr;
    Module1::ViewerState state;
    Form1 form;
};

} // namespace

class TestFileChanges : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cutShortWhilePlaying();
    void emptiedWhilePlaying();
    void replacedByRenameKeepsPlayingTheOpenFile();
    void overwrittenInPlaceKeepsTheLoadedSizes();
    void aTickReadsItsFrameOnceUntilTheFileChanges();
    void aTickKeepsItsPictureOnlyWhenNothingChanged_data();
    void aTickKeepsItsPictureOnlyWhenNothingChanged();

private:
    std::string Animation(const std::string& name)
    {
        return dir_.WriteFlat(name, kWidth, kHeight, kFrames);
    }
    Fixtures::ScratchDir dir_;
};

void TestFileChanges::initTestCase()
{
    // Written first, so that they are a few seconds old when the tests that need that run.
    dir_.WriteFlat("counted.qnm", kCountedWidth, kCountedHeight, 4);
    for (const char* row : {"nothing", "the frame rewritten",
                            "the frame rewritten twice in a moment", "a zoom step", "a resize"}) {
        Animation(std::string("kept ") + row + ".qnm");
    }
}

void TestFileChanges::cutShortWhilePlaying()
{
    const std::string path = Animation("cut.qnm");
    Playing viewer(path);
    viewer.PlayOn();
    // Keep the red planes of frames 0 to 3; every green and blue plane is gone.
    QCOMPARE(::truncate(path.c_str(), 20 + 4 * kPlane), 0);
    viewer.PlayOn();
    viewer.form.Command3->click();
    for (int k = 0; k < kFrames; ++k) {
        viewer.form.HScroll1->SetValue(std::int16_t(k));
        Tick(viewer.form); // a tick draws the next frame again, straight from the file
        const int shown = viewer.form.HScroll1->Value();
        QCOMPARE(viewer.form.windowTitle(), QString::number(shown));
        QCOMPARE(Centre(viewer.form), shown < 4 ? qRgb(FlatColour(shown).r, 0, 0) : qRgb(0, 0, 0));
    }
}

void TestFileChanges::emptiedWhilePlaying()
{
    const std::string path = Animation("emptied.qnm");
    Playing viewer(path);
    viewer.PlayOn();
    QCOMPARE(::truncate(path.c_str(), 0), 0);
    viewer.PlayOn();
    Tick(viewer.form);
    QCOMPARE(Centre(viewer.form), qRgb(0, 0, 0));
    QCOMPARE(viewer.state.FrameCount, kFrames);
}

void TestFileChanges::replacedByRenameKeepsPlayingTheOpenFile()
{
    const std::string path = Animation("renamed.qnm");
    Playing viewer(path);
    viewer.PlayOn();
    // What a download manager or an editor saving the file does: a new file takes the name.
    const std::string other = dir_.Write("other.qnm", QnmWriter::Encode(2, 2, 3, [](int, int, int) {
                                             return Fixtures::Rgb{1, 2, 3};
                                         }));
    QCOMPARE(std::rename(other.c_str(), path.c_str()), 0);
    viewer.PlayOn();
    viewer.form.Command3->click();
    viewer.form.HScroll1->SetValue(7);
    QCOMPARE(Centre(viewer.form), Opaque(FlatColour(7)));
}

void TestFileChanges::overwrittenInPlaceKeepsTheLoadedSizes()
{
    const std::string path = Animation("overwritten.qnm");
    Playing viewer(path);
    viewer.PlayOn();
    // A shorter animation of another size written over the same file: the viewer goes on with
    // the header it loaded and reads whatever bytes now sit at its offsets.
    const auto smaller = QnmWriter::Encode(3, 3, 2, [](int, int, int) {
        return Fixtures::Rgb{9, 9, 9};
    });
    QVERIFY(QnmWriter::WriteFile(path, smaller));
    viewer.PlayOn();
    QCOMPARE(viewer.state.MaxX, kWidth - 1);
    QCOMPARE(viewer.state.RedPlane.size(), std::size_t(kPlane));
    viewer.form.Command3->click();
    viewer.form.HScroll1->SetValue(kFrames - 1); // its planes lie past the new end
    QCOMPARE(Centre(viewer.form), qRgb(0, 0, 0));
}

void TestFileChanges::aTickReadsItsFrameOnceUntilTheFileChanges()
{
    constexpr int plane = kCountedWidth * kCountedHeight;
    const std::string path = dir_.Path("counted.qnm");
    // A file changed a moment ago may change again within the same step of its change time.
    QVERIFY(WaitUntilSettled(path));
    Playing viewer(path);
    viewer.form.Command3->click();
    const QImage& image = viewer.form.Picture1->Image();
    const auto centre = [&] { return image.pixel(image.width() / 2, image.height() / 2); };

    const std::uint64_t before = BytesRead();
    Tick(viewer.form); // moves the bar (one draw), then draws the same frame again
    const std::uint64_t read = BytesRead() - before;
    QVERIFY2(read >= 3 * plane && read < 4 * plane, std::to_string(read).c_str());

    // The change time moves in steps of a clock tick: write in a later one.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int shown = viewer.form.HScroll1->Value();
    const std::vector<std::uint8_t> red(plane, 0x7F);
    const int fd = ::open(path.c_str(), O_WRONLY);
    QVERIFY(fd >= 0);
    QCOMPARE(::pwrite(fd, red.data(), red.size(), 20 + off_t{shown} * plane), ssize_t{plane});
    ::close(fd);
    QVERIFY(QMetaObject::invokeMethod(&viewer.form, "HScroll1_Change"));
    const Fixtures::Rgb flat = FlatColour(shown);
    QCOMPARE(centre() | 0xFF000000u, qRgb(0x7F, flat.g, flat.b));
}

// The tick draws its frame twice; the second draw keeps the picture only when it would draw the
// same pixels. Whatever happens between the two draws, the picture after the tick is the one a
// viewer opening the file as it now is shows for that frame, in the same size and zoom.
void TestFileChanges::aTickKeepsItsPictureOnlyWhenNothingChanged_data()
{
    QTest::addColumn<QString>("between");  // what happens between the tick's two draws
    QTest::addColumn<bool>("justWritten"); // the file changed a moment before the tick
    QTest::addColumn<int>("draws");        // into the picture during the tick
    QTest::newRow("nothing") << "" << false << 1;
    QTest::newRow("the frame rewritten") << "rewrite" << false << 2;
    QTest::newRow("the frame rewritten twice in a moment") << "rewrite" << true << 2;
    // The zoom draws the frame at once; the tick's second draw then finds it on screen.
    QTest::newRow("a zoom step") << "zoom" << false << 2;
    QTest::newRow("a resize") << "resize" << false << 2;
}

void TestFileChanges::aTickKeepsItsPictureOnlyWhenNothingChanged()
{
    QFETCH(QString, between);
    QFETCH(bool, justWritten);
    QFETCH(int, draws);
    const std::string path = dir_.Path(std::string("kept ") + QTest::currentDataTag() + ".qnm");
    QVERIFY(WaitUntilSettled(path));
    Module1::ViewerState state;
    Form1 form(state, path);
    form.HScroll1->SetValue(2);
    const int next = 3;
    if (justWritten) {
        QVERIFY(Overwrite(path, next, {1, 2, 3}));
    }

    const auto act = [&](Form1& f) {
        if (between == "zoom") {
            QTest::keyClicks(&f, "2");
        } else if (between == "resize") {
            f.Picture1->resize(200, 150);
        }
    };
    const QMetaObject::Connection hook = connect(form.HScroll1, &ScrollBar::Change, [&] {
        if (between == "rewrite") {
            QVERIFY(Overwrite(path, next, {0x51, 0x62, 0x73}));
        }
        act(form);
    });
    const int before = form.Picture1->DrawCount();
    Tick(form);
    disconnect(hook);
    QCOMPARE(form.HScroll1->Value(), next);
    QCOMPARE(form.Picture1->DrawCount() - before, draws);

    Module1::ViewerState fresh;
    Form1 reference(fresh, path);
    act(reference);
    reference.HScroll1->SetValue(next);
    QCOMPARE(form.Picture1->Image(), reference.Picture1->Image());
    if (between == "rewrite") {
        QCOMPARE(Centre(form), qRgb(0x51, 0x62, 0x73));
    }
}

QTEST_MAIN(TestFileChanges)
#include "tst_file_changes.moc"
