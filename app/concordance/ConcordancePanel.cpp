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
    std::function<void()> onCopy;

protected:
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
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->displayAlignment & Qt::AlignRight)
            option->textElideMode = Qt::ElideLeft;
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// ConcordanceSearch

ConcordanceSearch::ConcordanceSearch(quint64 generation, std::vector<std::string> files, std::string keyword,
                                     int contextChars, std::string tokenDef, bool ignoreCase, int keepLines,
                                     QObject* parent)
    : QThread(parent)
    , m_generation(generation)
    , m_files(std::move(files))
    , m_keyword(std::move(keyword))
    , m_contextChars(contextChars)
    , m_tokenDef(std::move(tokenDef))
    , m_ignoreCase(ignoreCase)
    , m_keepLines(std::max(0, keepLines))
{
    // Queued delivery copies the payload through the meta-type system.
    qRegisterMetaType<zz::ConcordanceFile>();
}

ConcordanceSearch::~ConcordanceSearch()
{
    stop();
    wait();
}

void ConcordanceSearch::stop()
{
    m_running.store(false);
}

void ConcordanceSearch::run()
{
    const zz::Tokenizer tokenizer(m_tokenDef, m_ignoreCase);
    const zz::ConcordanceRequest request {m_files, m_keyword, m_contextChars};
    // Lines the panel would not keep are not worth copying across threads: past the limit only the
    // counts travel, so a frequent word over a large corpus cannot flood the event queue.
    auto room = static_cast<std::size_t>(m_keepLines);
    const zz::Result<std::int64_t> hits = zz::searchConcordance(
        request, tokenizer, std::max(1u, std::thread::hardware_concurrency()), m_running,
        [&](zz::ConcordanceFile&& file) {
            const auto found = static_cast<qint64>(file.lines.size());
            if (file.lines.size() > room)
                file.lines.erase(file.lines.begin() + static_cast<std::ptrdiff_t>(room), file.lines.end());
            room -= file.lines.size();
            emit fileSearched(m_generation, file, found);
        });
    if (hits)
        emit searched(m_generation, static_cast<qint64>(*hits));
}

// ---------------------------------------------------------------------------------------------
// ConcordanceModel

ConcordanceModel::ConcordanceModel(QObject* parent)
    : QAbstractTableModel(parent)
{ }

void ConcordanceModel::start(const std::vector<std::string>& files)
{
    beginResetModel();
    m_paths.clear();
    m_baseNames.clear();
    for (const std::string& path : files) {
        m_paths.push_back(QString::fromStdString(path));
        m_baseNames.push_back(QString::fromStdString(zz::makeFileRef(path).baseName));
    }
    m_rows.clear();
    m_shown.clear();
    m_lineCount = 0;
    m_problemCount = 0;
    endResetModel();
}

void ConcordanceModel::addFile(const zz::ConcordanceFile& file)
{
    if (file.file >= m_paths.size())
        return;
    std::vector<Row> added;
    if (file.problem) {
        Row row;
        row.file = file.file;
        row.left = QString::fromStdString(*file.problem);
        row.problem = true;
        added.push_back(std::move(row));
    } else {
        for (const zz::ConcordanceLine& line : file.lines) {
            if (m_lineCount + static_cast<int>(added.size()) >= kMaxLines)
                break;
            Row row;
            row.file = file.file;
            row.line = static_cast<qint64>(line.line);
            row.begin = static_cast<qint64>(line.begin);
            row.end = static_cast<qint64>(line.end);
            row.left = QString::fromStdString(line.left);
            row.hit = QString::fromStdString(line.hit);
            row.right = QString::fromStdString(line.right);
            row.leftWord = line.leftWord;
            row.rightWord = line.rightWord;
            added.push_back(std::move(row));
        }
    }
    if (added.empty())
        return;

    const std::size_t first = m_shown.size();
    beginInsertRows({}, static_cast<int>(first), static_cast<int>(first + added.size() - 1));
    for (Row& row : added) {
        if (row.problem)
            ++m_problemCount;
        else
            ++m_lineCount;
        m_shown.push_back(static_cast<int>(m_rows.size()));
        m_rows.push_back(std::move(row));
    }
    endInsertRows();
    // Rows arrive in file order, so only a sort by word has to place them.
    if (m_order != Order::File)
        reorder(first);
}

void ConcordanceModel::setOrder(Order order)
{
    if (order == m_order)
        return;
    m_order = order;
    reorder(0);
}

bool ConcordanceModel::before(int a, int b) const
{
    const Row& x = m_rows[static_cast<std::size_t>(a)];
    const Row& y = m_rows[static_cast<std::size_t>(b)];
    // A file that could not be searched stays in sight at the top.
    if (x.problem != y.problem)
        return x.problem;
    const bool left = m_order == Order::LeftWord;
    const int c = (left ? x.leftWord : x.rightWord).compare(left ? y.leftWord : y.rightWord);
    if (c != 0)
        return c < 0;
    return a < b; // rows are stored in file order
}

void ConcordanceModel::reorder(std::size_t sortedUpTo)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const std::vector<int> old = m_shown;
    if (m_order == Order::File) {
        std::sort(m_shown.begin(), m_shown.end());
    } else {
        // The rows already on show are in order: sorting the new ones and merging them in keeps
        // a streaming search linear in the rows on show.
        const auto less = [this](int a, int b) {
            return before(a, b);
        };
        const auto middle = m_shown.begin() + static_cast<std::ptrdiff_t>(sortedUpTo);
        std::sort(middle, m_shown.end(), less);
        std::inplace_merge(m_shown.begin(), middle, m_shown.end(), less);
    }
    // The selection and the current row follow their lines.
    const QModelIndexList from = persistentIndexList();
    if (!from.isEmpty()) {
        std::vector<int> rowOf(m_rows.size());
        for (std::size_t row = 0; row < m_shown.size(); ++row)
            rowOf[static_cast<std::size_t>(m_shown[row])] = static_cast<int>(row);
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& index : from)
            to << this->index(rowOf[static_cast<std::size_t>(old[static_cast<std::size_t>(index.row())])],
                              index.column());
        changePersistentIndexList(from, to);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool ConcordanceModel::isProblem(int row) const
{
    return row >= 0 && row < rowCount() && rowAt(row).problem;
}

QList<int> ConcordanceModel::problemRows() const
{
    QList<int> rows;
    if (m_problemCount == 0)
        return rows;
    for (int row = 0; row < rowCount(); ++row) {
        if (rowAt(row).problem)
            rows << row;
    }
    return rows;
}

QString ConcordanceModel::path(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return m_paths[rowAt(row).file];
}

qint64 ConcordanceModel::hitBegin(int row) const
{
    return row >= 0 && row < rowCount() ? rowAt(row).begin : 0;
}

qint64 ConcordanceModel::hitEnd(int row) const
{
    return row >= 0 && row < rowCount() ? rowAt(row).end : 0;
}

QString ConcordanceModel::displayText(const Row& row, int column) const
{
    switch (column) {
        case FileColumn:
            return m_baseNames[row.file];
        case LineColumn:
            return row.problem ? QString() : QString::number(row.line);
        case LeftColumn:
            return row.left;
        case HitColumn:
            return row.hit;
        case RightColumn:
            return row.right;
        default:
            return {};
    }
}

QString ConcordanceModel::rowsText(QList<int> rows) const
{
    std::sort(rows.begin(), rows.end());
    QStringList fields;
    for (int column = 0; column < ColumnCount; ++column)
        fields << headerData(column, Qt::Horizontal).toString();
    QString text = fields.join(u'\t') + u'\n';
    for (int row : rows) {
        if (row < 0 || row >= rowCount())
            continue;
        fields.clear();
        for (int column = 0; column < ColumnCount; ++column)
            fields << displayText(rowAt(row), column);
        text += fields.join(u'\t') + u'\n';
    }
    return text;
}

int ConcordanceModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

int ConcordanceModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ConcordanceModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    const Row& row = rowAt(index.row());
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
            if (column == LineColumn)
                return row.problem ? QVariant() : QVariant::fromValue(static_cast<qlonglong>(row.line));
            return displayText(row, column);
        case Qt::ToolTipRole:
            if (column == FileColumn)
                return m_paths[row.file];
            if (row.problem)
                return row.left;
            if (column != LineColumn)
                return row.left + row.hit + row.right;
            return {};
        case Qt::TextAlignmentRole:
            if (column == LineColumn || (column == LeftColumn && !row.problem))
                return static_cast<int>(RIGHT);
            return static_cast<int>(LEFT);
        case Qt::FontRole:
            if (column == HitColumn && !row.problem) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        case Qt::ForegroundRole:
            if (row.problem)
                return QBrush(QColor(Qt::darkRed));
            return {};
        default:
            return {};
    }
}

QVariant ConcordanceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
        case FileColumn:
            return u"File"_s;
        case LineColumn:
            return u"Line"_s;
        case LeftColumn:
            return u"Left"_s;
        case HitColumn:
            return u"Hit"_s;
        case RightColumn:
            return u"Right"_s;
        default:
            return {};
    }
}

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
    view->setItemDelegateForColumn(ConcordanceModel::LeftColumn, new LeftContextDelegate(view));
    view->verticalHeader()->hide();
    // Fixed row heights and column widths: measuring thousands of streaming rows would stall it.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* header = view->horizontalHeader();
    header->setDefaultAlignment(LEFT);
    header->setSectionResizeMode(QHeaderView::Interactive);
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
        if (!index.isValid() || model->isProblem(index.row()))
            return;
        emit openHit(model->path(index.row()), model->hitBegin(index.row()), model->hitEnd(index.row()));
    });
}

ConcordancePanel::~ConcordancePanel() = default;

void ConcordancePanel::search(const zz::AnalysisSettings& run, const QString& keyword)
{
    // The tables report the current cell again whenever they sort; that must not restart a search.
    if (m_generation > 0 && keyword == m_keyword && run.tarFilenames == m_files && run.tokenDef == m_tokenDef
        && run.ignoreCase == m_ignoreCase && run.useTarCorpusList == m_frequencyLists)
        return;
    m_files = run.tarFilenames;
    m_tokenDef = run.tokenDef;
    m_ignoreCase = run.ignoreCase;
    m_frequencyLists = run.useTarCorpusList;
    m_keyword = keyword;
    startSearch();
}

void ConcordancePanel::cancelSearch()
{
    // The search deletes itself once its thread has ended; its signals still queued carry an old
    // generation and are dropped.
    if (m_search != nullptr) {
        m_search->stop();
        m_search = nullptr;
    }
}

void ConcordancePanel::startSearch()
{
    cancelSearch();
    ++m_generation;
    m_hits = 0;
    model->start(m_files);
    if (m_frequencyLists) {
        statusLabel->setText(u"The target files are frequency lists: there is no running text to show in context."_s);
        return;
    }
    m_search = new ConcordanceSearch(m_generation, m_files, m_keyword.toStdString(), contextSpinBox->value(),
                                     m_tokenDef, m_ignoreCase, ConcordanceModel::kMaxLines, this);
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
    m_hits += hits;
    model->addFile(file);
    showCount();
}

void ConcordancePanel::endSearch(quint64 generation, qint64 hits)
{
    if (generation != m_generation)
        return;
    m_search = nullptr; // it deletes itself once its thread has ended
    m_hits = hits;
    showCount();
    emit finished(hits);
}

void ConcordancePanel::showCount()
{
    const QString word = u"\u201c%1\u201d"_s.arg(m_keyword);
    const bool cut = m_hits > model->lineCount();
    QString text;
    if (m_search != nullptr) {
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
    view->clearSpans();
    for (int row : model->problemRows())
        view->setSpan(row, ConcordanceModel::LeftColumn, 1,
                      ConcordanceModel::ColumnCount - ConcordanceModel::LeftColumn);
}

QString ConcordancePanel::selectedText() const
{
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
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}
