/*
 * Carries out two menu actions that write the result tables to disk. Both follow one path: check
 * that an export is possible, ask for a place, fetch the tables through the needs callback, hand
 * them to the writer and report in the status bar, with a box on failure. The same check decides
 * whether the actions are enabled, and it runs again with each change the shared results record
 * announces.
 */
#include "results/ResultsExport.h"

#include "export/CsvWriter.h"
#include "export/WorkbookWriter.h"
#include "files/FileDialogs.h"
#include "results/ShownResults.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QStatusBar>
#include <utility>

using namespace Qt::Literals::StringLiterals;

ResultsExport::ResultsExport(Needs needs, QAction* exportCsv, QAction* exportWorkbook, QObject* parent)
    : QObject(parent)
    , m_needs(std::move(needs))
    , m_csv(exportCsv)
    , m_workbook(exportWorkbook)
{
    connect(m_csv, &QAction::triggered, this, &ResultsExport::exportResultsAsCsv);
    connect(m_workbook, &QAction::triggered, this, &ResultsExport::exportResultsAsWorkbook);
    // Nothing here watches the tables themselves, so whoever fills or empties them has to announce
    // the change, or the entries keep their old state.
    connect(m_needs.shown, &ShownResults::changed, this, &ResultsExport::updateActions);
    // No change has been announced yet, so the starting state is set by hand.
    updateActions();
}

bool ResultsExport::canExport() const
{
    // While a run is in progress the tables are half full.
    return !m_needs.shown->running && m_needs.hasRows();
}

void ResultsExport::updateActions()
{
    const bool enabled = canExport();
    m_csv->setEnabled(enabled);
    m_workbook->setEnabled(enabled);
}

void ResultsExport::exportResultsAsCsv()
{
    // Checked again here because the slot is public and can be called without the menu entry.
    if (!canExport())
        return;
    const QString folder
        = m_needs.dialogs->chooseFolder(u"Export"_s, QDir::homePath(), u"Export Results as CSV: Choose a Folder"_s);
    if (folder.isEmpty())
        return;
    const auto written = zz::writeCsvFiles(QDir::cleanPath(folder).toStdString(), m_needs.tables());
    if (!written) {
        m_needs.statusbar->showMessage(u"Export failed."_s);
        m_needs.criticalBox(QString::fromStdString(written.error().message()));
        return;
    }
    // The status bar names the files without their folder, which the message gives once.
    QStringList names;
    for (const std::string& path : *written)
        names << QFileInfo(QString::fromStdString(path)).fileName();
    // Both values go into one arg call, so a folder whose name contains "%2" is not filled in a
    // second time.
    m_needs.statusbar->showMessage(
        u"Results exported to %1: %2"_s.arg(QDir::toNativeSeparators(QDir::cleanPath(folder)), names.join(u", "_s)));
}

void ResultsExport::exportResultsAsWorkbook()
{
    if (!canExport())
        return;
    QString path = m_needs.dialogs->chooseSaveFile(u"Export"_s, m_needs.window, u"Export Results as Workbook"_s,
                                                   u"results.xlsx"_s, u"Excel Workbook (*.xlsx)"_s);
    if (path.isEmpty())
        return;
    // The ending is added, not exchanged: "results" becomes "results.xlsx", "results.xls" becomes
    // "results.xls.xlsx", and "results.XLSX" stays as it is.
    if (QFileInfo(path).suffix().compare(u"xlsx"_s, Qt::CaseInsensitive) != 0)
        path += u".xlsx"_s;
    std::vector<zz::ExportTable> tables = m_needs.tables();
    // Results opened without their run manifest have no settings to tell.
    if (m_needs.shown->lastRunSettingsKnown)
        tables.push_back(zz::settingsTable(m_needs.shown->lastRunSettings));
    if (const zz::Status status = zz::writeWorkbook(path.toStdString(), tables); !status) {
        m_needs.statusbar->showMessage(u"Export failed."_s);
        m_needs.criticalBox(QString::fromStdString(status.error().message()));
        return;
    }
    m_needs.statusbar->showMessage(u"Results exported to %1"_s.arg(QDir::toNativeSeparators(path)));
}
