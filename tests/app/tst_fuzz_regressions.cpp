// Replays every stored fuzzing input of the window's helpers and the update check through the same entry functions that
// their fuzz targets run: found crashes (tests/data/fuzz-regressions/<target>) and the hand-written
// seeds (fuzz/seeds/<target>).
#include "../../fuzz/FuzzEntriesApp.h"
#include "TestConfig.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class TestFuzzRegressions : public QObject
{
    Q_OBJECT

private slots:
    void storedInputPasses_data();
    void storedInputPasses();
};

namespace {

using Check = zz::fuzz::Finding (*)(std::string_view);

struct Target
{
    const char* name;
    Check check;
};

const Target kTargets[] = {
    {"natural_order_window", zz::fuzz::checkWindowNaturalOrder},
    {"markdown_page", zz::fuzz::checkMarkdownPage},
    {"release_version", zz::fuzz::checkReleaseVersion},
    {"update_manifest", zz::fuzz::checkManifestEvaluation},
    {"update_cache", zz::fuzz::checkUpdateCache},
};

} // namespace

Q_DECLARE_METATYPE(Check)

void TestFuzzRegressions::storedInputPasses_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<Check>("check");
    const QDir data(QStringLiteral(ZIZEZIR_TEST_DATA_DIR));
    for (const Target& target : kTargets) {
        const QString name = QString::fromLatin1(target.name);
        int found = 0;
        for (const QString& folder : {data.filePath(QStringLiteral("fuzz-regressions/") + name),
                                      data.filePath(QStringLiteral("../../fuzz/seeds/") + name)}) {
            const QDir dir(folder);
            for (const QString& file : dir.entryList(QDir::Files, QDir::Name)) {
                QTest::addRow("%s/%s", target.name, qPrintable(file)) << dir.filePath(file) << target.check;
                ++found;
            }
        }
        // Every target has seeds; none found means the folders were not found.
        if (found == 0)
            qFatal("no stored inputs for %s", target.name);
    }
}

void TestFuzzRegressions::storedInputPasses()
{
    QFETCH(QString, path);
    QFETCH(Check, check);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray bytes = file.readAll();
    const zz::fuzz::Finding finding
        = check(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    QVERIFY2(!finding, finding ? finding->c_str() : "");
}

QTEST_GUILESS_MAIN(TestFuzzRegressions)
#include "tst_fuzz_regressions.moc"
