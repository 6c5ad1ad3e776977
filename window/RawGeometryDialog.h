// SPDX-License-Identifier: MIT
// The question asked of a raw video file whose name does not settle its geometry: width, height,
// sample format and rate, filled in with the best guess, under the line that says why it is only
// a guess. The fields are public so that a test can fill them and accept, as a user would.
#pragma once

#include "core/RawGeometry.h"

#include <QDialog>
#include <optional>
#include <string>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpinBox;

class RawGeometryDialog : public QDialog
{
    Q_OBJECT
public:
    // For the file `fileName` of `length` bytes.
    RawGeometryDialog(QWidget* parent, const QString& fileName, std::int64_t length,
                      const RawGeometry::Guess& guess);

    // What the fields describe; nothing while they describe no geometry (a rate that is no
    // number), when OK cannot be pressed either.
    std::optional<RawGeometry::Geometry> Chosen() const;

    // Shows the dialog for the file at `path` and waits: the geometry chosen, or nothing when
    // cancelled.
    static std::optional<RawGeometry::Geometry> Ask(QWidget* parent, const std::string& path,
                                                    const RawGeometry::Guess& guess);

    QLabel* const reason;
    QSpinBox* const widthBox;
    QSpinBox* const heightBox;
    QComboBox* const formatBox;
    QLineEdit* const rateBox;
    QLabel* const framesLine; // what the fields make of the file's length
    QDialogButtonBox* const buttons;

private:
    void Prefill(const RawGeometry::Guess& guess);
    void FieldsChanged();

    std::int64_t length_;
};
