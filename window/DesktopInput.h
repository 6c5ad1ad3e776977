// SPDX-License-Identifier: MIT
// Keyboard, mouse and dropped files for the main window, as the key table (KeyTable.h) says.
// Watches the window and its controls; the rate box is left to itself, and a key it does not use
// (Ctrl+O, Esc, ...) reaches the window and acts there.
//   KeyDown:         a key of the table was pressed where it applies: anywhere but on a focused
//                    button (which Space, Return and Enter press) and not a key the rate box used.
//                    A held repeating key gives at most one action per pass of the event loop, so
//                    a frame that draws slower than the key repeats leaves no backlog.
//   PictureDblClick: the picture was double-clicked with the left button.
//   PictureWheel:    the wheel turned over the picture by whole notches, positive towards the
//                    user (later frames); fine-grained wheels add up to notches.
//   PictureZoom:     the same with Ctrl held, positive away from the user (zoom in), with the
//                    pointer's position on the picture.
//   PictureDrag:     the pointer moved by `delta` with the left button held on the picture
//                    (`held`), or the button was let go (`held` false, no move).
//   PicturePointer:  the pointer moved over the picture (its position) or left it (nothing).
//   FileDropped:     a local file was dropped; `path` holds its name's bytes exactly as the file
//                    system has them. Raised after the drop has finished, so a message box shown
//                    while loading does not hold the dragging application.
//   DropRefused:     something was dropped that names no local file; `reason` says why.
#pragma once

#include "window/KeyTable.h"

#include <QKeyCombination>
#include <QObject>
#include <QPointF>
#include <QString>
#include <optional>
#include <string>
#include <vector>

class QDropEvent;
class QKeyEvent;
class QWheelEvent;
class QWidget;

class DesktopInput : public QObject
{
    Q_OBJECT
public:
    DesktopInput(QWidget* window, QWidget* rateBox, QWidget* picture);

signals:
    void KeyDown(KeyTable::Action action);
    void PictureDblClick();
    void PictureWheel(int notches);
    void PictureZoom(int notches, QPointF position);
    void PictureDrag(QPointF delta, bool held);
    void PicturePointer(std::optional<QPointF> position);
    void FileDropped(const std::string& path);
    void DropRefused(const QString& reason);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Binding
    {
        QKeyCombination key;
        KeyTable::Action action;
        bool repeats;
    };

    bool OnKey(QObject* watched, const QKeyEvent& event);
    bool OnWheel(const QWheelEvent& event);
    bool OnMouse(const QEvent& event);
    bool OnDrop(QDropEvent& event);
    void RunRepeat();
    const Binding* Find(const QKeyEvent& event) const;

    QWidget* const picture_;
    std::vector<Binding> bindings_;
    std::optional<KeyTable::Action> pendingRepeat_; // waits for the event loop
    int wheelEighths_ = 0;                          // wheel turn not yet a whole notch
    int zoomEighths_ = 0;                           // the same with Ctrl held
    std::optional<QPointF> dragFrom_;               // the left button is held on the picture
};
