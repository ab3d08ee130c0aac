// A target file's text with the run's keywords marked in it: the text read, decoded and tokenised
// again exactly as the run did (see zz::locateTokens; an annotated file shown as its running text), every keyword
// occurrence highlighted, the stronger the higher the keyword ranks, Previous/Next through the occurrences, and beside
// the text the file's keywords with their rates in the file and in the corpora. A window of its own, deleted when
// closed. The file is read and searched on a thread of its own, and the text goes into the editor a piece per
// event-loop turn, so that a large file never freezes the window. GUI thread, except for the loading job.
#pragma once

#include "concordance/TextViewLoading.h"
#include "run/AnalysisTypes.h"

#include <QColor>
#include <QDialog>
#include <QString>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

// What a view needs of the run whose keywords it shows.
struct TextViewRun
{
    zz::TokenRules rules;
    std::int64_t normValue = 1000;
    bool keywordList = false; // no reference corpus: ranks by frequency, no reference rate
    zz::CorpusTotals totals;
    std::vector<zz::KeywordRow> keywords; // as the run reported them
};

class TextViewDialog : public QDialog
{
    Q_OBJECT

public:
    // The side table's columns.
    enum Column { KeywordColumn, InFileColumn, FileRateColumn, TargetRateColumn, ReferenceRateColumn };
    // Shades of highlight, the first for the highest-ranking keywords.
    static constexpr int kLevels = 5;

    // Starts reading path at once; the text appears as it is loaded.
    TextViewDialog(const QString& path, TextViewRun run, QWidget* parent = nullptr);
    // Asks the loading job to stop and waits for it, so that it never reports to a dead window.
    ~TextViewDialog() override;

    QString path() const { return m_path; }
    // True once the whole text is in the editor (or the file turned out unreadable).
    bool isLoaded() const { return m_loaded; }
    // Why the file could not be shown, empty when it could.
    QString problem() const { return m_problem; }
    // Every keyword occurrence in the file.
    int occurrenceCount() const { return static_cast<int>(m_hits.size()); }
    // The highlight level (0 strongest) of a keyword of the run, -1 for another word.
    int levelOf(const QString& keyword) const;
    // The background of a level's occurrences.
    static QColor levelColour(int level);

    // Selects the text of the file's decoded bytes [byteBegin, byteEnd) and scrolls to it, now or
    // as soon as the text is loaded.
    void selectBytes(qint64 byteBegin, qint64 byteEnd);

    QPlainTextEdit* textEdit = nullptr;
    QLabel* messageLabel = nullptr; // in place of the text while loading or when it cannot be shown
    QTableWidget* keywordTable = nullptr;
    QPushButton* previousButton = nullptr;
    QPushButton* nextButton = nullptr;
    QLabel* hitLabel = nullptr; // "hit k of n"

public slots:
    // The next or previous occurrence from the selection on (of the keyword selected in the side
    // table, or of any keyword), wrapping at the text's ends.
    void nextHit();
    void previousHit();

signals:
    // The whole text is in the editor, or the message in its place.
    void loaded();

private:
    // One keyword occurrence: its bytes in the decoded text, its document positions and keyword.
    using Hit = TextViewHit;
    using Job = TextViewJob;
    using Loaded = TextViewLoaded;

    void takeLoaded(std::shared_ptr<Loaded> result);
    void insertNextChunk();
    void finishLoading();
    void fillKeywordTable(const std::vector<int>& counts, std::int64_t fileTokens);
    void keywordSelectionChanged();
    void scheduleHighlight();
    void highlightVisible();
    void goToHit(int filtered);
    void showHitLabel();
    void applyPendingSelection();
    int positionOfByte(std::size_t byte) const;

    QString m_path;
    TextViewRun m_run;
    std::vector<int> m_level; // per keyword

    std::shared_ptr<Job> m_job;
    std::thread m_thread;

    // The loaded text, its occurrences in text order and the part of it already in the editor.
    std::string m_utf8;
    QString m_text;
    int m_inserted = 0;
    std::vector<Hit> m_hits; // in text order
    // The furthest end of the hits up to each one: word sequences overlap, so a hit that began
    // above the visible part can still reach into it.
    std::vector<int> m_reach;
    QTimer m_insertTimer;
    bool m_loaded = false;
    QString m_problem;

    // The occurrences Previous/Next step through (indices into m_hits) and the one selected.
    std::vector<int> m_filtered;
    int m_current = -1; // index into m_filtered
    std::optional<std::pair<qint64, qint64>> m_pendingSelection;

    // The positions whose occurrences carry highlights; recomputed when the visible part leaves them.
    QTimer m_highlightTimer;
    int m_coveredFrom = 0, m_coveredTo = -1;

    QStackedWidget* m_stack = nullptr;
};
