/*
 * Runs a keyword search over a run's target files and shows the hits while they stream in.
 * search() stores the request, and startSearch() gives it a new generation, empties the model and
 * starts a worker thread whose signals come back to addFile() and endSearch(). Both compare
 * generations first, so results still queued from a replaced search change nothing. Changing the
 * context width searches again with the stored request, while changing the sort only reorders the
 * lines already held. The status line is rebuilt from the hit count, the model's line count and
 * whether a search is running, so those are set before showCount() is called.
 */
#include "concordance/ConcordancePanel.h"

#include "run/AnalysisTypes.h"
#include "text/Tokenizer.h"

#include <QApplication>
#include <QBrush>
#include <QClipboard>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QSpinBox>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <thread>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr Qt::Alignment LEFT = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment RIGHT = Qt::AlignRight | Qt::AlignVCenter;

// Counts in the panel's English wording, whatever the system's locale: "10,000".
QString number(qint64 n)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(n);
}

QString hitsText(qint64 n)
{
    return n == 1 ? u"1 hit"_s : u"%1 hits"_s.arg(number(n));
}

// Ctrl+C copies the selected rows; every other key navigates as in any table.
class ConcordanceView : public QTableView
{
public:
    using QTableView::QTableView;
    // A plain callback, since a class without Q_OBJECT cannot declare a signal of its own.
    std::function<void()> onCopy;

protected:
    // Handled before the base class sees the key, because QTableView's own copy takes just the
    // current cell. Accepting the event keeps it from going on to the parent widget.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Copy)) {
            if (onCopy)
                onCopy();
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    }
};

// The left context reads towards the hit, so a context too long for its cell loses its start.
class LeftContextDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base call has to come first: it fills in the alignment from the model, which the
        // test below reads. Problem messages are left-aligned and so keep their start when
        // shortened.
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->displayAlignment & Qt::AlignRight)
            option->textElideMode = Qt::ElideLeft;
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// ConcordancePanel

ConcordancePanel::ConcordancePanel(QWidget* parent)
    : QWidget(parent)
{
    statusLabel = new QLabel(this);
    statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    contextSpinBox = new QSpinBox(this);
    contextSpinBox->setRange(0, 500);
    contextSpinBox->setValue(zz::kDefaultContextChars);
    // Typing 120 would otherwise search with 1, then 12, then 120.
    contextSpinBox->setKeyboardTracking(false);
    auto* contextLabel = new QLabel(u"Context (characters)"_s, this);
    contextLabel->setBuddy(contextSpinBox);

    sortComboBox = new QComboBox(this);
    // Each entry carries its Order as data, so the handler does not depend on the entries'
    // positions or wording.
    sortComboBox->addItem(u"File order"_s, static_cast<int>(ConcordanceModel::Order::File));
    sortComboBox->addItem(u"First word left"_s, static_cast<int>(ConcordanceModel::Order::LeftWord));
    sortComboBox->addItem(u"First word right"_s, static_cast<int>(ConcordanceModel::Order::RightWord));
    auto* sortLabel = new QLabel(u"Sort by"_s, this);
    sortLabel->setBuddy(sortComboBox);

    model = new ConcordanceModel(this);
    auto* table = new ConcordanceView(this);
    table->onCopy = [this] {
        copySelection();
    };
    view = table;
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setWordWrap(false);
    // The view does not take ownership of a column delegate, so the delegate is made its child.
    view->setItemDelegateForColumn(ConcordanceModel::LeftColumn, new LeftContextDelegate(view));
    view->verticalHeader()->hide();
    // Fixed row heights and column widths: measuring thousands of streaming rows would stall it.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* header = view->horizontalHeader();
    header->setDefaultAlignment(LEFT);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // Sections are addressed by number and exist only once setModel() has given the header the
    // model's columns, so this has to stay after it. The two context columns share the width the
    // others leave.
    header->setSectionResizeMode(ConcordanceModel::LeftColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(ConcordanceModel::RightColumn, QHeaderView::Stretch);
    header->resizeSection(ConcordanceModel::FileColumn, 160);
    header->resizeSection(ConcordanceModel::LineColumn, 60);
    header->resizeSection(ConcordanceModel::HitColumn, 120);

    auto* controls = new QHBoxLayout;
    controls->addWidget(statusLabel, 1);
    controls->addWidget(contextLabel);
    controls->addWidget(contextSpinBox);
    controls->addSpacing(12);
    controls->addWidget(sortLabel);
    controls->addWidget(sortComboBox);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(controls);
    layout->addWidget(view, 1);

    // Goes straight to startSearch(), since search() does not compare the context width and would
    // take this for a repeat. Without a keyword nothing has been asked for yet.
    connect(contextSpinBox, &QSpinBox::valueChanged, this, [this] {
        if (!m_keyword.isEmpty())
            startSearch();
    });
    connect(sortComboBox, &QComboBox::currentIndexChanged, this,
            [this] { model->setOrder(static_cast<ConcordanceModel::Order>(sortComboBox->currentData().toInt())); });
    // Spans belong to the view's rows, not the model's: they are placed again whenever rows move.
    connect(model, &QAbstractItemModel::rowsInserted, this, &ConcordancePanel::updateSpans);
    connect(model, &QAbstractItemModel::layoutChanged, this, &ConcordancePanel::updateSpans);
    connect(model, &QAbstractItemModel::modelReset, this, &ConcordancePanel::updateSpans);
    connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // A problem row has no hit to open.
        if (!index.isValid() || model->isProblem(index.row()))
            return;
        emit openHit(model->path(index.row()), model->hitBegin(index.row()), model->hitEnd(index.row()));
    });
}

ConcordancePanel::~ConcordancePanel() = default;

// Keeps copies of the settings it needs, so a later change of context width repeats this request
// even if the caller's settings have changed since. The generation test lets the first request
// through even where it equals the members' initial values.
void ConcordancePanel::search(const zz::AnalysisSettings& run, const QString& keyword)
{
    // The tables report the current cell again whenever they sort; that must not restart a search.
    if (m_generation > 0 && keyword == m_keyword && run.tarFilenames == m_files && zz::tokenRules(run) == m_rules
        && run.useTarCorpusList == m_frequencyLists)
        return;
    m_files = run.tarFilenames;
    m_rules = zz::tokenRules(run);
    m_frequencyLists = run.useTarCorpusList;
    m_keyword = keyword;
    startSearch();
}

void ConcordancePanel::cancelSearch()
{
    // The search deletes itself once its thread has ended; its signals still queued carry an old
    // generation and are dropped.
    if (m_search != nullptr) {
        // Does not wait for the thread, so the GUI stays responsive. The old search remains a
        // child of the panel until it is deleted, and for a while two threads may be running.
        m_search->stop();
        m_search = nullptr;
    }
}

void ConcordancePanel::startSearch()
{
    cancelSearch();
    // Advanced even when no thread is started below, so that late signals of the previous search
    // cannot add rows under the frequency list message.
    ++m_generation;
    m_hits = 0;
    // Annotated files show their running text, and beside each hit its value when the layer
    // counted is not the word form.
    model->start(m_files, zz::hasLayers(m_rules.format) && m_rules.layers.layer != zz::TokenLayer::Word);
    if (m_frequencyLists) {
        statusLabel->setText(u"The target files are frequency lists: there is no running text to show in context."_s);
        return;
    }
    // The search gets the model's own line limit, so lines the table would refuse are not sent at
    // all.
    m_search = new ConcordanceSearch(m_generation, m_files, m_keyword.toStdString(), contextSpinBox->value(), m_rules,
                                     ConcordanceModel::kMaxLines, this);
    // The search object belongs to the GUI thread but emits from its worker, so these connections
    // are queued and the slots run on the GUI thread. They are made before start() so that no
    // signal is missed.
    connect(m_search, &ConcordanceSearch::fileSearched, this, &ConcordancePanel::addFile);
    connect(m_search, &ConcordanceSearch::searched, this, &ConcordancePanel::endSearch);
    connect(m_search, &QThread::finished, m_search, &QObject::deleteLater);
    showCount();
    m_search->start();
}

void ConcordancePanel::addFile(quint64 generation, const zz::ConcordanceFile& file, qint64 hits)
{
    if (generation != m_generation)
        return;
    // This is the file's full count, not the number of lines delivered: a file with 40 hits of
    // which 10 still fit adds 40 here and 10 rows to the model.
    m_hits += hits;
    model->addFile(file);
    showCount();
}

void ConcordancePanel::endSearch(quint64 generation, qint64 hits)
{
    if (generation != m_generation)
        return;
    // Cleared before showCount() and finished(), so the text no longer says "Searching..." and
    // listeners find isSearching() false.
    m_search = nullptr; // it deletes itself once its thread has ended
    // The search's own total replaces the sum built up file by file.
    m_hits = hits;
    showCount();
    emit finished(hits);
}

void ConcordancePanel::showCount()
{
    const QString word = u"\u201c%1\u201d"_s.arg(m_keyword);
    // True once hits were counted that the table does not hold: 12,345 hits with 10,000 lines
    // reads "Showing the first 10,000 of 12,345 hits". Problem rows are not in lineCount() and do
    // not blur this.
    const bool cut = m_hits > model->lineCount();
    QString text;
    if (m_search != nullptr) {
        // Both values go into one arg() call, which replaces in a single pass; with chained calls
        // a keyword containing "%1" would itself be filled in.
        text = u"Searching... %1 so far of %2"_s.arg(hitsText(m_hits), word);
        if (cut)
            text += u", showing the first %1"_s.arg(number(model->lineCount()));
    } else if (cut) {
        text = u"Showing the first %1 of %2 of %3"_s.arg(number(model->lineCount()), hitsText(m_hits), word);
    } else {
        text = u"%1 of %2"_s.arg(hitsText(m_hits), word);
    }
    statusLabel->setText(text);
}

void ConcordancePanel::updateSpans()
{
    // Spans stay at their row numbers when lines move, so the old ones must go first or they would
    // cover ordinary lines. Each new one runs from Left to the last column: 3 columns wide without
    // Value, 4 with it.
    view->clearSpans();
    for (int row : model->problemRows())
        view->setSpan(row, ConcordanceModel::LeftColumn, 1, model->columnCount() - ConcordanceModel::LeftColumn);
}

QString ConcordancePanel::selectedText() const
{
    // The selection lists cells, so a chosen row turns up once per column. One flag per row
    // removes the repeats and yields the rows in display order.
    std::vector<bool> chosen(static_cast<std::size_t>(model->rowCount()));
    for (const QModelIndex& index : view->selectionModel()->selectedIndexes())
        chosen[static_cast<std::size_t>(index.row())] = true;
    QList<int> rows;
    for (std::size_t row = 0; row < chosen.size(); ++row) {
        if (chosen[row])
            rows << static_cast<int>(row);
    }
    return rows.isEmpty() ? QString() : model->rowsText(rows);
}

void ConcordancePanel::copySelection() const
{
    const QString text = selectedText();
    // Setting an empty text would wipe what the clipboard holds.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}
