/*
 * Moves a WidgetSettings value into a QSettings store and back through one table of rows, each
 * pairing a key with a write and a read function. Small factory functions build the rows from
 * pointers to members, so a kind of check, such as a number against its range, is written once and
 * shared. Storing runs the rows' write functions in table order. Reading starts from a copy of the
 * caller's base and hands it to each row whose key is present, which changes its own member. No
 * settings are kept between calls.
 */
#include "settings/WindowSettings.h"

#include "formats/LayerDetection.h"
#include "text/Tokenizer.h"

#include <QFileInfo>
#include <QVariant>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// One stored setting: its key, how it is written, and how a stored value is read into the settings
// (left as they are when the value is not valid; a missing key is never read).
struct SettingRow
{
    QString key;
    // Works through pointers to members rather than a settings object, so one row serves every
    // WidgetSettings it is given.
    std::function<QVariant(const WidgetSettings&)> write;
    // Takes the ranges even in rows that have no use for them, so that all rows share one
    // signature.
    std::function<void(const QVariant&, WidgetSettings&, const WidgetRanges&)> read;
};

template <class T>
void take(T& into, const std::optional<T>& value)
{
    // An empty optional, such as the result for an unknown short name, changes nothing, which is
    // how base's value survives.
    if (value)
        into = *value;
}

// A choice of an option list, by its short name.
template <class E>
SettingRow choice(const QString& key, E WidgetSettings::*member)
{
    return {key,
            [member](const WidgetSettings& s) {
                // The view need not end in a null character, so its size is passed on with the
                // pointer.
                const std::string_view name = zz::settingShortName(s.*member);
                return QVariant(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
            },
            [member](const QVariant& stored, WidgetSettings& s, const WidgetRanges&) {
                // E has to be named: the argument is plain text, from which the option list could
                // not be deduced.
                take(s.*member, zz::settingFromShortName<E>(stored.toString().toStdString()));
            }};
}

// The limits are looked up through range at reading time, not when the table is built, so one row
// works with whatever ranges the caller passes.
SettingRow integer(const QString& key, int WidgetSettings::*member, WidgetRanges::Range WidgetRanges::*range)
{
    return {key, [member](const WidgetSettings& s) { return QVariant(s.*member); },
            [member, range](const QVariant& stored, WidgetSettings& s, const WidgetRanges& ranges) {
                bool ok = false;
                // Read as 64 bits so that a number too large for an int is compared at its real
                // size: 4294967297 cut to 32 bits would be 1 and could pass the range check.
                const qlonglong value = stored.toLongLong(&ok);
                if (ok && value >= (ranges.*range).min && value <= (ranges.*range).max)
                    s.*member = static_cast<int>(value);
            }};
}

SettingRow real(const QString& key, double WidgetSettings::*member, WidgetRanges::Range WidgetRanges::*range)
{
    return {key, [member](const WidgetSettings& s) { return QVariant(s.*member); },
            [member, range](const QVariant& stored, WidgetSettings& s, const WidgetRanges& ranges) {
                bool ok = false;
                const double value = stored.toDouble(&ok);
                // Text such as "inf" or "nan" converts with ok set, so finiteness is tested as
                // well. Both ends of the range are accepted.
                if (ok && std::isfinite(value) && value >= (ranges.*range).min && value <= (ranges.*range).max)
                    s.*member = value;
            }};
}

// A pair of words for the two values of a switch; anything else is not taken.
template <class T>
SettingRow word(const QString& key, T WidgetSettings::*member, const QString& first, T firstValue,
                const QString& second, T secondValue)
{
    // Captured by copy, because the row outlives this function's parameters. A value other than
    // firstValue is written as the second word.
    return {key, [=](const WidgetSettings& s) { return QVariant(s.*member == firstValue ? first : second); },
            [=](const QVariant& stored, WidgetSettings& s, const WidgetRanges&) {
                const QString text = stored.toString();
                // The comparison is exact, letter case included: "list" is taken, "List" leaves
                // the member as it is.
                if (text == first)
                    s.*member = firstValue;
                else if (text == second)
                    s.*member = secondValue;
            }};
}

// Only the words a store writes: QVariant would take any other text for true.
SettingRow flag(const QString& key, bool WidgetSettings::*member)
{
    return {key, [member](const WidgetSettings& s) { return QVariant(s.*member); },
            [member](const QVariant& stored, WidgetSettings& s, const WidgetRanges&) {
                // Going through text covers both a real bool, which turns into "true" or "false",
                // and the text read back from an ini file.
                const QString text = stored.toString().toLower();
                if (text == u"true" || text == u"1")
                    s.*member = true;
                else if (text == u"false" || text == u"0")
                    s.*member = false;
            }};
}

SettingRow tokenDefinition(const QString& key)
{
    return {key, [](const WidgetSettings& s) { return QVariant(s.tokenDefinition); },
            [](const QVariant& stored, WidgetSettings& s, const WidgetRanges&) {
                // A definition the run would refuse is no setting to come back to.
                const QString text = stored.toString();
                // validate yields something only for a definition it refuses, hence the negation.
                // An empty text keeps base's definition too.
                if (!text.isEmpty() && !zz::Tokenizer::validate(text.toStdString()))
                    s.tokenDefinition = text;
            }};
}

// A text that may not be empty: an empty token element or tag separator leaves the run nothing to
// read tokens by.
SettingRow text(const QString& key, QString WidgetSettings::*member)
{
    return {key, [member](const WidgetSettings& s) { return QVariant(s.*member); },
            [member](const QVariant& stored, WidgetSettings& s, const WidgetRanges&) {
                const QString value = stored.toString();
                // Nothing is trimmed, so a single space is a valid tag separator; only a text of
                // no characters is refused.
                if (!value.isEmpty())
                    s.*member = value;
            }};
}

// A lemma or tag place: a column number the engine takes, or an attribute name; empty for none.
SettingRow layerPlace(const QString& key, QString WidgetSettings::*member)
{
    return {key, [member](const WidgetSettings& s) { return QVariant(s.*member); },
            [member](const QVariant& stored, WidgetSettings& s, const WidgetRanges&) {
                const QString value = stored.toString();
                std::size_t column = 0;
                std::string attribute;
                // The call is made for its verdict alone: column and attribute are dropped, and
                // the setting keeps the text as typed.
                if (zz::setLayerPlace(value.toStdString(), column, attribute))
                    s.*member = value;
            }};
}

SettingRow stopLists(const QString& key)
{
    return {key, [](const WidgetSettings& s) { return QVariant(s.stopLists); },
            [](const QVariant& stored, WidgetSettings& s, const WidgetRanges&) {
                // A stop list that has gone is left out; the others still filter.
                s.stopLists.clear();
                // With the list already cleared, the stored one replaces base's even if none of
                // its files remain. Order is kept and repeats are dropped: a, b, a gives a, b.
                for (const QString& path : stored.toStringList()) {
                    if (QFileInfo(path).isFile() && !s.stopLists.contains(path))
                        s.stopLists.append(path);
                }
            }};
}

const std::vector<SettingRow>& settingsTable()
{
    using W = WidgetSettings;
    using R = WidgetRanges;
    // Built on the first call, which C++ makes safe across threads, and constant afterwards. Some
    // keys end alike: corpora/targetFormat holds a format's short name, analysis/targetFormat the
    // word "list" or "raw". Changing a key makes values stored under the old one unreadable.
    static const std::vector<SettingRow> table {
        choice(u"analysis/mode"_s, &W::mode),
        choice(u"analysis/keynessStatistic"_s, &W::keynessMeasure),
        choice(u"analysis/threshold"_s, &W::threshold),
        choice(u"analysis/effectMeasure"_s, &W::effectMeasure),
        choice(u"analysis/keynessBasis"_s, &W::basis),
        choice(u"analysis/unit"_s, &W::unit),
        choice(u"analysis/words"_s, &W::words),
        choice(u"corpora/targetFormat"_s, &W::targetFormat),
        choice(u"corpora/referenceFormat"_s, &W::referenceFormat),
        choice(u"corpora/layer"_s, &W::layer),
        layerPlace(u"corpora/lemma"_s, &W::lemma),
        layerPlace(u"corpora/tag"_s, &W::tag),
        text(u"corpora/tokenElement"_s, &W::tokenElement),
        text(u"corpora/tagSeparator"_s, &W::tagSeparator),
        integer(u"analysis/rankThreshold"_s, &W::cutoff, &R::cutoff),
        integer(u"analysis/normValue"_s, &W::normValue, &R::normValue),
        integer(u"analysis/sampleSize"_s, &W::rarefySample, &R::rarefySample),
        flag(u"analysis/ignoreCase"_s, &W::ignoreCase),
        flag(u"analysis/skipUnreadable"_s, &W::skipUnreadable),
        tokenDefinition(u"analysis/tokenDefinition"_s),
        word(u"analysis/targetFormat"_s, &W::targetList, u"list"_s, true, u"raw"_s, false),
        word(u"analysis/referenceFormat"_s, &W::referenceList, u"list"_s, true, u"raw"_s, false),
        flag(u"analysis/treatFilesSeparately"_s, &W::targetFilesSeparately),
        integer(u"filters/minRange"_s, &W::minRange, &R::minRange),
        flag(u"filters/minEffectEnabled"_s, &W::minEffectOn),
        real(u"filters/minEffect"_s, &W::minEffect, &R::minEffect),
        stopLists(u"filters/stopLists"_s),
        choice(u"keywordTable/sortKey"_s, &W::sortSection),
        word(u"keywordTable/sortOrder"_s, &W::sortOrder, u"descending"_s, Qt::DescendingOrder, u"ascending"_s,
             Qt::AscendingOrder),
    };
    return table;
}

} // namespace

// Values are written unchecked, since the checks belong to reading. Keys outside the table stay
// untouched.
void storeWidgetSettings(QSettings& store, const WidgetSettings& settings)
{
    for (const SettingRow& row : settingsTable())
        store.setValue(row.key, row.write(settings));
}

WidgetSettings readWidgetSettings(const QSettings& store, const WidgetSettings& base, const WidgetRanges& ranges)
{
    WidgetSettings settings = base;
    for (const SettingRow& row : settingsTable()) {
        // Without this test a missing key would reach the row as an invalid value, and the
        // stop-list row would then clear base's list.
        if (store.contains(row.key))
            row.read(store.value(row.key), settings, ranges);
    }
    return settings;
}
