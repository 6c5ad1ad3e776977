// SPDX-License-Identifier: MIT
// Answers the modal dialogs a test provokes, so none is ever left blocking: records the text of
// every message box and presses OK, and answers the file dialog with a chosen path (or cancels).
#pragma once

#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class ModalAnswerer : public QObject
{
    Q_OBJECT
public:
    ModalAnswerer();

    // The next file dialog selects `path` and is accepted; an empty path cancels it.
    void AnswerFileDialogWith(const QString& path) { fileAnswer_ = path; }
    // Runs while a message box is open, before it is dismissed.
    void OnMessageBox(std::function<void()> action) { onMessage_ = std::move(action); }

    QStringList messages; // texts of the message boxes answered
    QStringList titles;   // their window titles
    int fileDialogsAnswered = 0;
    QStringList fileDialogTitles;      // window titles of the file dialogs answered
    QStringList fileDialogProposals;   // the file each one had selected when it opened
    QStringList fileDialogFolders;     // the folder each one showed when it opened
    int fileDialogsRefusingAnswer = 0; // dialogs still open after being answered

private:
    void Poll();

    QTimer poll_;
    QPointer<QFileDialog> answered_;
    QString fileAnswer_;
    std::function<void()> onMessage_;
};
