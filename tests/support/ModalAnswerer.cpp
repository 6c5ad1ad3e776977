// SPDX-License-Identifier: MIT
#include "tests/support/ModalAnswerer.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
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
        if (dialog == answered_) {
            // Still open after our answer (it refused the name): give up rather than loop.
            ++fileDialogsRefusingAnswer;
            dialog->reject();
            return;
        }
        answered_ = dialog;
        ++fileDialogsAnswered;
        fileDialogTitles << dialog->windowTitle();
        fileDialogProposals << dialog->selectedFiles().value(0);
        fileDialogFolders << dialog->directory().absolutePath();
        if (fileAnswer_.isEmpty()) {
            dialog->reject();
            return;
        }
        // The name box completes names from a folder listing read in another thread; a late
        // completion could change the typed name.
        if (auto* nameEdit = dialog->findChild<QLineEdit*>("fileNameEdit")) {
            nameEdit->setCompleter(nullptr);
        }
        dialog->selectFile(fileAnswer_);
        QMetaObject::invokeMethod(dialog, "accept");
    }
}
