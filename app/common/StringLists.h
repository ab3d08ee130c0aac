// Lists of texts between the window (QStringList) and the engine (UTF-8 std::string). Any thread.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

inline QStringList toQStrings(const std::vector<std::string>& texts)
{
    QStringList out;
    out.reserve(static_cast<qsizetype>(texts.size()));
    for (const std::string& text : texts)
        out << QString::fromStdString(text);
    return out;
}

inline std::vector<std::string> toStdStrings(const QStringList& texts)
{
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(texts.size()));
    for (const QString& text : texts)
        out.push_back(text.toStdString());
    return out;
}
