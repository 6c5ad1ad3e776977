// SPDX-License-Identifier: MIT
#include "window/FileDialog.h"

#include <QFileDialog>

QString FileDialog::QtFilter() const
{
    const auto bar = filter_.indexOf(u'|');
    if (bar < 0) {
        return filter_;
    }
    return filter_.left(bar) + " (" + filter_.mid(bar + 1) + ")";
}

void FileDialog::ShowOpen(QWidget* parent, const QString& folder)
{
    QFileDialog dialog(parent, QObject::tr("Load animation"), folder, QtFilter());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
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
    const QString pattern = filter_.mid(filter_.indexOf(u'|') + 1);
    if (pattern.startsWith(QLatin1String("*."))) {
        dialog.setDefaultSuffix(pattern.mid(2));
    }
    dialog.selectFile(proposal);
    fileName_.clear();
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        fileName_ = dialog.selectedFiles().constFirst();
    }
}
