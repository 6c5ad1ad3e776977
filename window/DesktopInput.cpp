// SPDX-License-Identifier: MIT
#include "window/DesktopInput.h"

#include <QAbstractButton>
#include <QDropEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace {

constexpr int kEighthsPerNotch = 120; // 15 degrees, the step of most mouse wheels

bool IsReturn(const QKeyEvent& event)
{
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) &&
           (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// The file name a dropped URL gives on this computer, as the bytes the file system knows it by,
// or why there is none. Only "file" URLs without a host (or with "localhost") name local files:
// "file://host/p" is a file on another computer, not /host/p here. The name is percent-decoded
// straight to bytes, so a name that is not UTF-8 reaches the loader unchanged.
std::pair<std::string, QString> LocalFileName(const QUrl& url)
{
    const QString shown = url.toDisplayString();
    const QString host = url.host();
    if (url.scheme() != QLatin1String("file") ||
        !(host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)) {
        return {{}, QObject::tr("Only files on this computer can be opened: %1").arg(shown)};
    }
    const QByteArray name =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!name.startsWith('/') || name.contains('\0')) {
        return {{}, QObject::tr("Not a valid file name: %1").arg(shown)};
    }
    return {name.toStdString(), {}};
}

} // namespace

DesktopInput::DesktopInput(QWidget* window, QWidget* rateBox, QWidget* picture)
    : QObject(window), picture_(picture)
{
    for (const KeyTable::Row& row : KeyTable::kKeys) {
        for (const KeyTable::Key& key : row.keys) {
            if (!key.name.empty()) {
                const QKeySequence sequence = QKeySequence::fromString(
                    QString::fromUtf8(key.name.data(), static_cast<qsizetype>(key.name.size())),
                    QKeySequence::PortableText);
                bindings_.push_back({sequence[0], key.action, row.repeats});
            }
        }
    }
    window->setAcceptDrops(true);
    // A click on the picture, which takes no focus itself, gives it to the window: a way out of
    // the rate box for the keys.
    window->setFocusPolicy(Qt::ClickFocus);
    // A file dropped on the rate box loads like one dropped anywhere else, rather than typing
    // its URL into the rate.
    rateBox->setAcceptDrops(false);
    window->installEventFilter(this);
    // Buttons and the scroll bar would take the arrows and Space for themselves.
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
        return OnKey(watched, static_cast<const QKeyEvent&>(*event));
    case QEvent::MouseButtonDblClick:
        if (watched == picture_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            emit PictureDblClick();
            return true;
        }
        break;
    case QEvent::Wheel:
        if (watched == picture_) {
            return OnWheel(static_cast<const QWheelEvent&>(*event));
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::Leave:
        if (watched == picture_) {
            return OnMouse(*event);
        }
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return OnDrop(static_cast<QDropEvent&>(*event));
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

const DesktopInput::Binding* DesktopInput::Find(const QKeyEvent& event) const
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const auto find = [this, &event](Qt::KeyboardModifiers held) -> const Binding* {
        const QKeyCombination pressed(held, Qt::Key(event.key()));
        for (const Binding& binding : bindings_) {
            if (binding.key == pressed) {
                return &binding;
            }
        }
        return nullptr;
    };
    if (const Binding* exact = find(modifiers)) {
        return exact;
    }
    // Shift is part of typing "+" on most layouts: a key that types a sign matches without it.
    const bool sign = event.key() < Qt::Key_Escape && !event.text().isEmpty() &&
                      !event.text().front().isLetterOrNumber();
    if (sign && modifiers.testFlag(Qt::ShiftModifier)) {
        return find(modifiers & ~Qt::ShiftModifier);
    }
    return nullptr;
}

bool DesktopInput::OnKey(QObject* watched, const QKeyEvent& event)
{
    // A focused push button is pressed by Space (it does that itself) and by Return or Enter.
    if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
        if (event.key() == Qt::Key_Space && event.modifiers() == Qt::NoModifier) {
            return false;
        }
        if (IsReturn(event)) {
            if (!event.isAutoRepeat()) {
                button->click();
            }
            return true;
        }
    }
    const Binding* binding = Find(event);
    if (binding == nullptr) {
        return false;
    }
    if (!event.isAutoRepeat()) {
        emit KeyDown(binding->action);
        return true;
    }
    // Repeats that arrive before the last one has run merge into it; keys that do not repeat
    // (Space would flicker between playing and stopped) swallow theirs.
    if (binding->repeats) {
        if (!pendingRepeat_) {
            QMetaObject::invokeMethod(this, &DesktopInput::RunRepeat, Qt::QueuedConnection);
        }
        pendingRepeat_ = binding->action;
    }
    return true;
}

void DesktopInput::RunRepeat()
{
    if (const auto action = std::exchange(pendingRepeat_, std::nullopt)) {
        emit KeyDown(*action);
    }
}

bool DesktopInput::OnWheel(const QWheelEvent& event)
{
    if (event.modifiers().testFlag(Qt::ControlModifier)) {
        // Away from the user zooms in, as in every viewer.
        zoomEighths_ +=
            std::clamp(event.angleDelta().y(), -kEighthsPerNotch * 1000, kEighthsPerNotch * 1000);
        const int notches = zoomEighths_ / kEighthsPerNotch;
        zoomEighths_ -= notches * kEighthsPerNotch;
        if (notches != 0) {
            emit PictureZoom(notches, event.position());
        }
        return true;
    }
    // Turning the wheel towards the user (a negative angle) goes on to later frames.
    // Kept below one notch between events, so a sum of two deltas cannot overflow.
    wheelEighths_ -=
        std::clamp(event.angleDelta().y(), -kEighthsPerNotch * 1000, kEighthsPerNotch * 1000);
    const int notches = wheelEighths_ / kEighthsPerNotch;
    wheelEighths_ -= notches * kEighthsPerNotch;
    if (notches != 0) {
        emit PictureWheel(notches);
    }
    return true;
}

bool DesktopInput::OnMouse(const QEvent& event)
{
    if (event.type() == QEvent::Leave) {
        emit PicturePointer(std::nullopt);
        return false;
    }
    const auto& mouse = static_cast<const QMouseEvent&>(event);
    const QPointF at = mouse.position();
    switch (event.type()) {
    case QEvent::MouseButtonPress:
        if (mouse.button() == Qt::LeftButton) {
            dragFrom_ = at;
            emit PictureDrag({}, true);
        }
        break;
    case QEvent::MouseMove:
        if (dragFrom_ && mouse.buttons().testFlag(Qt::LeftButton)) {
            const QPointF delta = at - *dragFrom_;
            dragFrom_ = at;
            emit PictureDrag(delta, true);
        }
        emit PicturePointer(at);
        break;
    case QEvent::MouseButtonRelease:
        if (mouse.button() == Qt::LeftButton && dragFrom_) {
            dragFrom_.reset();
            emit PictureDrag({}, false);
        }
        break;
    default:
        break;
    }
    return false;
}

bool DesktopInput::OnDrop(QDropEvent& event)
{
    // While the drag moves, only the offered types are looked at: the URL list itself comes from
    // the dragging application, perhaps slowly, so it is fetched once, on the drop.
    const QMimeData* data = event.mimeData();
    if (data == nullptr || !data->hasUrls()) {
        return false;
    }
    if (event.type() != QEvent::Drop) {
        event.acceptProposedAction();
        return true;
    }
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty()) {
        event.ignore();
        return true;
    }
    QString reason;
    for (const QUrl& url : urls) {
        auto [path, refusal] = LocalFileName(url);
        if (!path.empty()) {
            event.acceptProposedAction();
            QMetaObject::invokeMethod(
                this, [this, path = std::move(path)] { emit FileDropped(path); },
                Qt::QueuedConnection);
            return true;
        }
        if (reason.isEmpty()) {
            reason = refusal;
        }
    }
    event.ignore();
    QMetaObject::invokeMethod(
        this, [this, reason] { emit DropRefused(reason); }, Qt::QueuedConnection);
    return true;
}
