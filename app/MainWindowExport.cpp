// The main window's export of the result tables: the File menu's two entries, which take the tables
// as shown and hand them to the engine's CSV and workbook writers.
#include "CopyContentsTableWidget.h"
#include "MainWindow.h"
#include "export/CsvWriter.h"
#include "export/WorkbookWriter.h"
#include "helpers/ConcordancePanel.h"
#include "helpers/TableExportData.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QStatusBar>
#include <QTableView>

using namespace Qt::Literals::StringLiterals;

// Connects the two export entries, keeps them enabled only while there is something to export, and
// writes the tables out. Both exports check canExport() again, ask for a destination, where an
// empty answer ends them quietly, and then collect the tables through resultTables(). A failed
// write shows in the status bar and in a box. Nothing here watches the tables or workThread, so
// code that changes either has to call updateExportActions() afterwards, as the run, Clear and
// Open Results do.
void MainWindow::setupExportActions()
{
    connect(actionExport_Csv, &QAction::triggered, this, &MainWindow::exportResultsAsCsv);
    connect(actionExport_Workbook, &QAction::triggered, this, &MainWindow::exportResultsAsWorkbook);
    updateExportActions();
}

bool MainWindow::canExport() const
{
    // While a run is in progress the tables are half full.
    if (workThread != nullptr)
        return false;
    // One table with rows is enough; concordance lines alone do not count.
    for (const CopyContentsTableWidget* table : {tableWidgetResults, tableWidgetFileKeywords, tableWidgetKeywords})
        if (table->rowCount() > 0)
            return true;
    return false;
}

void MainWindow::updateExportActions()
{
    const bool enabled = canExport();
    actionExport_Csv->setEnabled(enabled);
    actionExport_Workbook->setEnabled(enabled);
}

std::vector<zz::ExportTable> MainWindow::resultTables() const
{
    // The three result tables go in even when empty, the concordance only when it has lines, so
    // the writers get three or four tables.
    std::vector<zz::ExportTable> tables;
    tables.push_back(exportTable(tableWidgetResults, "Ranking"));
    tables.push_back(exportTable(tableWidgetFileKeywords, "File keywords"));
    tables.push_back(exportTable(tableWidgetKeywords, "Keywords"));
    if (concordancePanel->model->lineCount() > 0)
        tables.push_back(exportTable(concordancePanel->view, "Concordance"));
    return tables;
}

void MainWindow::exportResultsAsCsv()
{
    // startProcessing sets workThread before threadStarted disables the entries, so a trigger in
    // between is turned away here.
    if (!canExport())
        return;
    const QString folder = loadFileIOGUI.chooseFolder(this, u"Export Results as CSV: Choose a Folder"_s);
    if (folder.isEmpty())
        return;
    const auto written = zz::writeCsvFiles(QDir::cleanPath(folder).toStdString(), resultTables());
    if (!written) {
        statusbar->showMessage(u"Export failed."_s);
        criticalBox(QString::fromStdString(written.error().message()));
        return;
    }
    // The message gives the folder once, so the written paths are cut to their file names.
    QStringList names;
    for (const std::string& path : *written)
        names << QFileInfo(QString::fromStdString(path)).fileName();
    statusbar->showMessage(
        u"Results exported to %1: %2"_s.arg(QDir::toNativeSeparators(QDir::cleanPath(folder)), names.join(u", "_s)));
}

void MainWindow::exportResultsAsWorkbook()
{
    if (!canExport())
        return;
    QString path = loadFileIOGUI.saveFileName(this, u"Export Results as Workbook"_s,
                                              QDir(loadFileIOGUI.load_directory).filePath(u"results.xlsx"_s),
                                              u"Excel Workbook (*.xlsx)"_s);
    if (path.isEmpty())
        return;
    // The suffix is appended, not replaced: "results" becomes "results.xlsx" and "a.csv" becomes
    // "a.csv.xlsx", while "A.XLSX" stays as it is.
    if (QFileInfo(path).suffix().compare(u"xlsx"_s, Qt::CaseInsensitive) != 0)
        path += u".xlsx"_s;
    // Not const, since the settings may follow as the last table.
    std::vector<zz::ExportTable> tables = resultTables();
    // Results opened without their run manifest have no settings to tell.
    if (lastRunSettingsKnown)
        tables.push_back(zz::settingsTable(lastRunSettings));
    if (const zz::Status status = zz::writeWorkbook(path.toStdString(), tables); !status) {
        statusbar->showMessage(u"Export failed."_s);
        criticalBox(QString::fromStdString(status.error().message()));
        return;
    }
    statusbar->showMessage(u"Results exported to %1"_s.arg(QDir::toNativeSeparators(path)));
}
