// The analysis settings in the window's left panel: the mode's pages, the keyness, threshold and
// effect choices, the numbers, the token definition, the corpus formats, the filters and the stop
// lists. Turns them into a run's settings and back, and into what the window remembers. The
// widgets are the layout's, handed over here. GUI thread only.
#pragma once

#include "settings/AnalysisSettings.h"
#include "settings/WindowSettings.h"

#include <QLatin1StringView>
#include <QObject>
#include <QStringList>

class FileDialogs;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class ResultTables;

class SettingsPanel : public QObject
{
    Q_OBJECT

public:
    // The layout's widgets this feature works on.
    struct Widgets
    {
        QTabWidget* mode = nullptr;
        QComboBox* keynessMeasure = nullptr;
        QComboBox* threshold = nullptr;
        QComboBox* effectMeasure = nullptr;
        QComboBox* keynessBasis = nullptr;
        QComboBox* unit = nullptr;
        QComboBox* words = nullptr;
        QSpinBox* cutoff = nullptr;
        QSpinBox* normValue = nullptr;
        QSpinBox* rarefySample = nullptr;
        QCheckBox* ignoreCase = nullptr;
        QCheckBox* skipUnreadable = nullptr;
        QPlainTextEdit* tokenDefinition = nullptr;
        QRadioButton* targetRaw = nullptr;
        QRadioButton* targetList = nullptr;
        QRadioButton* referenceRaw = nullptr;
        QRadioButton* referenceList = nullptr;
        QCheckBox* targetFilesSeparately = nullptr;
        QSpinBox* minRange = nullptr;
        QCheckBox* minEffectOn = nullptr;
        QDoubleSpinBox* minEffect = nullptr;
        QPushButton* chooseStopLists = nullptr;
        QLabel* stopLists = nullptr;
        QPushButton* clearStopLists = nullptr;
        QComboBox* targetFormat = nullptr;
        QComboBox* referenceFormat = nullptr;
        QComboBox* layer = nullptr;
        QLineEdit* lemma = nullptr;
        QLineEdit* tag = nullptr;
        QLineEdit* tokenElement = nullptr;
        QLineEdit* tagSeparator = nullptr;
    };
    // tables keeps the run's sort key (the keyword table's header); dialogs choose the stop lists.
    // Both stay the window's. Puts the default token definition in.
    SettingsPanel(const Widgets& widgets, ResultTables& tables, FileDialogs& dialogs, QObject* parent);

    // The default token definition: maximal runs of letters.
    static constexpr QLatin1StringView defaultTokenDefinition {"[\\p{L}]+"};

    // The stop-list files a run reads, in the order they were chosen, each once.
    QStringList stopListFilenames;

    // Adds the stop-list files the dialog returns (none when cancelled) that are not chosen yet;
    // clearStopLists forgets them all.
    void chooseStopLists();
    void clearStopLists();
    // "Treat files separately" is enabled on the reference-corpus page only; its check mark stays.
    void toggleTreatAsKeywordList();

    // The settings as the widgets hold them, and back into the widgets.
    WidgetSettings widgetSettings() const;
    void applyWidgetSettings(const WidgetSettings& settings);
    // The widgets' settings with a run's analysis settings put in (numbers clamped to the widgets'
    // ranges).
    WidgetSettings widgetSettingsOf(const zz::AnalysisSettings& settings) const;
    // The ranges a stored number must fall in.
    WidgetRanges ranges() const;
    // The run's settings from the widgets: every field but the file lists and the log paths. A lemma
    // or tag field holding a number names a column, other text an XML attribute; an empty token
    // element or tag separator is the default one.
    void fillAnalysisSettings(zz::AnalysisSettings& settings) const;

private:
    Widgets m_w;
    ResultTables& m_tables;
    FileDialogs& m_dialogs;

    void showStopLists();
};
