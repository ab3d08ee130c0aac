// What the result tables on show came from, shared by the features that read it: the run that
// fills them (or the results opened from a folder), and the views that read the target files again
// or describe the run. GUI thread only.
#pragma once

#include "run/AnalysisTypes.h"
#include "settings/AnalysisSettings.h"

#include <QObject>
#include <vector>

class ShownResults : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The settings of the last run started (or of the results opened), its corpora's sizes and its
    // keywords as they were reported.
    zz::AnalysisSettings lastRunSettings;
    zz::CorpusTotals lastRunTotals;
    std::vector<zz::KeywordRow> lastRunKeywords;
    // False for results opened without their run manifest: lastRunSettings then knows only the mode,
    // and the views that read the target files again cannot.
    bool lastRunSettingsKnown = true;
    // A run is in progress: from Start until the worker's finished slot. Its tables are half full and
    // lastRunSettings is already the new run's.
    bool running = false;

    // The newest opening of results, check of an opened run's inputs or run takes the tables and the
    // status bar over; what earlier ones find is dropped when their serial is not current any more.
    quint64 takeOver() { return ++m_serial; }
    bool isCurrent(quint64 serial) const { return serial == m_serial && !running; }

    // Tells the features that a run began or ended, or that the tables were emptied or refilled, so
    // that each brings its actions and views up to date.
    void announceChange() { emit changed(); }
    // Tells the views opened on the previous results that new ones are coming.
    void announceReplacement() { emit replaced(); }

    // What a view that reads the target files again says about results opened without a manifest.
    static QString needsManifestMessage(const QString& view);
    // The corpora's files, tokens and types of the results on show, for the status bar; empty while a
    // run is in progress and when no totals are known.
    QString totalsText() const;

signals:
    void changed();
    void replaced();

private:
    quint64 m_serial = 0;
};
