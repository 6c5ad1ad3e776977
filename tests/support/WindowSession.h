// SPDX-License-Identifier: MIT
// The real window with an animation open, and what answers its dialogs, for the widget tests
// that compare it with a second animation.
#pragma once

#include "tests/support/ModalAnswerer.h"
#include "window/Form1.h"

#include <QTest>
#include <string>

struct WindowSession
{
    explicit WindowSession(const std::string& path) : form(state, path) {}

    // Opens `path` as B, as a user would: Ctrl+Shift+O and the file dialog.
    void OpenB(const std::string& path)
    {
        answerer.AnswerFileDialogWith(QString::fromStdString(path));
        QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    }

    ModalAnswerer answerer;
    Module1::ViewerState state;
    Form1 form;
};
