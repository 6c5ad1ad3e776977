// Keyboard control and dropped files for the main window. Watches the window and its controls,
// except the rate box, which keeps every key it gets for editing the rate.
//   KeyDown:     Space, Left, Right, Home or End was pressed while the rate box lacks the focus.
//                A held arrow key gives at most one step per pass of the event loop, so a frame
//                that draws slower than the key repeats leaves no backlog after the key is let go.
//   FileDropped: a local file was dropped on the window. Raised after the drop has finished, so a
//                message box shown while loading does not hold the dragging application.
#pragma once

#include <QObject>
#include <QString>

class QKeyEvent;
class QWidget;

class DesktopInput : public QObject
{
    Q_OBJECT
public:
    DesktopInput(QWidget* window, QWidget* rateBox);

signals:
    void KeyDown(int key);
    void FileDropped(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool OnKey(const QKeyEvent& event);
    bool OnDrop(QEvent* event);
    void RunRepeat();

    QWidget* const rateBox_;
    int pendingRepeat_ = 0; // an arrow key whose repeat waits for the event loop, or 0
};
