#include "window/DesktopInput.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <utility>

namespace {

bool IsViewerKey(int key)
{
    return key == Qt::Key_Space || key == Qt::Key_Left || key == Qt::Key_Right ||
           key == Qt::Key_Home || key == Qt::Key_End;
}

// The first local file among the dragged URLs, or an empty text.
QString LocalFile(const QMimeData* data)
{
    if (data == nullptr) {
        return {};
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            return url.toLocalFile();
        }
    }
    return {};
}

} // namespace

DesktopInput::DesktopInput(QWidget* window, QWidget* rateBox) : QObject(window), rateBox_(rateBox)
{
    window->setAcceptDrops(true);
    // A click on the picture, which takes no focus itself, gives it to the window: a way out of
    // the rate box for the keys.
    window->setFocusPolicy(Qt::ClickFocus);
    // A file dropped on the rate box loads like one dropped anywhere else, rather than typing
    // its URL into the rate.
    rateBox->setAcceptDrops(false);
    window->installEventFilter(this);
    // Buttons and the scroll bar would take Space and the arrows for themselves.
    for (QWidget* control : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control != rateBox) {
            control->installEventFilter(this);
        }
    }
}

bool DesktopInput::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        return OnKey(static_cast<const QKeyEvent&>(*event));
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return OnDrop(event);
    default:
        return QObject::eventFilter(watched, event);
    }
}

bool DesktopInput::OnKey(const QKeyEvent& event)
{
    // A key the rate box ignored travels on to the window; it still belongs to the rate box.
    if (rateBox_->hasFocus() || !IsViewerKey(event.key()) ||
        (event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return false;
    }
    if (!event.isAutoRepeat()) {
        emit KeyDown(event.key());
        return true;
    }
    // Only the arrows repeat (Space would flicker between playing and stopped). Repeats that
    // arrive before the last one has run merge into it.
    if (event.key() == Qt::Key_Left || event.key() == Qt::Key_Right) {
        if (pendingRepeat_ == 0) {
            QMetaObject::invokeMethod(this, &DesktopInput::RunRepeat, Qt::QueuedConnection);
        }
        pendingRepeat_ = event.key();
    }
    return true;
}

void DesktopInput::RunRepeat()
{
    const int key = std::exchange(pendingRepeat_, 0);
    if (key != 0) {
        emit KeyDown(key);
    }
}

bool DesktopInput::OnDrop(QEvent* event)
{
    auto* drop = static_cast<QDropEvent*>(event); // DragEnter and DragMove derive from QDropEvent
    const QString path = LocalFile(drop->mimeData());
    if (path.isEmpty()) {
        return false;
    }
    drop->acceptProposedAction();
    if (event->type() == QEvent::Drop) {
        QMetaObject::invokeMethod(
            this, [this, path] { emit FileDropped(path); }, Qt::QueuedConnection);
    }
    return true;
}
