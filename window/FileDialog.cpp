// SPDX-License-Identifier: MIT
#include "window/FileDialog.h"

#include <QFileDialog>

// Splits on '|' and pairs each description with the pattern after it, so "QNM|*.qnm|Raw
// video|*.y4m *.yuv" becomes "QNM (*.qnm);;Raw video (*.y4m *.yuv)". Text with no '|' is passed on
// unchanged, and a last description with no pattern after it is left out.
QString FileDialog::QtFilter() const
{
    const QStringList parts = filter_.split(u'|');
    if (parts.size() < 2) {
        return filter_;
    }
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        filters << parts[i] + " (" + parts[i + 1] + ")";
    }
    return filters.join(";;");
}

void FileDialog::ShowOpen(QWidget* parent, const QString& folder)
{
    QFileDialog dialog(parent, QObject::tr("Load animation"), folder, QtFilter());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Cleared before the dialog runs, so a cancel leaves FileName() empty rather than holding the
    // previous choice.
    fileName_.clear();
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        fileName_ = dialog.selectedFiles().constFirst();
    }
}

void FileDialog::ShowSave(QWidget* parent, const QString& proposal)
{
    QFileDialog dialog(parent, QObject::tr("Save frame"), QString(), QtFilter());
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Only the first pair's pattern gives the suffix: "QNM|*.qnm" gives "*.qnm", and "qnm" is what
    // gets added to a typed name.
    const QString pattern = filter_.section(u'|', 1, 1);
    if (pattern.startsWith(QLatin1String("*."))) {
        dialog.setDefaultSuffix(pattern.mid(2));
    }
    dialog.selectFile(proposal);
    fileName_.clear();
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        fileName_ = dialog.selectedFiles().constFirst();
    }
}
