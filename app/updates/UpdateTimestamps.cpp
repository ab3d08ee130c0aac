// The update check's time stamps; see UpdateTimestamps.h.
#include "updates/UpdateTimestamps.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>
#include <chrono>

using namespace Qt::Literals::StringLiterals;

// QDateTime holds milliseconds only; the microseconds below them are carried beside it here.

namespace UpdateCheck {

qint64 currentLocalWallMicros()
{
    using namespace std::chrono;
    const auto now = time_point_cast<microseconds>(system_clock::now());
    const auto millis = floor<milliseconds>(now);
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(millis.time_since_epoch().count());
    const QDateTime wall(local.date(), local.time(), QTimeZone::utc());
    return wall.toMSecsSinceEpoch() * 1000 + (now - millis).count();
}

QString formatLocalTimestamp(qint64 wallMicros)
{
    using namespace std::chrono;
    const microseconds wall(wallMicros);
    const auto whole = floor<seconds>(wall);
    // A format, not Qt::ISODate, which would append the zone ("+00:00") of the UTC date-time that
    // carries the wall-clock reading.
    QString text = QDateTime::fromSecsSinceEpoch(whole.count(), QTimeZone::utc()).toString(u"yyyy-MM-dd'T'HH:mm:ss"_s);
    if (const microseconds fraction = wall - whole; fraction.count() != 0)
        text += u".%1"_s.arg(fraction.count(), 6, 10, QChar(u'0'));
    return text;
}

QString currentLocalTimestamp()
{
    return formatLocalTimestamp(currentLocalWallMicros());
}

std::optional<qint64> parseLocalTimestamp(const QString& text)
{
    // Qt's ISO-8601 reading is looser than this form (any punctuation between the date's parts, a zone,
    // a fraction of a minute) and rounds a fraction to milliseconds, so the form is matched here and Qt
    // reads the date and the time to the second.
    static const QRegularExpression form(
        uR"(\A([0-9]{4}-[0-9]{2}-[0-9]{2})[T ]([0-9]{2}:[0-9]{2}(:[0-9]{2})?)(?:[.,]([0-9]+))?\z)"_s);
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // A fraction needs the seconds; Qt reads 24:00 as 00:00, which this form does not allow.
    if ((m.hasCaptured(4) && !m.hasCaptured(3)) || m.capturedView(2).startsWith(u"24"))
        return std::nullopt;
    const QDate date = QDate::fromString(m.capturedView(1), Qt::ISODate);
    const QTime time = QTime::fromString(m.capturedView(2), Qt::ISODate);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Digits beyond the sixth are below a microsecond and are dropped.
    const qint64 micros = m.captured(4).left(6).leftJustified(6, u'0').toLongLong();
    return QDateTime(date, time, QTimeZone::utc()).toMSecsSinceEpoch() * 1000 + micros;
}

} // namespace UpdateCheck
