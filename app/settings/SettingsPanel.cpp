/*
 * Moves the settings between the window's widgets, the plain WidgetSettings and the engine's
 * AnalysisSettings. widgetSettings() reads the widgets and applyWidgetSettings() writes them back;
 * fillAnalysisSettings() turns such a reading into what a run takes, and widgetSettingsOf() goes
 * the other way without touching a widget. The stop lists have no widget that holds their paths:
 * stopListFilenames does, and showStopLists() must follow each change to it. A new setting has to
 * be added to all four conversions, or it is lost on one of the ways.
 */
#include "settings/SettingsPanel.h"

#include "common/StringLists.h"
#include "files/FileDialogs.h"
#include "formats/LayerDetection.h"
#include "results/ResultTables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The value of the item chosen in a setting's option list, from its item data.
template <class E>
E chosenSetting(const QComboBox* combo)
{
    // Works on the item data, so the items may stand in any order. With no item chosen toInt()
    // gives 0, the value numbered 0.
    return static_cast<E>(combo->currentData().toInt());
}

void select(QComboBox* combo, int value)
{
    // A value that no item carries gives index -1, which leaves the combo without a choice;
    // chosenSetting() then reads it as 0.
    combo->setCurrentIndex(combo->findData(value));
}

int clampedInt(std::int64_t value, const QSpinBox* box)
{
    // Clamped in 64 bits before narrowing: 5,000,000,000 becomes the box's maximum, where a plain
    // cast to a 32-bit int would wrap to 705,032,704.
    return static_cast<int>(std::clamp<std::int64_t>(value, box->minimum(), box->maximum()));
}

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

WidgetRanges::Range rangeOf(const QSpinBox* box)
{
    return {static_cast<double>(box->minimum()), static_cast<double>(box->maximum())};
}

} // namespace

SettingsPanel::SettingsPanel(const Widgets& widgets, ResultTables& tables, FileDialogs& dialogs, QObject* parent)
    : QObject(parent)
    , m_w(widgets)
    , m_tables(tables)
    , m_dialogs(dialogs)
{
    // insertPlainText() adds at the cursor and replaces nothing, so this counts on an empty box;
    // applyWidgetSettings() replaces the whole text.
    m_w.tokenDefinition->insertPlainText(defaultTokenDefinition);
    connect(m_w.chooseStopLists, &QPushButton::clicked, this, &SettingsPanel::chooseStopLists);
    connect(m_w.clearStopLists, &QPushButton::clicked, this, &SettingsPanel::clearStopLists);
    connect(m_w.mode, &QTabWidget::currentChanged, this, &SettingsPanel::toggleTreatAsKeywordList);
    // currentChanged reports changes only, so the state for the tab open at the start is set by
    // hand.
    toggleTreatAsKeywordList();
}

void SettingsPanel::chooseStopLists()
{
    // New choices are added to the earlier ones in the order chosen; an empty choice leaves the
    // list as it was.
    for (const QString& path : m_dialogs.chooseFiles(u"StopList"_s, u"Open Stop List file(s)"_s, false)) {
        // Paths are compared as text, so two spellings of one file's path count as two files.
        if (!stopListFilenames.contains(path))
            stopListFilenames.append(path);
    }
    showStopLists();
}

void SettingsPanel::clearStopLists()
{
    stopListFilenames.clear();
    showStopLists();
}

void SettingsPanel::showStopLists()
{
    // The names fit the narrow panel; the tooltip gives the full paths.
    QStringList names;
    for (const QString& path : stopListFilenames)
        names << QFileInfo(path).fileName();
    m_w.stopLists->setText(names.isEmpty() ? u"No stop list"_s : names.join(u", "_s));
    m_w.stopLists->setToolTip(stopListFilenames.join(u'\n'));
}

// Greys the box out but keeps its check mark, which comes back into use when the mode does.
// widgetSettings() reads the mark whether or not the box is enabled.
void SettingsPanel::toggleTreatAsKeywordList()
{
    // "Treat files separately" is a matter of scoring, which only reference-corpus mode does.
    m_w.targetFilesSeparately->setEnabled(m_w.mode->currentIndex()
                                          == static_cast<int>(zz::AnalysisMode::ReferenceCorpus));
}

// Takes the fields as they stand: texts are not trimmed, and the minimum effect is read even when
// its check mark is off. Trimming and defaults are left to fillAnalysisSettings().
WidgetSettings SettingsPanel::widgetSettings() const
{
    WidgetSettings settings;
    // The tab's position is the mode's number, so the tabs must stand in the order of the enum;
    // the combos below go by item data instead.
    settings.mode = static_cast<zz::AnalysisMode>(m_w.mode->currentIndex());
    settings.keynessMeasure = chosenSetting<zz::KeynessMeasure>(m_w.keynessMeasure);
    settings.threshold = chosenSetting<zz::KeynessThreshold>(m_w.threshold);
    settings.effectMeasure = chosenSetting<zz::EffectMeasure>(m_w.effectMeasure);
    settings.basis = chosenSetting<zz::KeynessBasis>(m_w.keynessBasis);
    settings.unit = chosenSetting<zz::CountingUnit>(m_w.unit);
    settings.words = chosenSetting<zz::WordMode>(m_w.words);
    settings.targetFormat = chosenSetting<zz::CorpusFormat>(m_w.targetFormat);
    settings.referenceFormat = chosenSetting<zz::CorpusFormat>(m_w.referenceFormat);
    settings.layer = chosenSetting<zz::TokenLayer>(m_w.layer);
    settings.lemma = m_w.lemma->text();
    settings.tag = m_w.tag->text();
    settings.tokenElement = m_w.tokenElement->text();
    settings.tagSeparator = m_w.tagSeparator->text();
    settings.cutoff = m_w.cutoff->value();
    settings.normValue = m_w.normValue->value();
    settings.rarefySample = m_w.rarefySample->value();
    settings.ignoreCase = m_w.ignoreCase->isChecked();
    settings.skipUnreadable = m_w.skipUnreadable->isChecked();
    settings.tokenDefinition = m_w.tokenDefinition->toPlainText();
    settings.targetList = m_w.targetList->isChecked();
    settings.referenceList = m_w.referenceList->isChecked();
    settings.targetFilesSeparately = m_w.targetFilesSeparately->isChecked();
    settings.minRange = m_w.minRange->value();
    settings.minEffectOn = m_w.minEffectOn->isChecked();
    settings.minEffect = m_w.minEffect->value();
    settings.stopLists = stopListFilenames;
    // As the run takes it: no indicator sorts by keyword.
    settings.sortSection = m_tables.sortSection();
    settings.sortOrder = m_tables.sortOrder();
    return settings;
}

// Writes to the widgets one by one, so their change signals go out while later ones still hold old
// values. For the raw or list choice the wanted button is switched on, because the checked button
// of an exclusive group cannot be switched off by itself.
void SettingsPanel::applyWidgetSettings(const WidgetSettings& settings)
{
    m_w.mode->setCurrentIndex(static_cast<int>(settings.mode));
    // The combos must already hold their items, since select() looks the value up among them.
    select(m_w.keynessMeasure, static_cast<int>(settings.keynessMeasure));
    select(m_w.threshold, static_cast<int>(settings.threshold));
    select(m_w.effectMeasure, static_cast<int>(settings.effectMeasure));
    select(m_w.keynessBasis, static_cast<int>(settings.basis));
    select(m_w.unit, static_cast<int>(settings.unit));
    select(m_w.words, static_cast<int>(settings.words));
    select(m_w.targetFormat, static_cast<int>(settings.targetFormat));
    select(m_w.referenceFormat, static_cast<int>(settings.referenceFormat));
    select(m_w.layer, static_cast<int>(settings.layer));
    // Where LayerControls watches these fields, a text that differs from the one shown counts as
    // the user's, so detection leaves it alone unless it is empty.
    m_w.lemma->setText(settings.lemma);
    m_w.tag->setText(settings.tag);
    m_w.tokenElement->setText(settings.tokenElement);
    m_w.tagSeparator->setText(settings.tagSeparator);
    // A spin box pulls a value outside its range to the nearer end, so reading the settings back
    // may give another number.
    m_w.cutoff->setValue(settings.cutoff);
    m_w.normValue->setValue(settings.normValue);
    m_w.rarefySample->setValue(settings.rarefySample);
    m_w.ignoreCase->setChecked(settings.ignoreCase);
    m_w.skipUnreadable->setChecked(settings.skipUnreadable);
    m_w.tokenDefinition->setPlainText(settings.tokenDefinition);
    (settings.targetList ? m_w.targetList : m_w.targetRaw)->setChecked(true);
    (settings.referenceList ? m_w.referenceList : m_w.referenceRaw)->setChecked(true);
    m_w.targetFilesSeparately->setChecked(settings.targetFilesSeparately);
    m_w.minRange->setValue(settings.minRange);
    m_w.minEffectOn->setChecked(settings.minEffectOn);
    m_w.minEffect->setValue(settings.minEffect);
    stopListFilenames = settings.stopLists;
    // The label does not follow the list by itself.
    showStopLists();
    m_tables.setSortKey(settings.sortSection, settings.sortOrder);
}

// Gives the settings the window would show for a run's settings.
WidgetSettings SettingsPanel::widgetSettingsOf(const zz::AnalysisSettings& s) const
{
    // Starts from the widgets so that a field s has no value for, such as an absent minimum
    // effect, keeps what the window holds.
    WidgetSettings w = widgetSettings();
    w.mode = s.tabIndex;
    w.keynessMeasure = s.keyness_measure;
    w.threshold = s.threshold;
    w.effectMeasure = s.effect_measure;
    w.basis = s.basis;
    w.unit = s.unit;
    w.words = s.words;
    w.targetFormat = s.targetFormat;
    w.referenceFormat = s.referenceFormat;
    w.layer = s.layers.layer;
    // A place is a column or an attribute in the engine's settings but one text in the window;
    // setLayerPlace() in fillAnalysisSettings() splits it again.
    w.lemma = fromStd(zz::layerPlaceText(s.layers.lemmaColumn, s.layers.lemmaAttribute));
    w.tag = fromStd(zz::layerPlaceText(s.layers.tagColumn, s.layers.tagAttribute));
    w.tokenElement = fromStd(s.layers.tokenElement);
    w.tagSeparator = fromStd(s.layers.tagSeparator);
    // Limited as the spin box would limit it, so the result matches what the widgets give back
    // after applying it. With a box from 1 to 100, a cutoff of 250 becomes 100.
    w.cutoff = clampedInt(s.cutoff, m_w.cutoff);
    w.normValue = clampedInt(s.normValue, m_w.normValue);
    w.rarefySample = clampedInt(s.rarefySample, m_w.rarefySample);
    w.ignoreCase = s.ignoreCase;
    w.skipUnreadable = s.skipUnreadable;
    w.tokenDefinition = QString::fromStdString(s.tokenDef);
    w.targetList = s.useTarCorpusList;
    w.referenceList = s.useRefCorpusList;
    w.targetFilesSeparately = s.useTarFilesSep;
    w.minRange = clampedInt(s.minRange, m_w.minRange);
    // Without a minimum the spin box keeps its value, as when the check mark is taken off.
    w.minEffectOn = s.minEffect.has_value();
    if (s.minEffect)
        w.minEffect = *s.minEffect;
    w.stopLists = toQStrings(s.stopListFilenames);
    w.sortSection = s.sort_section;
    // The engine keeps the direction as a flag: reversed means descending, and
    // fillAnalysisSettings() maps it back the same way.
    w.sortOrder = s.reverse_order ? Qt::DescendingOrder : Qt::AscendingOrder;
    return w;
}

WidgetRanges SettingsPanel::ranges() const
{
    WidgetRanges ranges;
    ranges.cutoff = rangeOf(m_w.cutoff);
    ranges.normValue = rangeOf(m_w.normValue);
    ranges.rarefySample = rangeOf(m_w.rarefySample);
    ranges.minRange = rangeOf(m_w.minRange);
    // This box holds fractions, so its limits are doubles already and rangeOf(), made for
    // whole-number boxes, does not fit.
    ranges.minEffect = {m_w.minEffect->minimum(), m_w.minEffect->maximum()};
    return ranges;
}

// Overwrites the fields it sets but leaves three as they came when the window has nothing for
// them: the token element, the tag separator and the minimum effect. The caller should therefore
// pass freshly made settings, or values from an earlier use stay in force.
void SettingsPanel::fillAnalysisSettings(zz::AnalysisSettings& settings) const
{
    // One reading of the widgets serves the whole conversion, so the run gets the same values that
    // widgetSettings() gives its other callers.
    const WidgetSettings w = widgetSettings();
    settings.tabIndex = w.mode;
    settings.keyness_measure = w.keynessMeasure;
    settings.threshold = w.threshold;
    settings.effect_measure = w.effectMeasure;
    settings.basis = w.basis;
    settings.unit = w.unit;
    settings.words = w.words;
    settings.targetFormat = w.targetFormat;
    settings.referenceFormat = w.referenceFormat;
    settings.layers.layer = w.layer;
    // A column too large for a number leaves the place unset, which the run then names.
    if (!zz::setLayerPlace(w.lemma.trimmed().toStdString(), settings.layers.lemmaColumn,
                           settings.layers.lemmaAttribute))
        settings.layers.lemmaColumn = 0;
    // The tag's place is handled like the lemma's: spaces around it are dropped, and a text that
    // cannot be taken sets the column to 0.
    if (!zz::setLayerPlace(w.tag.trimmed().toStdString(), settings.layers.tagColumn, settings.layers.tagAttribute))
        settings.layers.tagColumn = 0;
    // A blank name keeps the one already in the settings, which in fresh settings is the default.
    if (!w.tokenElement.trimmed().isEmpty())
        settings.layers.tokenElement = w.tokenElement.trimmed().toStdString();
    // Not trimmed, unlike the fields above, because a space or a tab may itself be the separator;
    // an empty field alone keeps the default.
    if (!w.tagSeparator.isEmpty())
        settings.layers.tagSeparator = w.tagSeparator.toStdString();
    settings.cutoff = w.cutoff;
    settings.normValue = w.normValue;
    settings.ignoreCase = w.ignoreCase;
    settings.skipUnreadable = w.skipUnreadable;
    settings.tokenDef = w.tokenDefinition.toStdString();
    settings.useTarCorpusList = w.targetList;
    settings.useRefCorpusList = w.referenceList;
    // Passed on as checked even in a mode that greys the box out; the mode set above goes with it.
    settings.useTarFilesSep = w.targetFilesSeparately;
    settings.sort_section = w.sortSection;
    settings.reverse_order = w.sortOrder == Qt::DescendingOrder;
    settings.minRange = w.minRange;
    // With the check mark off the optional is not touched, so settings that came without a minimum
    // stay without one, which is not the same as a minimum of 0.
    if (w.minEffectOn)
        settings.minEffect = w.minEffect;
    settings.stopListFilenames = toStdStrings(w.stopLists);
    settings.rarefySample = w.rarefySample;
}
