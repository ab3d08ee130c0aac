// The analysis settings the window's widgets hold and remembers between sessions, and the one table
// that stores them: a row per setting with its key in the settings store, how it is written (choices
// by their short names, formats and the sort order as words, never as numbers, so that a store
// outlives a reordering of the lists) and how a stored value is checked. A new setting is a member
// here and one row in the table. Pure data; any thread.
#pragma once

#include "settings/AnalysisSettings.h"

#include <QSettings>
#include <QString>
#include <QStringList>

struct WidgetSettings
{
    zz::AnalysisMode mode = zz::defaultSetting<zz::AnalysisMode>();
    zz::KeynessMeasure keynessMeasure = zz::defaultSetting<zz::KeynessMeasure>();
    zz::KeynessThreshold threshold = zz::defaultSetting<zz::KeynessThreshold>();
    zz::EffectMeasure effectMeasure = zz::defaultSetting<zz::EffectMeasure>();
    zz::KeynessBasis basis = zz::defaultSetting<zz::KeynessBasis>();
    zz::CountingUnit unit = zz::defaultSetting<zz::CountingUnit>();
    zz::WordMode words = zz::defaultSetting<zz::WordMode>();
    zz::CorpusFormat targetFormat = zz::defaultSetting<zz::CorpusFormat>();
    zz::CorpusFormat referenceFormat = zz::defaultSetting<zz::CorpusFormat>();
    zz::TokenLayer layer = zz::defaultSetting<zz::TokenLayer>();
    // Where the lemma and the tag are: a column number or an XML attribute, as typed.
    QString lemma;
    QString tag;
    QString tokenElement;
    QString tagSeparator;
    int cutoff = 0;
    int normValue = 0;
    int rarefySample = 0;
    bool ignoreCase = false;
    bool skipUnreadable = false;
    QString tokenDefinition;
    bool targetList = false;
    bool referenceList = false;
    bool targetFilesSeparately = false;
    int minRange = 0;
    bool minEffectOn = false;
    double minEffect = 0.0;
    QStringList stopLists;
    zz::SortSection sortSection = zz::defaultSetting<zz::SortSection>();
    Qt::SortOrder sortOrder = Qt::DescendingOrder;
};

// The ranges the widgets accept; a stored number outside its range is not taken.
struct WidgetRanges
{
    struct Range
    {
        double min = 0;
        double max = 0;
    };
    Range cutoff, normValue, rarefySample, minRange, minEffect;
};

// Writes every setting of the table into store.
void storeWidgetSettings(QSettings& store, const WidgetSettings& settings);
// The stored settings over base: each stored value that is valid (a known short name, a number in
// its range, a token definition the engine compiles, stop lists that still exist) replaces base's;
// the others leave base's value.
WidgetSettings readWidgetSettings(const QSettings& store, const WidgetSettings& base, const WidgetRanges& ranges);
