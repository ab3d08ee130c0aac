// A results folder as a finished run of many target files leaves it, made up rather than run, so
// that opening a hundred thousand files' results needs no corpus of that size: the five logs and
// the run manifest, every row told apart by a tag. Header-only; shared by the tests and benchmarks.
#pragma once

#include "logs/NumberFormat.h"
#include "logs/ResultLogs.h"
#include "manifest/RunManifest.h"
#include "run/AnalysisTypes.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>
#include <string>

namespace synthetic {

// The keyword of index, the tag in front.
inline std::string keyword(const std::string& tag, int index)
{
    return tag + "kw" + std::to_string(index);
}

// The target file of index inside folder's "corpus" (not written: the tables do not read it).
inline std::string targetPath(const QString& folder, const std::string& tag, int index)
{
    return QDir(folder).filePath(QStringLiteral("corpus")).toStdString() + "/" + tag + std::to_string(index) + ".txt";
}

// Writes the logs and manifest of a finished reference-corpus run over files target files with
// keywords keywords into folder (made if missing). Keyword k has Keyness keywords - k; file f holds
// the keywords f % keywords and up to two after it, and f + 1 key types. False when a file cannot
// be written.
inline bool writeResults(const QString& folder, const std::string& tag, int files, int keywords)
{
    if (!QDir().mkpath(folder))
        return false;
    const auto write = [&folder](const char* name, const std::string& text) {
        QFile file(QDir(folder).filePath(QString::fromUtf8(name)));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
    };
    zz::RunRecord record;
    record.program = "zizezir";
    record.version = "0";
    record.outcome = "finished";
    record.resultsFolder = folder.toStdString();
    record.keywords = keywords;
    record.targetTokens = static_cast<std::int64_t>(files) * 100;
    record.targetTypes = 5000;
    record.referenceTokens = 1000000;
    record.referenceTypes = 20000;
    zz::AnalysisSettings& settings = record.settings;
    settings.refFilenames = {QDir(folder).filePath(QStringLiteral("corpus/reference.txt")).toStdString()};
    record.inputs.push_back({"reference", settings.refFilenames[0], settings.refFilenames[0], {}, {}});

    std::string keywordsLog, dispersionLog = "Keyword\tRange\tDP\n";
    for (int k = 0; k < keywords; ++k) {
        const std::string word = keyword(tag, k);
        keywordsLog += word + "\t" + zz::formatInteger(1000 - k % 1000) + "\t" + zz::formatShortest(keywords - k + 0.5)
            + "\t" + zz::formatShortest(1.0 + k % 7) + "\n";
        dispersionLog
            += word + "\t" + zz::formatInteger(1 + k % files) + "\t" + zz::formatShortest((k % 100) / 100.0) + "\n";
    }
    std::string statsLog = "File\tKeyTypes\tKeyTokens\tNormKeyTypes\tNormKeyTokens\tAllTypes\tAllTokens\n";
    std::string fileKeywordsLog = "Word\tKeywords\n";
    for (int f = 0; f < files; ++f) {
        const std::string path = targetPath(folder, tag, f);
        settings.tarFilenames.push_back(path);
        record.inputs.push_back({"target", path, path, {}, {}});
        const std::string name = tag + std::to_string(f) + ".txt";
        const std::int64_t keyTypes = f % 3 + 1, keyTokens = keyTypes * 2, allTypes = 50 + f % 11, allTokens = 100;
        statsLog += name + "\t" + zz::formatInteger(keyTypes) + "\t" + zz::formatInteger(keyTokens) + "\t"
            + zz::formatFixed1(zz::normalisedCount(keyTypes, allTypes, settings.normValue)) + "\t"
            + zz::formatFixed1(zz::normalisedCount(keyTokens, allTokens, settings.normValue)) + "\t"
            + zz::formatInteger(allTypes) + "\t" + zz::formatInteger(allTokens) + "\n";
        fileKeywordsLog += name;
        for (std::int64_t k = 0; k < keyTypes; ++k)
            fileKeywordsLog += "\t" + keyword(tag, static_cast<int>((f + k) % keywords));
        fileKeywordsLog += "\n";
    }
    return write(zz::kKeywordsLogName, keywordsLog) && write(zz::kDispersionLogName, dispersionLog)
        && write(zz::kStatsLogName, statsLog) && write(zz::kFileKeywordsLogName, fileKeywordsLog)
        && zz::writeRunManifest(QDir(folder).filePath(QString::fromUtf8(zz::kRunManifestName)).toStdString(), record);
}

} // namespace synthetic
