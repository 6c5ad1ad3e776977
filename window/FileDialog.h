// The Load dialog: modal, filtered to animation files; its file name is empty when cancelled.
#pragma once

#include <QString>

class QWidget;

class FileDialog
{
public:
    // A filter as "description|pattern", for example "QNM|*.qnm".
    explicit FileDialog(QString filter) : filter_(std::move(filter)) {}

    // Shows the dialog and waits for it to close; FileName() then holds the choice.
    void ShowOpen(QWidget* parent);
    const QString& FileName() const { return fileName_; }
    // The filter as Qt writes it: "QNM (*.qnm)".
    QString QtFilter() const;

private:
    QString filter_;
    QString fileName_;
};
