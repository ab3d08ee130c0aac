// The size an exported chart is written at: width and height in pixels and, for a PNG, the
// resolution (pixels per inch) it is rendered for. GUI thread only.
#pragma once

#include <QDialog>
#include <QSize>

class QSpinBox;

class ExportSizeDialog : public QDialog
{
    Q_OBJECT

public:
    // size: the figure's size in logical pixels (at 96 per inch); dpi: the PNG's resolution, whose
    // field is shown only when png.
    ExportSizeDialog(QSize size, int dpi, bool png, QWidget* parent = nullptr);

    QSize chosenSize() const;
    int chosenDpi() const;

    QSpinBox* widthSpinBox = nullptr;
    QSpinBox* heightSpinBox = nullptr;
    QSpinBox* dpiSpinBox = nullptr;
};
