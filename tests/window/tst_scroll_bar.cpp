// SPDX-License-Identifier: MIT
// The frame scroll bar is redrawn on every playback tick. It draws through a clipped painter so
// that Qt writes its pixels on the calling thread; it must still look exactly as the style draws
// a plain scroll bar.
#include "tests/support/ScrollBarParts.h"
#include "window/ScrollBar.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QThreadPool>

namespace {

// A bar as wide as the one under a 1920-pixel picture, whose translucent groove edges Qt would
// otherwise blend in many small pieces on its thread pool.
constexpr QRect kBar(148, 4, 1772, 21);

// Threads of Qt's global pool, running or idle: Qt names them so.
int PoolThreads()
{
    int count = 0;
    const QDir tasks("/proc/self/task");
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task) + "/comm");
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "Thread (pooled)") {
            ++count;
        }
    }
    return count;
}

template <class Bar> void SetUp(Bar& bar, int value)
{
    bar.setGeometry(kBar);
    bar.setRange(0, 23);
    bar.setPageStep(5);
    bar.setValue(value);
}

enum class Input { None, ThumbPressed, Disabled };

// Puts the bar in the state `input` describes, as a user would.
void Apply(QScrollBar& bar, Input input)
{
    switch (input) {
    case Input::None:
        return;
    case Input::ThumbPressed:
        QTest::mousePress(&bar, Qt::LeftButton, {},
                          Fixtures::ScrollBarPart(&bar, QStyle::SC_ScrollBarSlider).center());
        return;
    case Input::Disabled:
        bar.setEnabled(false);
        return;
    }
}

} // namespace

class TestScrollBar : public QObject
{
    Q_OBJECT

private slots:
    void playbackRedrawsTheBarOnTheCallingThread();
    void looksAsTheStyleDrawsAPlainBar_data();
    void looksAsTheStyleDrawsAPlainBar();
};

// First in this program, before anything else could have started Qt's pool.
void TestScrollBar::playbackRedrawsTheBarOnTheCallingThread()
{
    QWidget window;
    window.resize(kBar.right() + 5, kBar.bottom() + 5);
    ScrollBar bar(&window);
    SetUp(bar, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(PoolThreads(), 0);
    for (std::int16_t frame = 0; frame < 48; ++frame) {
        bar.SetValue(static_cast<std::int16_t>(frame % 24));
        QCoreApplication::processEvents();
    }
    QCOMPARE(PoolThreads(), 0);
}

void TestScrollBar::looksAsTheStyleDrawsAPlainBar_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<Input>("input");
    QTest::newRow("first frame") << 0 << Input::None;
    QTest::newRow("in the middle") << 11 << Input::None;
    QTest::newRow("last frame") << 23 << Input::None;
    QTest::newRow("disabled") << 7 << Input::Disabled;
    // Last: the pointer stays where it pressed, and would light up a bar of the next row.
    QTest::newRow("thumb held") << 11 << Input::ThumbPressed;
}

void TestScrollBar::looksAsTheStyleDrawsAPlainBar()
{
    QFETCH(int, value);
    QFETCH(Input, input);
    QWidget window;
    window.resize(kBar.right() + 5, 2 * kBar.bottom() + 10);
    ScrollBar ours(&window);
    QScrollBar plain(Qt::Horizontal, &window);
    SetUp(ours, value);
    SetUp(plain, value);
    plain.move(kBar.left(), kBar.bottom() + 5);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Apply(ours, input);
    Apply(plain, input);
    QCOMPARE(ours.grab().toImage(), plain.grab().toImage());
}

QTEST_MAIN(TestScrollBar)
#include "tst_scroll_bar.moc"
