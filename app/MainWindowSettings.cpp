// What the main window remembers between sessions, and its size on the screen: the analysis
// settings of the widgets, the file dialogs' folders, the geometry and the splitters, kept in the
// settings store (see MainWindow.h), and Restore Default Settings. The update preferences are not
// among them: they live for one session only.
#include "CopyContentsTableWidget.h"
#include "MainWindow.h"
#include "text/Tokenizer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr QSize DEFAULT_WINDOW_SIZE {1344, 756};

// Choices are stored by their short names and the formats and sort order as words, never as
// numbers, so that a store outlives a reordering of the lists.
const QString MODE_KEY = u"analysis/mode"_s;
const QString KEYNESS_KEY = u"analysis/keynessStatistic"_s;
const QString THRESHOLD_KEY = u"analysis/threshold"_s;
const QString EFFECT_KEY = u"analysis/effectMeasure"_s;
const QString CUTOFF_KEY = u"analysis/rankThreshold"_s;
const QString NORM_KEY = u"analysis/normValue"_s;
const QString SAMPLE_KEY = u"analysis/sampleSize"_s;
const QString IGNORE_CASE_KEY = u"analysis/ignoreCase"_s;
const QString TOKEN_DEFINITION_KEY = u"analysis/tokenDefinition"_s;
const QString TARGET_FORMAT_KEY = u"analysis/targetFormat"_s;
const QString REFERENCE_FORMAT_KEY = u"analysis/referenceFormat"_s;
const QString FILES_SEPARATELY_KEY = u"analysis/treatFilesSeparately"_s;
const QString MIN_RANGE_KEY = u"filters/minRange"_s;
const QString MIN_EFFECT_ON_KEY = u"filters/minEffectEnabled"_s;
const QString MIN_EFFECT_KEY = u"filters/minEffect"_s;
const QString STOP_LISTS_KEY = u"filters/stopLists"_s;
const QString SORT_KEY_KEY = u"keywordTable/sortKey"_s;
const QString SORT_ORDER_KEY = u"keywordTable/sortOrder"_s;
const QString FOLDERS_GROUP = u"folders/"_s;
const QString GEOMETRY_KEY = u"window/geometry"_s;
const QString FRAME_KEY = u"window/frame"_s;
const QString MAIN_SPLITTER_KEY = u"window/mainSplitter"_s;
const QString TABLES_SPLITTER_KEY = u"window/tablesSplitter"_s;

const QStringList DIALOG_KINDS = {u"Target"_s, u"Reference"_s, u"Keywords"_s, u"StopList"_s, u"Charts"_s, u"Results"_s};

QString formatWord(bool list)
{
    return list ? u"list"_s : u"raw"_s;
}

template <class E>
QString shortNameOf(E value)
{
    const std::string_view name = zz::settingShortName(value);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// Each reader gives no value for a missing key and for a stored value that is not valid.
template <class E>
std::optional<E> readChoice(const QSettings& store, const QString& key)
{
    if (!store.contains(key))
        return std::nullopt;
    return zz::settingFromShortName<E>(store.value(key).toString().toStdString());
}

std::optional<int> readInt(const QSettings& store, const QString& key, int min, int max)
{
    bool ok = false;
    const qlonglong value = store.value(key).toLongLong(&ok);
    if (!ok || value < min || value > max)
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<double> readDouble(const QSettings& store, const QString& key, double min, double max)
{
    bool ok = false;
    const double value = store.value(key).toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < min || value > max)
        return std::nullopt;
    return value;
}

// Only the words a store writes: QVariant would take any other text for true.
std::optional<bool> readBool(const QSettings& store, const QString& key)
{
    const QString text = store.value(key).toString().toLower();
    if (text == u"true" || text == u"1")
        return true;
    if (text == u"false" || text == u"0")
        return false;
    return std::nullopt;
}

std::optional<bool> readWord(const QSettings& store, const QString& key, const QString& whenTrue,
                             const QString& whenFalse)
{
    const QString text = store.value(key).toString();
    if (text == whenTrue)
        return true;
    if (text == whenFalse)
        return false;
    return std::nullopt;
}

template <class T>
void take(T& into, const std::optional<T>& value)
{
    if (value)
        into = *value;
}

} // namespace

MainWindow::WidgetSettings MainWindow::widgetSettings() const
{
    const auto& sortSections = zz::SORT_SECTIONS.entries;
    WidgetSettings settings;
    settings.mode = static_cast<zz::AnalysisMode>(tabWidget->currentIndex());
    settings.keynessMeasure = static_cast<zz::KeynessMeasure>(comboBoxKeynessMeasure->currentData().toInt());
    settings.threshold = static_cast<zz::KeynessThreshold>(comboBoxKeynessThreshold->currentData().toInt());
    settings.effectMeasure = static_cast<zz::EffectMeasure>(comboBoxEffectMeasure->currentData().toInt());
    settings.cutoff = spinBoxEffectCutOff->value();
    settings.normValue = spinBoxNormValue->value();
    settings.rarefySample = spinBoxRarefySample->value();
    settings.ignoreCase = checkBoxIgnoreCase->isChecked();
    settings.tokenDefinition = plainTextEditTokenDefinition->toPlainText();
    settings.targetList = radioButtonTarCorpusList->isChecked();
    settings.referenceList = radioButtonRefCorpusList->isChecked();
    settings.targetFilesSeparately = checkBoxTarFilesSep->isChecked();
    settings.minRange = spinBoxMinRange->value();
    settings.minEffectOn = checkBoxMinEffect->isChecked();
    settings.minEffect = doubleSpinBoxMinEffect->value();
    settings.stopLists = stopListFilenames;
    // As the run takes it: no indicator sorts by keyword.
    const int section = std::clamp(m_keywordSortSection, 0, static_cast<int>(sortSections.size()) - 1);
    settings.sortSection = sortSections[static_cast<std::size_t>(section)].value;
    settings.sortOrder = m_keywordSortOrder;
    return settings;
}

void MainWindow::applyWidgetSettings(const WidgetSettings& settings)
{
    const auto select = [](QComboBox* combo, int value) {
        combo->setCurrentIndex(combo->findData(value));
    };
    tabWidget->setCurrentIndex(static_cast<int>(settings.mode));
    select(comboBoxKeynessMeasure, static_cast<int>(settings.keynessMeasure));
    select(comboBoxKeynessThreshold, static_cast<int>(settings.threshold));
    select(comboBoxEffectMeasure, static_cast<int>(settings.effectMeasure));
    spinBoxEffectCutOff->setValue(settings.cutoff);
    spinBoxNormValue->setValue(settings.normValue);
    spinBoxRarefySample->setValue(settings.rarefySample);
    checkBoxIgnoreCase->setChecked(settings.ignoreCase);
    plainTextEditTokenDefinition->setPlainText(settings.tokenDefinition);
    (settings.targetList ? radioButtonTarCorpusList : radioButtonTarCorpusRaw)->setChecked(true);
    (settings.referenceList ? radioButtonRefCorpusList : radioButtonRefCorpusRaw)->setChecked(true);
    checkBoxTarFilesSep->setChecked(settings.targetFilesSeparately);
    spinBoxMinRange->setValue(settings.minRange);
    checkBoxMinEffect->setChecked(settings.minEffectOn);
    doubleSpinBoxMinEffect->setValue(settings.minEffect);
    stopListFilenames = settings.stopLists;
    showStopLists();
    // The indicator is what the user sees of the sort key; the key is set as well, for the case
    // where the indicator already stands there and says nothing.
    tableWidgetKeywords->horizontalHeader()->setSortIndicator(static_cast<int>(settings.sortSection),
                                                              settings.sortOrder);
    m_keywordSortSection = static_cast<int>(settings.sortSection);
    m_keywordSortOrder = settings.sortOrder;
}

MainWindow::WidgetSettings MainWindow::storedWidgetSettings(const QSettings& store, const WidgetSettings& base) const
{
    const auto intFor = [&store](const QString& key, const QSpinBox* box) {
        return readInt(store, key, box->minimum(), box->maximum());
    };
    WidgetSettings settings = base;
    take(settings.mode, readChoice<zz::AnalysisMode>(store, MODE_KEY));
    take(settings.keynessMeasure, readChoice<zz::KeynessMeasure>(store, KEYNESS_KEY));
    take(settings.threshold, readChoice<zz::KeynessThreshold>(store, THRESHOLD_KEY));
    take(settings.effectMeasure, readChoice<zz::EffectMeasure>(store, EFFECT_KEY));
    take(settings.cutoff, intFor(CUTOFF_KEY, spinBoxEffectCutOff));
    take(settings.normValue, intFor(NORM_KEY, spinBoxNormValue));
    take(settings.rarefySample, intFor(SAMPLE_KEY, spinBoxRarefySample));
    take(settings.ignoreCase, readBool(store, IGNORE_CASE_KEY));
    // A definition the run would refuse is no setting to come back to.
    const QString tokenDefinition = store.value(TOKEN_DEFINITION_KEY).toString();
    if (!tokenDefinition.isEmpty() && !zz::Tokenizer::validate(tokenDefinition.toStdString()))
        settings.tokenDefinition = tokenDefinition;
    take(settings.targetList, readWord(store, TARGET_FORMAT_KEY, formatWord(true), formatWord(false)));
    take(settings.referenceList, readWord(store, REFERENCE_FORMAT_KEY, formatWord(true), formatWord(false)));
    take(settings.targetFilesSeparately, readBool(store, FILES_SEPARATELY_KEY));
    take(settings.minRange, intFor(MIN_RANGE_KEY, spinBoxMinRange));
    take(settings.minEffectOn, readBool(store, MIN_EFFECT_ON_KEY));
    take(settings.minEffect,
         readDouble(store, MIN_EFFECT_KEY, doubleSpinBoxMinEffect->minimum(), doubleSpinBoxMinEffect->maximum()));
    if (store.contains(STOP_LISTS_KEY)) {
        // A stop list that has gone is left out; the others still filter.
        settings.stopLists.clear();
        for (const QString& path : store.value(STOP_LISTS_KEY).toStringList()) {
            if (QFileInfo(path).isFile() && !settings.stopLists.contains(path))
                settings.stopLists.append(path);
        }
    }
    take(settings.sortSection, readChoice<zz::SortSection>(store, SORT_KEY_KEY));
    take(settings.sortOrder, [&]() -> std::optional<Qt::SortOrder> {
        const std::optional<bool> descending = readWord(store, SORT_ORDER_KEY, u"descending"_s, u"ascending"_s);
        if (!descending)
            return std::nullopt;
        return *descending ? Qt::DescendingOrder : Qt::AscendingOrder;
    }());
    return settings;
}

void MainWindow::storeWidgetSettings(QSettings& store, const WidgetSettings& settings)
{
    store.setValue(MODE_KEY, shortNameOf(settings.mode));
    store.setValue(KEYNESS_KEY, shortNameOf(settings.keynessMeasure));
    store.setValue(THRESHOLD_KEY, shortNameOf(settings.threshold));
    store.setValue(EFFECT_KEY, shortNameOf(settings.effectMeasure));
    store.setValue(CUTOFF_KEY, settings.cutoff);
    store.setValue(NORM_KEY, settings.normValue);
    store.setValue(SAMPLE_KEY, settings.rarefySample);
    store.setValue(IGNORE_CASE_KEY, settings.ignoreCase);
    store.setValue(TOKEN_DEFINITION_KEY, settings.tokenDefinition);
    store.setValue(TARGET_FORMAT_KEY, formatWord(settings.targetList));
    store.setValue(REFERENCE_FORMAT_KEY, formatWord(settings.referenceList));
    store.setValue(FILES_SEPARATELY_KEY, settings.targetFilesSeparately);
    store.setValue(MIN_RANGE_KEY, settings.minRange);
    store.setValue(MIN_EFFECT_ON_KEY, settings.minEffectOn);
    store.setValue(MIN_EFFECT_KEY, settings.minEffect);
    store.setValue(STOP_LISTS_KEY, settings.stopLists);
    store.setValue(SORT_KEY_KEY, shortNameOf(settings.sortSection));
    store.setValue(SORT_ORDER_KEY, settings.sortOrder == Qt::DescendingOrder ? u"descending"_s : u"ascending"_s);
}

std::unique_ptr<QSettings> MainWindow::openSettings() const
{
    if (m_settingsFile.isEmpty())
        return std::make_unique<QSettings>();
    return std::make_unique<QSettings>(m_settingsFile, QSettings::IniFormat);
}

void MainWindow::saveSettings() const
{
    const std::unique_ptr<QSettings> store = openSettings();
    storeWidgetSettings(*store, widgetSettings());
    for (const QString& kind : DIALOG_KINDS) {
        const QString folder = m_dialogFolders.value(kind);
        if (folder.isEmpty())
            store->remove(FOLDERS_GROUP + kind);
        else
            store->setValue(FOLDERS_GROUP + kind, folder);
    }
    store->setValue(GEOMETRY_KEY, saveGeometry());
    store->setValue(FRAME_KEY, frameGeometry());
    store->setValue(MAIN_SPLITTER_KEY, splitterMain->saveState());
    store->setValue(TABLES_SPLITTER_KEY, splitter->saveState());
}

void MainWindow::restoreSettings()
{
    const std::unique_ptr<QSettings> store = openSettings();
    applyWidgetSettings(storedWidgetSettings(*store, widgetSettings()));
    for (const QString& kind : DIALOG_KINDS) {
        const QString folder = store->value(FOLDERS_GROUP + kind).toString();
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            m_dialogFolders.insert(kind, folder);
    }
    // restoreState refuses what is not a state of its own and leaves the sizes as they are.
    splitterMain->restoreState(store->value(MAIN_SPLITTER_KEY).toByteArray());
    splitter->restoreState(store->value(TABLES_SPLITTER_KEY).toByteArray());
    // restoreGeometry moves a window that would miss the screen back onto it, but does not fit or
    // centre it; so the frame as it was is checked first.
    const QByteArray geometry = store->value(GEOMETRY_KEY).toByteArray();
    if (geometry.isEmpty() || !fitsScreen(store->value(FRAME_KEY).toRect()) || !restoreGeometry(geometry)
        || !fitsScreen(frameGeometry()))
        fitToScreen();
}

void MainWindow::restoreDefaultSettings()
{
    applyWidgetSettings(m_defaultSettings);
    m_dialogFolders.clear();
    loadFileIOGUI.load_directory = QDir::homePath();
    fitToScreen();
}

void MainWindow::fitToScreen()
{
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The frame's size is known once the window has been shown; before that it counts as none.
        const QSize frame = frameGeometry().size() - geometry().size();
        resize(DEFAULT_WINDOW_SIZE.boundedTo(screen->availableGeometry().size() - frame));
    } else {
        resize(DEFAULT_WINDOW_SIZE);
    }
    center();
    m_refitOnShow = !isVisible();
}

bool MainWindow::fitsScreen(const QRect& frame)
{
    if (QGuiApplication::primaryScreen() == nullptr)
        return true;
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    return screen != nullptr && screen->availableGeometry().contains(frame);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The frame is known from now on: a window fitted without it is fitted again, so that it is
    // centred exactly, and so is a restored one whose frame turns out to stick out of the screen.
    const bool firstShow = std::exchange(m_firstShow, false);
    const bool refit = std::exchange(m_refitOnShow, false);
    if (refit
        || (firstShow && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
            && !fitsScreen(frameGeometry())))
        fitToScreen();
}

QStringList MainWindow::chooseFiles(const QString& kind, const QString& caption, bool folder)
{
    // Each kind of dialog opens where it last ended; one not used yet where the last dialog did.
    const QString remembered = m_dialogFolders.value(kind);
    if (!remembered.isEmpty())
        loadFileIOGUI.load_directory = remembered;
    const QString before = loadFileIOGUI.load_directory;
    QStringList chosen = folder ? loadFileIOGUI.openDir(this, caption) : loadFileIOGUI.openFiles(this, caption);
    if (!chosen.isEmpty() || loadFileIOGUI.load_directory != before)
        m_dialogFolders.insert(kind, loadFileIOGUI.load_directory);
    return chosen;
}

QString MainWindow::chooseSaveFile(const QString& kind, QWidget* parent, const QString& caption, const QString& name,
                                   const QString& filter)
{
    const QString folder = m_dialogFolders.value(kind, loadFileIOGUI.load_directory);
    const QString path = loadFileIOGUI.saveFileName(parent, caption, QDir(folder).filePath(name), filter);
    if (!path.isEmpty())
        m_dialogFolders.insert(kind, QFileInfo(path).absolutePath());
    return path;
}
