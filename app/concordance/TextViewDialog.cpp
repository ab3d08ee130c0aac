#include "concordance/TextViewDialog.h"

#include "concordance/TextLocator.h"
#include "results/CopyContentsTableWidget.h"
#include "text/Tokenizer.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <functional>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>

using namespace Qt::Literals::StringLiterals;

namespace {

// UTF-16 units put into the editor per event-loop turn (128 KB): one insertion with its repaint
// stays far below a tenth of a second (about 10-20 ms measured), and a 5 MB file is in within
// two seconds, while its first screen shows at once.
constexpr int kChunkUnits = 64 * 1024;
// Occurrences highlighted at least this many positions either side of the visible part, so that
// scrolling a little needs no new highlights.
constexpr int kHighlightMargin = 4000;

// Strongest first; black text keeps them readable on dark themes too.
const QColor kLevelColours[TextViewDialog::kLevels] = {
    QColor(255, 140, 40), QColor(255, 170, 70), QColor(255, 200, 100), QColor(255, 222, 140), QColor(255, 240, 185),
};

double numberOf(const zz::KeywordValue& value)
{
    return std::visit([](auto number) { return static_cast<double>(number); }, value);
}

// A rate per norm of count in total; no value without a total.
QVariant rate(std::int64_t count, std::int64_t total, std::int64_t norm)
{
    if (total <= 0)
        return {};
    return static_cast<double>(count) / static_cast<double>(total) * static_cast<double>(norm);
}

// The file's keywords: few rows, so a table of items, copied as the result tables copy.
class KeywordTableWidget : public QTableWidget
{
public:
    using QTableWidget::QTableWidget;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        CopyContentsTableWidget::handleCopyKeys(this, event);
        // Every other key ends here, as in the result tables.
        event->accept();
    }
};

QTableWidgetItem* numberItem(const QVariant& value)
{
    auto* item = new QTableWidgetItem;
    item->setData(Qt::DisplayRole, value);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

TextViewDialog::TextViewDialog(const QString& path, TextViewRun run, QWidget* parent)
    : QDialog(parent)
    , m_path(path)
    , m_run(std::move(run))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QFileInfo(path).fileName());
    setSizeGripEnabled(true);

    // The keywords' shades by their rank: by keyness, or by frequency in keyword-list mode, where
    // the run's keyness is the frequency.
    const std::size_t keywordCount = m_run.keywords.size();
    std::vector<std::size_t> order(keywordCount);
    std::iota(order.begin(), order.end(), std::size_t {0});
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return numberOf(m_run.keywords[a].keyness) > numberOf(m_run.keywords[b].keyness);
    });
    m_level.assign(keywordCount, kLevels - 1);
    for (std::size_t rank = 0; rank < keywordCount; ++rank)
        m_level[order[rank]] = static_cast<int>(rank * kLevels / keywordCount);

    textEdit = new QPlainTextEdit;
    textEdit->setReadOnly(true);
    textEdit->setUndoRedoEnabled(false);
    textEdit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    messageLabel = new QLabel(tr("Loading…"));
    messageLabel->setAlignment(Qt::AlignCenter);
    messageLabel->setWordWrap(true);
    messageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_stack = new QStackedWidget;
    m_stack->addWidget(messageLabel);
    m_stack->addWidget(textEdit);

    keywordTable = new KeywordTableWidget;
    const QString norm = QString::number(m_run.normValue);
    keywordTable->setColumnCount(5);
    keywordTable->setHorizontalHeaderLabels({tr("Keyword"), tr("In file"), tr("Per %1 (file)").arg(norm),
                                             tr("Per %1 (target)").arg(norm), tr("Per %1 (reference)").arg(norm)});
    keywordTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    keywordTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    keywordTable->setSelectionMode(QAbstractItemView::SingleSelection);
    keywordTable->verticalHeader()->setVisible(false);

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(m_stack);
    splitter->addWidget(keywordTable);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    previousButton = new QPushButton(tr("Previous"));
    nextButton = new QPushButton(tr("Next"));
    for (QPushButton* button : {previousButton, nextButton}) {
        button->setAutoDefault(false);
        button->setEnabled(false);
    }
    previousButton->setToolTip(tr("Previous keyword occurrence (Shift+F3)"));
    nextButton->setToolTip(tr("Next keyword occurrence (F3)"));
    hitLabel = new QLabel;
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(previousButton);
    buttons->addWidget(nextButton);
    buttons->addWidget(hitLabel);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
    resize(1100, 700);

    connect(previousButton, &QPushButton::clicked, this, &TextViewDialog::previousHit);
    connect(nextButton, &QPushButton::clicked, this, &TextViewDialog::nextHit);
    connect(new QShortcut(QKeySequence(Qt::Key_F3), this), &QShortcut::activated, this, &TextViewDialog::nextHit);
    connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this), &QShortcut::activated, this,
            &TextViewDialog::previousHit);
    connect(keywordTable, &QTableWidget::itemSelectionChanged, this, &TextViewDialog::keywordSelectionChanged);
    // A selection moved by hand is no longer the occurrence the label counts.
    connect(textEdit, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (m_current >= 0) {
            const Hit& hit = m_hits[static_cast<std::size_t>(m_filtered[static_cast<std::size_t>(m_current)])];
            const QTextCursor cursor = textEdit->textCursor();
            if (cursor.selectionStart() != hit.posBegin || cursor.selectionEnd() != hit.posEnd) {
                m_current = -1;
                showHitLabel();
            }
        }
    });

    // Highlights follow the visible part: scrolling and resizing come as update requests, which
    // are gathered into one recomputation per event-loop turn.
    m_highlightTimer.setSingleShot(true);
    m_highlightTimer.setInterval(0);
    connect(&m_highlightTimer, &QTimer::timeout, this, &TextViewDialog::highlightVisible);
    connect(textEdit, &QPlainTextEdit::updateRequest, this, &TextViewDialog::scheduleHighlight);
    m_insertTimer.setInterval(0);
    connect(&m_insertTimer, &QTimer::timeout, this, &TextViewDialog::insertNextChunk);

    m_job = std::make_shared<Job>();
    m_job->path = path.toStdString(); // as the run was given it
    m_job->rules = m_run.rules;
    m_job->keywords.reserve(keywordCount);
    for (const zz::KeywordRow& row : m_run.keywords)
        m_job->keywords.push_back(row.keyword);
    // The thread ends before this window does (see the destructor), so it may post to it.
    m_job->deliver = [this](std::shared_ptr<Loaded> loaded) {
        QMetaObject::invokeMethod(
            this, [this, loaded = std::move(loaded)]() mutable { takeLoaded(std::move(loaded)); },
            Qt::QueuedConnection);
    };
    m_thread = std::thread([job = m_job] { loadTextView(*job); });
}

TextViewDialog::~TextViewDialog()
{
    // The child widgets go after this class's members, and may signal as they go.
    textEdit->disconnect(this);
    keywordTable->disconnect(this);
    m_job->running = false;
    if (m_thread.joinable())
        m_thread.join();
}

void TextViewDialog::takeLoaded(std::shared_ptr<Loaded> result)
{
    if (m_thread.joinable())
        m_thread.join(); // it has handed over and is returning
    if (!result->problem.isEmpty()) {
        m_problem = result->problem;
        messageLabel->setText(m_problem);
        m_loaded = true;
        showHitLabel();
        emit loaded();
        return;
    }
    m_utf8 = std::move(result->utf8);
    m_text = std::move(result->text);
    m_hits = std::move(result->hits);
    m_reach.clear();
    m_reach.reserve(m_hits.size());
    for (const Hit& hit : m_hits)
        m_reach.push_back(m_reach.empty() ? hit.posEnd : std::max(m_reach.back(), hit.posEnd));
    fillKeywordTable(result->counts, result->fileTokens);
    keywordSelectionChanged();
    m_stack->setCurrentWidget(textEdit);
    // The text from the next turn on, after the table has been shown.
    m_insertTimer.start();
}

void TextViewDialog::insertNextChunk()
{
    const int total = static_cast<int>(m_text.size());
    int end = std::min(total, m_inserted + kChunkUnits);
    if (end < total && m_text.at(end - 1).isHighSurrogate())
        --end; // never split a surrogate pair
    QTextCursor cursor(textEdit->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(m_text.mid(m_inserted, end - m_inserted));
    // Highlights that reached the end of the text so far may now reach further.
    if (m_coveredTo >= m_inserted)
        m_coveredTo = -1;
    m_inserted = end;
    scheduleHighlight();
    if (m_inserted >= total) {
        m_insertTimer.stop();
        finishLoading();
    }
}

void TextViewDialog::finishLoading()
{
    m_text.clear(); // the editor holds it now
    m_text.squeeze();
    m_loaded = true;
    textEdit->moveCursor(QTextCursor::Start);
    const bool any = !m_hits.empty();
    previousButton->setEnabled(any);
    nextButton->setEnabled(any);
    applyPendingSelection();
    showHitLabel();
    emit loaded();
}

void TextViewDialog::fillKeywordTable(const std::vector<int>& counts, std::int64_t fileTokens)
{
    const std::int64_t norm = m_run.normValue;
    keywordTable->setSortingEnabled(false);
    keywordTable->setRowCount(
        static_cast<int>(std::count_if(counts.begin(), counts.end(), [](int n) { return n > 0; })));
    int row = 0;
    for (std::size_t k = 0; k < counts.size(); ++k) {
        if (counts[k] == 0)
            continue;
        const zz::KeywordRow& keyword = m_run.keywords[k];
        auto* name = new QTableWidgetItem(QString::fromStdString(keyword.keyword));
        name->setData(Qt::UserRole, static_cast<int>(k));
        // The shade the keyword has in the text, as a legend.
        name->setBackground(kLevelColours[m_level[k]]);
        name->setForeground(Qt::black);
        keywordTable->setItem(row, KeywordColumn, name);
        keywordTable->setItem(row, InFileColumn, numberItem(counts[k]));
        keywordTable->setItem(row, FileRateColumn, numberItem(rate(counts[k], fileTokens, norm)));
        keywordTable->setItem(row, TargetRateColumn, numberItem(rate(keyword.freq, m_run.totals.targetTokens, norm)));
        // Results read back from the logs do not know the reference count: no rate rather than a wrong one.
        keywordTable->setItem(row, ReferenceRateColumn,
                              numberItem(m_run.keywordList || !keyword.refFreq
                                             ? QVariant()
                                             : rate(*keyword.refFreq, m_run.totals.referenceTokens, norm)));
        ++row;
    }
    keywordTable->setSortingEnabled(true);
    keywordTable->sortByColumn(InFileColumn, Qt::DescendingOrder);
    // Fitted to the first rows, which show the file's most frequent keywords.
    keywordTable->horizontalHeader()->setResizeContentsPrecision(100);
    keywordTable->resizeColumnsToContents();
}

void TextViewDialog::keywordSelectionChanged()
{
    int keyword = -1;
    const QList<QTableWidgetItem*> selected = keywordTable->selectedItems();
    for (const QTableWidgetItem* item : selected) {
        if (item->column() == KeywordColumn)
            keyword = item->data(Qt::UserRole).toInt();
    }
    m_filtered.clear();
    for (std::size_t i = 0; i < m_hits.size(); ++i) {
        if (keyword < 0 || m_hits[i].keyword == keyword)
            m_filtered.push_back(static_cast<int>(i));
    }
    // The selection in the text stays; it is counted again if it is one of the new set.
    m_current = -1;
    const QTextCursor cursor = textEdit->textCursor();
    if (cursor.hasSelection()) {
        const auto at = std::find_if(m_filtered.begin(), m_filtered.end(), [&](int i) {
            return m_hits[static_cast<std::size_t>(i)].posBegin == cursor.selectionStart()
                && m_hits[static_cast<std::size_t>(i)].posEnd == cursor.selectionEnd();
        });
        if (at != m_filtered.end())
            m_current = static_cast<int>(at - m_filtered.begin());
    }
    showHitLabel();
}

void TextViewDialog::scheduleHighlight()
{
    if (!m_highlightTimer.isActive())
        m_highlightTimer.start();
}

void TextViewDialog::highlightVisible()
{
    if (m_inserted == 0)
        return;
    const QRect area = textEdit->viewport()->rect();
    const int first = textEdit->cursorForPosition(area.topLeft()).position();
    const int last = textEdit->cursorForPosition(area.bottomRight()).position();
    if (first >= m_coveredFrom && last <= m_coveredTo)
        return;
    const int margin = std::max(kHighlightMargin, last - first);
    const int from = std::max(0, first - margin);
    const int to = std::min(m_inserted, last + margin);

    QTextCharFormat formats[kLevels];
    for (int level = 0; level < kLevels; ++level) {
        formats[level].setBackground(kLevelColours[level]);
        formats[level].setForeground(Qt::black);
    }
    QList<QTextEdit::ExtraSelection> selections;
    const auto reach = std::upper_bound(m_reach.begin(), m_reach.end(), from);
    auto hit = m_hits.begin() + (reach - m_reach.begin());
    QTextDocument* document = textEdit->document();
    for (; hit != m_hits.end() && hit->posBegin < to; ++hit) {
        if (hit->posEnd > m_inserted || hit->posEnd <= from)
            continue;
        QTextCursor cursor(document);
        cursor.setPosition(hit->posBegin);
        cursor.setPosition(hit->posEnd, QTextCursor::KeepAnchor);
        selections.append({cursor, formats[m_level[static_cast<std::size_t>(hit->keyword)]]});
    }
    m_coveredFrom = from;
    m_coveredTo = to;
    textEdit->setExtraSelections(selections);
}

void TextViewDialog::nextHit()
{
    if (!m_loaded || m_filtered.empty())
        return;
    const QTextCursor cursor = textEdit->textCursor();
    const int from = cursor.selectionStart();
    // From a selection on, the next occurrence begins after it; from a bare cursor, at it or after.
    const bool after = cursor.hasSelection();
    const auto found = std::partition_point(m_filtered.begin(), m_filtered.end(), [&](int i) {
        const int begin = m_hits[static_cast<std::size_t>(i)].posBegin;
        return after ? begin <= from : begin < from;
    });
    goToHit(found == m_filtered.end() ? 0 : static_cast<int>(found - m_filtered.begin()));
}

void TextViewDialog::previousHit()
{
    if (!m_loaded || m_filtered.empty())
        return;
    const int from = textEdit->textCursor().selectionStart();
    const auto before = std::partition_point(m_filtered.begin(), m_filtered.end(), [&](int i) {
        return m_hits[static_cast<std::size_t>(i)].posBegin < from;
    });
    goToHit(before == m_filtered.begin() ? static_cast<int>(m_filtered.size()) - 1
                                         : static_cast<int>(before - m_filtered.begin()) - 1);
}

void TextViewDialog::goToHit(int filtered)
{
    const Hit& hit = m_hits[static_cast<std::size_t>(m_filtered[static_cast<std::size_t>(filtered)])];
    QTextCursor cursor = textEdit->textCursor();
    cursor.setPosition(hit.posBegin);
    cursor.setPosition(hit.posEnd, QTextCursor::KeepAnchor);
    textEdit->setTextCursor(cursor);
    m_current = filtered;
    textEdit->centerCursor();
    showHitLabel();
}

void TextViewDialog::showHitLabel()
{
    const auto count = static_cast<int>(m_filtered.size());
    const bool showsValue = zz::hasLayers(m_run.rules.format) && m_run.rules.layers.layer != zz::TokenLayer::Word;
    if (!m_problem.isEmpty()) {
        hitLabel->clear();
    } else if (count == 0) {
        hitLabel->setText(m_loaded ? tr("no keyword occurrences") : QString());
    } else if (m_current < 0 || !showsValue) {
        hitLabel->setText(tr("hit %1 of %2").arg(m_current >= 0 ? QString::number(m_current + 1) : u"–"_s).arg(count));
    } else {
        // The running text shows the forms; the value the hit was counted under goes here.
        const Hit& hit = m_hits[static_cast<std::size_t>(m_filtered[static_cast<std::size_t>(m_current)])];
        const std::string& value = m_run.keywords[static_cast<std::size_t>(hit.keyword)].keyword;
        hitLabel->setText(tr("hit %1 of %2: %3").arg(m_current + 1).arg(count).arg(QString::fromStdString(value)));
    }
}

QColor TextViewDialog::levelColour(int level)
{
    return kLevelColours[std::clamp(level, 0, kLevels - 1)];
}

int TextViewDialog::levelOf(const QString& keyword) const
{
    const std::string key = keyword.toStdString();
    for (std::size_t k = 0; k < m_run.keywords.size(); ++k) {
        if (m_run.keywords[k].keyword == key)
            return m_level[k];
    }
    return -1;
}

int TextViewDialog::positionOfByte(std::size_t byte) const
{
    // Counted on from the nearest occurrence before it, whose position is known.
    const auto after = std::upper_bound(m_hits.begin(), m_hits.end(), byte,
                                        [](std::size_t b, const Hit& hit) { return b < hit.byteBegin; });
    PositionCounter counter = after == m_hits.begin()
        ? PositionCounter(m_utf8)
        : PositionCounter(m_utf8, std::prev(after)->byteBegin, std::prev(after)->posBegin);
    return static_cast<int>(counter.advanceTo(byte));
}

void TextViewDialog::selectBytes(qint64 byteBegin, qint64 byteEnd)
{
    m_pendingSelection = std::pair {byteBegin, byteEnd};
    if (m_loaded)
        applyPendingSelection();
}

void TextViewDialog::applyPendingSelection()
{
    if (!m_pendingSelection || !m_problem.isEmpty())
        return;
    const auto [byteBegin, byteEnd] = *m_pendingSelection;
    m_pendingSelection.reset();
    const auto begin = static_cast<std::size_t>(std::max<qint64>(0, byteBegin));
    const auto end = std::max(begin, static_cast<std::size_t>(std::max<qint64>(0, byteEnd)));
    const int posBegin = positionOfByte(begin);
    const int posEnd = positionOfByte(end);
    // One of the occurrences stepped through: counted as such.
    const auto found = std::find_if(m_filtered.begin(), m_filtered.end(), [&](int i) {
        return m_hits[static_cast<std::size_t>(i)].posBegin == posBegin
            && m_hits[static_cast<std::size_t>(i)].posEnd == posEnd;
    });
    QTextCursor cursor = textEdit->textCursor();
    cursor.setPosition(posBegin);
    cursor.setPosition(posEnd, QTextCursor::KeepAnchor);
    textEdit->setTextCursor(cursor);
    m_current = found == m_filtered.end() ? -1 : static_cast<int>(found - m_filtered.begin());
    textEdit->centerCursor();
    showHitLabel();
}
