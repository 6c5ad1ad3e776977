#include "tests/support/ModalAnswerer.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

ModalAnswerer::ModalAnswerer()
{
    // The poll runs inside the dialog's own event loop.
    connect(&poll_, &QTimer::timeout, this, &ModalAnswerer::Poll);
    poll_.start(5);
}

void ModalAnswerer::Poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        messages << box->text();
        titles << box->windowTitle();
        if (onMessage_) {
            onMessage_();
        }
        box->accept();
    } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        ++fileDialogsAnswered;
        if (fileAnswer_.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(fileAnswer_);
            QMetaObject::invokeMethod(dialog, "accept");
        }
    }
}
