// The window's analysis worker: one run of the engine on a thread of its own, its results turned
// into queued signals. Created, started and stopped from the GUI thread; run() is the worker thread.
#pragma once

#include "run/Analysis.h"
#include "run/AnalysisTypes.h"
#include "settings/AnalysisSettings.h"

#include <QMetaType>
#include <QString>
#include <QThread>
#include <vector>

// The payload types need no Q_DECLARE_METATYPE: Qt 6 knows every signal argument's type from moc,
// and a declaration here would clash with any moc output that meets these types before this
// header (the window's slots take them too). The constructor registers them by name.

class WorkThread : public QThread
{
    Q_OBJECT

public:
    // Stores a copy of the settings; starts nothing (start() does).
    explicit WorkThread(zz::AnalysisSettings settings, QObject* parent = nullptr);
    // Stops nothing: waits until a run in progress has ended.
    ~WorkThread() override;

    // Asks the run to stop; returns at once. Safe from any thread, at any time: before start() the
    // run ends at its first test, and after the run has ended nothing happens.
    void mystop();

signals:
    // Emitted on the worker thread; every payload is a copy. See zz::AnalysisObserver.
    void progressTotal(qint64 files);
    void processed(const QString& path);
    void totalled(const zz::CorpusTotals& totals);
    void selected(const zz::KeywordSelectionCounts& counts);
    void keyed(const zz::KeywordRow& row);
    void filekeyed(const zz::FileKeywordsRow& row);
    void ranked(const zz::FileRankRow& row);
    void dispersed(const std::vector<zz::KeywordDispersion>& rows);
    void negativeKeyed(const std::vector<zz::KeywordRow>& rows);
    void negativeDispersed(const std::vector<zz::KeywordDispersion>& rows);
    void warned(const QString& text);
    // A file left out of the run because it cannot be read or decoded, and why.
    void leftOut(const QString& path, const QString& reason);
    void errored(const QString& message);

protected:
    void run() override;

private:
    // Forwards the engine's reports to the signals; a member rather than a base so that the
    // observer's functions do not overload the signals' names.
    class Emitter final : public zz::AnalysisObserver
    {
    public:
        explicit Emitter(WorkThread& thread)
            : m_thread(thread)
        { }
        void progressTotal(std::int64_t files) override;
        void processed(const std::string& path) override;
        void totalled(const zz::CorpusTotals& totals) override;
        void selected(const zz::KeywordSelectionCounts& counts) override;
        void keyed(const zz::KeywordRow& row) override;
        void filekeyed(const zz::FileKeywordsRow& row) override;
        void ranked(const zz::FileRankRow& row) override;
        void dispersed(const std::vector<zz::KeywordDispersion>& rows) override;
        void negativeKeyed(const std::vector<zz::KeywordRow>& rows) override;
        void negativeDispersed(const std::vector<zz::KeywordDispersion>& rows) override;
        void warned(const std::string& text) override;
        void leftOut(const std::string& path, const std::string& reason) override;
        void errored(const std::string& message) override;

    private:
        WorkThread& m_thread;
    };

    zz::Analysis m_analysis; // its stop flag is the only state shared with the GUI thread
    Emitter m_emitter {*this};
};
