// What the window benchmarks share: reading a list of paths, and watching the event loop for
// stalls. Header-only; GUI thread only.
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace bench {

// The non-empty lines of a text file, one path each.
inline QStringList readList(const QString& path)
{
    QStringList paths;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return paths;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (!line.isEmpty())
            paths << line;
    }
    return paths;
}

// Watches the event loop: a timer that should fire every 10 ms; a longer gap between two firings
// means the loop was busy for that long. state(), read at every firing, tells what the window did
// during a stall.
class StallWatch : public QObject
{
public:
    explicit StallWatch(QObject* parent)
        : QObject(parent)
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 gap = m_clock.restart();
            const QString now = state ? state() : QString();
            if (gap > 100) {
                ++stalls;
                stalledMs += gap;
                where += QStringLiteral(" %1 s at %2 s (%3 -> %4);")
                             .arg(gap / 1000.0, 0, 'f', 3)
                             .arg((m_since.elapsed() - gap) / 1000.0, 0, 'f', 3)
                             .arg(m_state, now);
            }
            m_state = now;
            longest = std::max(longest, gap);
        });
    }
    void start()
    {
        stalls = 0;
        stalledMs = 0;
        longest = 0;
        where.clear();
        m_since.start();
        m_clock.start();
        m_timer.start();
    }
    void stop() { m_timer.stop(); }

    int stalls = 0;
    qint64 stalledMs = 0;
    qint64 longest = 0;
    QString where; // each stall's length and when it began, counted from start()
    std::function<QString()> state;

private:
    QString m_state;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QElapsedTimer m_since;
};

} // namespace bench
