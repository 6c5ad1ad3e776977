// SPDX-License-Identifier: MIT
#include "window/RawGeometryDialog.h"

#include "core/CommandLine.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <filesystem>

namespace {

// Sides as large as a raw file can hold; the memory budget refuses what cannot be shown.
constexpr int kMaxSide = 1 << 16;

// A whole rate is shown bare and any other as a fraction: {25, 1} gives "25" and {30000, 1001}
// gives "30000/1001", which the rate box reads back through CommandLine::RateOf.
QString RateText(const RawGeometry::Rate& rate)
{
    if (rate.den == 1) {
        return QString::number(rate.num);
    }
    return QString("%1/%2").arg(rate.num).arg(rate.den);
}

// Width and height both come from here, so neither can be 0 or pass kMaxSide, which is 65536.
QSpinBox* SideBox()
{
    auto* box = new QSpinBox;
    box->setRange(1, kMaxSide);
    return box;
}

} // namespace

RawGeometryDialog::RawGeometryDialog(QWidget* parent, const QString& fileName, std::int64_t length,
                                     const RawGeometry::Guess& guess)
    : QDialog(parent), reason(new QLabel), widthBox(SideBox()), heightBox(SideBox()),
      formatBox(new QComboBox), rateBox(new QLineEdit), framesLine(new QLabel),
      buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel)),
      length_(length)
{
    setWindowTitle(tr("Raw video: %1").arg(fileName));
    reason->setText(QString::fromStdString(guess.reason));
    reason->setWordWrap(true);
    // Every known format is listed in the order KnownFormats gives. Prefill picks one by its text,
    // so this list must be filled before Prefill runs.
    for (const auto& format : RawVideo::KnownFormats()) {
        formatBox->addItem(
            QString::fromLatin1(format.name.data(), static_cast<qsizetype>(format.name.size())));
    }
    auto* form = new QFormLayout;
    form->addRow(tr("Width"), widthBox);
    form->addRow(tr("Height"), heightBox);
    form->addRow(tr("Sample format"), formatBox);
    form->addRow(tr("Frames per second"), rateBox);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(reason);
    layout->addLayout(form);
    layout->addWidget(framesLine);
    layout->addWidget(buttons);
    // Prefill runs before the connections below, so filling the fields raises no FieldsChanged
    // halfway through construction.
    Prefill(guess);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(widthBox, &QSpinBox::valueChanged, this, &RawGeometryDialog::FieldsChanged);
    connect(heightBox, &QSpinBox::valueChanged, this, &RawGeometryDialog::FieldsChanged);
    connect(formatBox, &QComboBox::currentIndexChanged, this, &RawGeometryDialog::FieldsChanged);
    connect(rateBox, &QLineEdit::textChanged, this, &RawGeometryDialog::FieldsChanged);
    // Nothing was connected while the fields were prefilled, so this one call sets the OK button
    // and the frames line for the first time.
    FieldsChanged();
}

void RawGeometryDialog::Prefill(const RawGeometry::Guess& guess)
{
    // With no guess at all, what FFmpeg assumes of raw video at the commonest size.
    const RawGeometry::Geometry start = guess.best.value_or(
        RawGeometry::Geometry{1920, 1080, RawVideo::FindFormat("yuv420p"), {}, 0});
    widthBox->setValue(start.width);
    heightBox->setValue(start.height);
    formatBox->setCurrentText(QString::fromLatin1(
        start.format->name.data(), static_cast<qsizetype>(start.format->name.size())));
    rateBox->setText(RateText(start.rate));
}

// The text is trimmed before it is parsed, so " 25 " is read as 25. Any field that yields no rate,
// no known format or no frame size gives nothing.
std::optional<RawGeometry::Geometry> RawGeometryDialog::Chosen() const
{
    const auto rate = CommandLine::RateOf(rateBox->text().trimmed().toStdString());
    const auto* format = RawVideo::FindFormat(formatBox->currentText().toStdString());
    if (!rate || format == nullptr) {
        return std::nullopt;
    }
    // Frames counts whole frames only, and a negative length counts as 0. For example, a 1000-byte
    // file with 300-byte frames gives 3.
    const auto bytes = format->FrameBytes(widthBox->value(), heightBox->value());
    if (!bytes) {
        return std::nullopt;
    }
    return RawGeometry::Geometry{widthBox->value(), heightBox->value(), format, *rate,
                                 std::max<std::int64_t>(length_, 0) / *bytes};
}

void RawGeometryDialog::FieldsChanged()
{
    const auto chosen = Chosen();
    // OK can be pressed only while Chosen describes a geometry, so Ask never returns an accepted
    // dialog with nothing chosen.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(chosen.has_value());
    if (!chosen) {
        framesLine->setText(tr("The rate is not a number of frames per second."));
        return;
    }
    // Chosen already got a frame size from FrameBytes for these same sizes, so it has one here
    // too. Rest is the leftover: for 1000 bytes in 300-byte frames, 100.
    const std::int64_t bytes = *chosen->format->FrameBytes(chosen->width, chosen->height);
    const std::int64_t rest = std::max<std::int64_t>(length_, 0) % bytes;
    QString text =
        chosen->frames == 1 ? tr("1 whole frame") : tr("%1 whole frames").arg(chosen->frames);
    if (rest != 0) {
        text += tr("; the last %1 bytes make no whole frame and are left out").arg(rest);
    }
    framesLine->setText(text);
}

std::optional<RawGeometry::Geometry>
RawGeometryDialog::Ask(QWidget* parent, const std::string& path, const RawGeometry::Guess& guess)
{
    std::error_code error;
    // With an error_code, file_size reports failure instead of throwing. An unreadable size
    // becomes a length of 0, and so 0 frames.
    const auto length = std::filesystem::file_size(path, error);
    const QString name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).fileName();
    RawGeometryDialog dialog(parent, name, error ? 0 : static_cast<std::int64_t>(length), guess);
    // exec blocks until the dialog closes. The fields are read again only after OK, which
    // FieldsChanged enables only while Chosen has a value.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.Chosen();
}
