// SPDX-License-Identifier: MIT
// A modal file dialog with one filter: the Load dialog, and the dialog that saves a frame. Its
// file name is empty when cancelled.
#pragma once

#include <QString>

class QWidget;

class FileDialog
{
public:
    // A filter as "description|pattern", for example "QNM|*.qnm"; more filters follow as more
    // such pairs ("QNM|*.qnm|Raw video|*.y4m *.yuv"), the first chosen at first.
    explicit FileDialog(QString filter) : filter_(std::move(filter)) {}

    // Shows the dialog, in `folder` unless that is empty, and waits for it to close; FileName()
    // then holds the choice.
    void ShowOpen(QWidget* parent, const QString& folder = {});
    // The same for a file to write, starting at `proposal` (a folder and a name); a name typed
    // without an extension gets the filter's.
    void ShowSave(QWidget* parent, const QString& proposal);
    const QString& FileName() const { return fileName_; }
    // The filters as Qt writes them: "QNM (*.qnm)", "QNM (*.qnm);;Raw video (*.y4m *.yuv)".
    QString QtFilter() const;

private:
    QString filter_;
    QString fileName_;
};
