// The file-keywords table as assistive technology sees it: one object that reads out its current
// row, not a cell object for each of rows x keyword columns, which a screen reader's bridge builds
// anew after every sort. A sort followed by what a bridge asks of the table returns promptly.
#include "MainWindowProbe.h"
#include "results/CopyContentsTableWidget.h"
#include "results/ResultTables.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QHeaderView>

using namespace Qt::Literals::StringLiterals;

class TestTableAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void wideTableSortsPromptlyForAssistiveTechnology();
};

void TestTableAccessibility::wideTableSortsPromptlyForAssistiveTechnology()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    ResultTables& tables = *window.tables;
    tables.beginResults();
    const int files = 300, keywords = 400;
    for (int f = 0; f < files; ++f) {
        std::string path = "/corpus/file";
        path += std::to_string(f);
        path += ".txt";
        zz::FileKeywordsRow row;
        row.file = zz::makeFileRef(path);
        for (int k = 0; k < keywords; ++k) {
            std::string keyword(1, 'w');
            keyword += std::to_string((f + k) % 997);
            row.keywords.push_back(std::move(keyword));
        }
        tables.addFileKeywords(row);
        zz::FileRankRow rank;
        rank.file = row.file;
        rank.keyTypes = (f * 37) % 101;
        rank.keyTokens = (f * 53) % 211;
        tables.addRank(rank);
    }
    tables.finishResults();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    CopyContentsTableWidget* wide = window.tableWidgetFileKeywords;
    QCOMPARE(wide->columnCount(), keywords + 2);

    // The offscreen platform has no accessibility bridge to switch on; the table's interface is asked
    // for directly, as a bridge does after each change of the table.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(wide);
    QVERIFY(table != nullptr);
    QCOMPARE(table->role(), QAccessible::Table);
    QVERIFY(table->childCount() < 10);
    wide->setCurrentCell(0, 0);
    const QString description = table->text(QAccessible::Description);
    QVERIFY2(description.startsWith(wide->cellText(0, 0) + u": "_s), qPrintable(description));
    QVERIFY(description.contains(wide->cellText(0, 2) + u", "_s + wide->cellText(0, 3)));

    // The narrow tables keep a cell object for each cell.
    QAccessibleInterface* ranking = QAccessible::queryAccessibleInterface(window.tableWidgetResults);
    QVERIFY(ranking->tableInterface() != nullptr);

    QHeaderView* header = window.tables->rankHeader;
    for (int section : {1, 2, 0}) {
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
        QCoreApplication::processEvents();
        for (int i = 0; i < table->childCount(); ++i)
            (void)table->child(i)->text(QAccessible::Name);
        (void)table->text(QAccessible::Description);
        const qint64 ms = clock.elapsed();
        QCOMPARE(header->sortIndicatorSection(), section);
        // Generous: the cell objects of this table took seventeen seconds to walk once.
        QVERIFY2(ms < 1000, qPrintable(QString::number(ms)));
    }
}

QTEST_MAIN(TestTableAccessibility)
#include "tst_table_accessibility.moc"
