/*
 * Asks for an export's width, height and resolution in three spin boxes. The getters read the
 * boxes as they stand, whether the dialog was accepted or cancelled, so the caller has to check
 * its result code first.
 */
#include "charts/ExportSizeDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

ExportSizeDialog::ExportSizeDialog(QSize size, int dpi, bool png, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(png ? u"Export Chart as PNG"_s : u"Export Chart as SVG"_s);
    const auto spin = [this](int low, int high, int value, const QString& suffix) {
        auto* box = new QSpinBox(this);
        // The range is set before the value because a spin box clamps to its current range, 0 to
        // 99 by default. The other way round, a width of 1000 would be cut to 99 and then raised
        // to 200.
        box->setRange(low, high);
        box->setValue(value);
        box->setSuffix(suffix);
        return box;
    };
    widthSpinBox = spin(200, 20000, size.width(), u" px"_s);
    heightSpinBox = spin(150, 20000, size.height(), u" px"_s);
    dpiSpinBox = spin(48, 1200, dpi, u" dpi"_s);
    auto* form = new QFormLayout;
    form->addRow(u"&Width:"_s, widthSpinBox);
    form->addRow(u"&Height:"_s, heightSpinBox);
    form->addRow(u"&Resolution:"_s, dpiSpinBox);
    // Hides the label along with the field. The hidden box keeps its value, so for an SVG
    // chosenDpi() still returns the dpi passed in, limited to 48 to 1200.
    form->setRowVisible(dpiSpinBox, png);
    auto* note = new QLabel(
        u"The height grows where the files need it: every file name is written whole, one line each."_s, this);
    note->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);
}

QSize ExportSizeDialog::chosenSize() const
{
    return {widthSpinBox->value(), heightSpinBox->value()};
}

int ExportSizeDialog::chosenDpi() const
{
    return dpiSpinBox->value();
}
