// The update check's time stamps; see UpdateTimestamps.h.
#include "UpdateTimestamps.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>
#include <chrono>

using namespace Qt::Literals::StringLiterals;

namespace {

// Rounds down where / cuts toward zero: floorDiv(-1, 1000) is 0 - 1 = -1. With a positive b the
// rest a - floorDiv(a, b) * b thus stays within 0 to b - 1, for times before 1970 too.
qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

} // namespace

namespace UpdateCheck {

qint64 currentLocalWallMicros()
{
    using namespace std::chrono;
    const qint64 micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    const qint64 millis = floorDiv(micros, 1000);
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(millis);
    // The local date and time are relabelled as UTC, so the count stands for the clock's reading,
    // not for the instant, and formatting it as UTC gives that reading back.
    const QDateTime wall(local.date(), local.time(), QTimeZone::utc());
    return wall.toMSecsSinceEpoch() * 1000 + (micros - millis * 1000);
}

QString formatLocalTimestamp(qint64 wallMicros)
{
    const qint64 seconds = floorDiv(wallMicros, 1000000);
    // From 0 to 999999: 1500000 splits into second 1 and 500000, shown as ".500000". Whole seconds
    // get no fraction.
    const qint64 fraction = wallMicros - seconds * 1000000;
    QString text = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc()).toString(u"yyyy-MM-dd'T'HH:mm:ss"_s);
    if (fraction != 0)
        text += u".%1"_s.arg(fraction, 6, 10, QChar(u'0'));
    return text;
}

QString currentLocalTimestamp()
{
    return formatLocalTimestamp(currentLocalWallMicros());
}

std::optional<qint64> parseLocalTimestamp(const QString& text)
{
    static const QRegularExpression pattern(
        uR"(\A([0-9]{4})-([0-9]{2})-([0-9]{2})[T ]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:[.,]([0-9]+))?)?\z)"_s);
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.capturedView(1).toInt(), m.capturedView(2).toInt(), m.capturedView(3).toInt());
    // Absent seconds capture nothing, which toInt turns into 0.
    const QTime time(m.capturedView(4).toInt(), m.capturedView(5).toInt(), m.capturedView(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Digits beyond the sixth are below a microsecond and are dropped.
    const qint64 micros = m.captured(7).left(6).leftJustified(6, u'0').toLongLong();
    // The fraction was padded on the right, so ".5" adds 500000 microseconds, not 5.
    return QDateTime(date, time, QTimeZone::utc()).toMSecsSinceEpoch() * 1000 + micros;
}

} // namespace UpdateCheck
