// The time stamps of the update check: local wall-clock time without a zone, to the microsecond, as
// the update cache file's "cached_at" and the last-check date of the 24-hour rule store it. Used on
// an update checker's thread and on the GUI thread; the functions share no state.
#pragma once

#include <QString>
#include <optional>

namespace UpdateCheck {

// Local wall-clock time as microseconds since 1970-01-01T00:00, read as if it were UTC: the naive
// time arithmetic of the one-hour and 24-hour rules.
qint64 currentLocalWallMicros();

// Wall-clock microseconds as ISO-8601 without zone: "2026-04-21T10:00:00", with ".123456" appended
// unless the microseconds are zero.
QString formatLocalTimestamp(qint64 wallMicros);
QString currentLocalTimestamp();

// Reads "YYYY-MM-DD", "T" or a blank, "HH:MM", optional ":SS" and up to six digits of fraction.
// A time-zone designation or any other text gives no value.
std::optional<qint64> parseLocalTimestamp(const QString& text);

} // namespace UpdateCheck
