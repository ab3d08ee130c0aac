// One concordance search on a thread of its own: the files read again with the run's token
// definition, each file's lines turned into a queued signal. Created, started and stopped from the
// GUI thread; run() is the worker thread.
#pragma once

#include "concordance/Concordance.h"
#include "settings/AnalysisSettings.h"

#include <QString>
#include <QThread>
#include <atomic>
#include <string>
#include <vector>

class ConcordanceSearch : public QThread
{
    Q_OBJECT

public:
    // Stores copies of everything the search needs; starts nothing (start() does). generation
    // comes back with every signal, so the receiver can drop what an older search still sends.
    // At most keepLines lines in all are sent; later files send only their hit counts.
    ConcordanceSearch(quint64 generation, std::vector<std::string> files, std::string keyword, int contextChars,
                      zz::TokenRules rules, int keepLines, QObject* parent = nullptr);
    // Stops the search and waits for it, so that no thread outlives its owner.
    ~ConcordanceSearch() override;

    // Asks the search to end; returns at once, and the search ends within moments. Safe from any
    // thread, at any time.
    void stop();

signals:
    // Emitted on the worker thread, one per file in file order: its lines (possibly cut short,
    // see keepLines) or its problem, and its number of hits.
    void fileSearched(quint64 generation, const zz::ConcordanceFile& file, qint64 hits);
    // The search has been through every file; not emitted when it was stopped.
    void searched(quint64 generation, qint64 hits);

protected:
    void run() override;

private:
    const quint64 m_generation;
    const std::vector<std::string> m_files;
    const std::string m_keyword;
    const int m_contextChars;
    const zz::TokenRules m_rules;
    const int m_keepLines;
    std::atomic<bool> m_running {true}; // the only state shared with the GUI thread
};
