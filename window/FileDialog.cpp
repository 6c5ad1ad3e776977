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

void FileDialog::ShowOpen(QWidget* parent)
{
    QFileDialog dialog(parent, QObject::tr("Load animation"), QString(), QtFilter());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    fileName_.clear();
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        fileName_ = dialog.selectedFiles().constFirst();
    }
}
