// File > Export Results as CSV / as Workbook: the tables as shown handed to the engine's CSV and
// workbook writers. The two entries are enabled when no run is in progress and a table has rows.
// GUI thread only.
#pragma once

#include "export/ExportTable.h"

#include <QObject>
#include <functional>
#include <vector>

class FileDialogs;
class QAction;
class QStatusBar;
class QWidget;
class ShownResults;

class ResultsExport : public QObject
{
    Q_OBJECT

public:
    // What the export needs: the tables to write (in the files' order), whether any has rows, the
    // results' record, the dialogs, where it reports, and the window the dialogs and boxes belong
    // to. All stay the window's.
    struct Needs
    {
        std::function<std::vector<zz::ExportTable>()> tables;
        std::function<bool()> hasRows;
        ShownResults* shown = nullptr;
        FileDialogs* dialogs = nullptr; // its "Export" folder is the export's own
        QStatusBar* statusbar = nullptr;
        QWidget* window = nullptr;
        std::function<void(const QString&)> criticalBox;
    };
    // Connects the two menu entries and keeps them enabled or not.
    ResultsExport(Needs needs, QAction* exportCsv, QAction* exportWorkbook, QObject* parent);

    // CSV asks for a folder and writes a file per table into it (ranking.csv, file_keywords.csv,
    // keywords.csv, concordance.csv); the workbook asks for a file and writes a sheet per table and
    // one of the last run's settings. A cancelled dialog does nothing; a failure shows a critical box
    // with the engine's message and writes nothing; success names the files in the status bar.
    // Nothing happens while a run is in progress or when the tables are empty.
    void exportResultsAsCsv();
    void exportResultsAsWorkbook();

private:
    Needs m_needs;
    QAction* m_csv;
    QAction* m_workbook;

    bool canExport() const;
    void updateActions();
};
