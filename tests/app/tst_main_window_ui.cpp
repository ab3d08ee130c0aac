// The main window as the layout builder leaves it: widgets, texts, option lists, starting values,
// menus and focus chain.
#include "files/ListWidgetDragDrop.h"
#include "results/CopyContentsTableWidget.h"
#include "window/MainWindowUI.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <limits>
#include <memory>

namespace {

// A main window that is also its own MainWindowUI, so tests reach the built widgets as plain
// members such as w.tabWidget. QMainWindow is the first base and therefore already complete when
// the constructor body hands this to setup(). Two instances share no widgets, which lets a data
// function build one of its own beside the one under test.
struct Window : QMainWindow, MainWindowUI
{
    Window() { setup(this); }
};

// Reads the entries in index order, so comparing the result checks count, spelling and order in
// one go. An empty combo box gives an empty list.
QStringList itemsOf(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return items;
}

// A label as it reads on screen: the mnemonic's marker gone, a doubled "&&" one "&".
QString shown(QString text)
{
    // Matches are taken from left to right and do not overlap: "&File" becomes "File", and "&&"
    // becomes "&" because the second ampersand is the captured character. A lone "&" at the very
    // end has no character after it and stays.
    static const QRegularExpression marker(QStringLiteral("&(.)"));
    return text.replace(marker, QStringLiteral("\\1"));
}

// The letter Alt reaches a label by, upper-cased; empty when it has none.
QString mnemonicOf(const QString& text)
{
    // "&Stop" gives "S" and "E&xport" gives "X". Only the first match counts, and upper-casing it
    // lets callers compare letters without regard to case.
    static const QRegularExpression marker(QStringLiteral("&([^&])"));
    const QRegularExpressionMatch found = marker.match(text);
    return found.hasMatch() ? found.captured(1).toUpper() : QString();
}

// Entries of a menu as shown, with "-" for a separator.
QStringList entriesOf(const QMenu* menu)
{
    QStringList entries;
    // Separators are actions too, so they keep their position in the list and the grouping of a
    // menu is compared along with its texts.
    for (const QAction* action : menu->actions())
        entries.append(action->isSeparator() ? QStringLiteral("-") : shown(action->text()));
    return entries;
}

// The text of the label whose buddy is field; empty when there is none.
QString labelOf(const QWidget* window, const QWidget* field)
{
    // The search goes through all levels below window and stops at the first match. Field must not
    // be null: buddy() is null for a label without one, so such a label would match.
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->buddy() == field)
            return shown(label->text());
    }
    // An empty result never equals the caption a row of texts_data() expects, so a lost buddy
    // shows up as a failed text comparison.
    return {};
}

} // namespace

// Qt Test runs the private slots as tests and feeds each one from the slot of the same name ending
// in _data. A data function runs before init(), and init() and cleanup() surround every single
// row. Tests may therefore click, resize and set values freely, but data functions cannot use
// m_window: they either name a widget by string or build a Window for themselves.
class TestMainWindowUi : public QObject
{
    Q_OBJECT

private slots:
    // A fresh window for every test and every data row, so the starting values seen by one are not
    // disturbed by clicks made in another.
    void init() { m_window = std::make_unique<Window>(); }
    void cleanup() { m_window.reset(); }

    void window();
    void optionLists_data();
    void optionLists();
    void startingValues();
    void spinBoxes_data();
    void spinBoxes();
    void texts_data();
    void texts();
    void radioPairsAreIndependent();
    void filterAndSampleControls();
    void menus();
    void shortcuts_data();
    void shortcuts();
    void buttonsHaveMnemonics();
    void widgetsBelongToTheirPlaces();
    void splitters();
    void focusChain();

private:
    // Owns the window under test. It is set only between init() and cleanup(), and null while a
    // data function runs.
    std::unique_ptr<Window> m_window;
};

void TestMainWindowUi::window()
{
    Window& w = *m_window;
    QCOMPARE(w.objectName(), QString("MainWindow"));
    // Checked before the window is shown, as showing it would let the platform adjust the size.
    QCOMPARE(w.size(), QSize(861, 681));
    // The left side is what QMainWindow has installed, the right side what the builder stored. For
    // the next two lines the comparison of pointers matters: menuBar() and statusBar() create an
    // empty bar when none was set, so a mere check for null would pass regardless.
    QCOMPARE(w.centralWidget(), w.centralwidget);
    QCOMPARE(w.menuBar(), w.menubar);
    QCOMPARE(w.statusBar(), w.statusbar);
    // The layout leaves both buttons enabled; Stop does not start out greyed.
    QVERIFY(w.pushButtonStart->isEnabled());
    QVERIFY(w.pushButtonStop->isEnabled());
    // Widgets get no object names.
    QVERIFY(w.pushButtonStart->objectName().isEmpty());
    QVERIFY(w.tableWidgetResults->objectName().isEmpty());
}

// Rows carry the name of a combo box instead of a pointer, because the window a row will be tested
// on does not exist yet. optionLists() turns the name into the member.
void TestMainWindowUi::optionLists_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QStringList>("items");

    QTest::addRow("keyness measure") << "comboBoxKeynessMeasure"
                                     << QStringList {"Log Likelihood (4-term)", "Log Likelihood (2-term)"};
    // Fifteen entries whose order is fixed as well as their wording: "0.05 + Bonferroni" is index
    // 0, "0.0" is index 10, and the Holm and FDR entries take 11 to 14. An entry inserted in the
    // middle shifts the index of all that follow.
    QTest::addRow("keyness threshold") << "comboBoxKeynessThreshold"
                                       << QStringList {"0.05 + Bonferroni",
                                                       "0.05",
                                                       "0.01 + Bonferroni",
                                                       "0.01",
                                                       "0.001 + Bonferroni",
                                                       "0.001",
                                                       "0.0001 + Bonferroni",
                                                       "0.0001",
                                                       "0.00001",
                                                       "0.000001",
                                                       "0.0",
                                                       "0.05 + Holm",
                                                       "0.01 + Holm",
                                                       "0.05 + FDR",
                                                       "0.01 + FDR"};
    // Ten entries, again compared in order, from index 0 for RRF to index 9 for the conservative
    // log ratio.
    QTest::addRow("effect measure") << "comboBoxEffectMeasure"
                                    << QStringList {"Ratio of relative frequencies (RRF)",
                                                    "Diff of relative frequencies (DRF)",
                                                    "Difference Coefficient (Relative)",
                                                    "Yule's Q",
                                                    "%Diff",
                                                    "Dice coefficient",
                                                    "MU",
                                                    "Odds Ratio",
                                                    "Log Ratio",
                                                    "Log Ratio (conservative)"};
}

void TestMainWindowUi::optionLists()
{
    QFETCH(QString, member);
    QFETCH(QStringList, items);
    const Window& w = *m_window;
    // A name that matches neither of the first two falls through to the effect measure. A row for
    // another combo box needs a branch here, or it would be compared with the wrong list.
    const QComboBox* combo = member == "comboBoxKeynessMeasure" ? w.comboBoxKeynessMeasure
        : member == "comboBoxKeynessThreshold"                  ? w.comboBoxKeynessThreshold
                                                                : w.comboBoxEffectMeasure;
    QCOMPARE(itemsOf(combo), items);
    // The first entry is the preselected one, so whatever stands first in the data doubles as the
    // default choice.
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(combo->currentText(), items.first());
}

void TestMainWindowUi::startingValues()
{
    const Window& w = *m_window;
    QCOMPARE(w.tabWidget->count(), 2);
    QCOMPARE(w.tabWidget->currentIndex(), 0);
    // Pages are compared by pointer, which ties each page to its index and, with the two lines
    // after, to its title. Swapping the pages would fail here even if the titles stayed in place.
    QCOMPARE(w.tabWidget->widget(0), w.tab);
    QCOMPARE(w.tabWidget->widget(1), w.tab_2);
    QCOMPARE(w.tabWidget->tabText(0), QString("Reference Corpus"));
    QCOMPARE(w.tabWidget->tabText(1), QString("Key word list(s)"));

    // Both corpora start as raw text. Each button of a pair is checked separately because an unset
    // pair, with neither button checked, would otherwise go unnoticed.
    QVERIFY(w.radioButtonTarCorpusRaw->isChecked());
    QVERIFY(!w.radioButtonTarCorpusList->isChecked());
    QVERIFY(w.radioButtonRefCorpusRaw->isChecked());
    QVERIFY(!w.radioButtonRefCorpusList->isChecked());
    QVERIFY(!w.checkBoxTarFilesSep->isChecked());
    QVERIFY(w.checkBoxIgnoreCase->isChecked());

    QVERIFY(w.plainTextEditTokenDefinition->toPlainText().isEmpty());
    QCOMPARE(w.plainTextEditTokenDefinition->maximumHeight(), 50);
    QCOMPARE(w.progressBar->value(), 0);
    // The bar is drawn without its percentage.
    QVERIFY(!w.progressBar->isTextVisible());

    // The three file lists have the same type and must start out alike: same minimum height, same
    // extensions, no files.
    for (const ListWidgetDragDrop* list : {w.listWidgetTarCorpus, w.listWidgetRefCorpus, w.listWidgetKeywordCorpus}) {
        QCOMPARE(list->minimumHeight(), 75);
        // The comparison is exact, so both spellings have to be listed, in this order.
        QCOMPARE(list->validExtensions, QStringList({".txt", ".TXT"}));
        QCOMPARE(list->getFileCount(), 0);
    }
    QCOMPARE(w.tableWidgetKeywords->horizontalHeader()->defaultSectionSize(), 100);
}

// The last column is the text the box displays, prefix and suffix included, while the value column
// is the bare number.
void TestMainWindowUi::spinBoxes_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("shown");

    // The range starts at -1, one below zero, so -1 is an accepted entry and -2 is not.
    QTest::addRow("rank threshold") << "spinBoxEffectCutOff" << -1 << 999999 << 1 << 1000 << "1000";
    // Here the display differs from the number: the value 1000 reads "per 1000 words", and one
    // step is 100, so the next value up is 1100.
    QTest::addRow("norm value") << "spinBoxNormValue" << 100 << 10000000 << 100 << 1000 << "per 1000 words";
}

void TestMainWindowUi::spinBoxes()
{
    QFETCH(QString, member);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, step);
    QFETCH(int, value);
    // This local hides the helper function shown() for the rest of the body.
    QFETCH(QString, shown);
    // Any name other than the first selects the norm value box, so a third row needs its own
    // branch.
    QSpinBox* spin = member == "spinBoxEffectCutOff" ? m_window->spinBoxEffectCutOff : m_window->spinBoxNormValue;
    QCOMPARE(spin->minimum(), minimum);
    QCOMPARE(spin->maximum(), maximum);
    QCOMPARE(spin->singleStep(), step);
    // Value and text are read before the box is moved; the checks further down change both.
    QCOMPARE(spin->value(), value);
    QCOMPARE(spin->text(), shown);

    // One step up from the start: 1000 to 1001 for the rank threshold, 1000 to 1100 for the norm
    // value.
    spin->stepUp();
    QCOMPARE(spin->value(), value + step);
    // A value outside the range is pulled to the nearest end: -2 becomes -1 in the first row and
    // 99 becomes 100 in the second. The same holds above, where 1000000 becomes 999999. The rows
    // must stay clear of the limits of int, or minimum - 1 and maximum + 1 would overflow.
    spin->setValue(minimum - 1);
    QCOMPARE(spin->value(), minimum);
    spin->setValue(maximum + 1);
    QCOMPARE(spin->value(), maximum);
}

void TestMainWindowUi::texts_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");

    // Mnemonic markers are stripped before the comparison, so a letter can move without touching
    // these rows. The texts are copied into the test table as strings, which is why the window
    // they come from may go at the end of this function.
    const auto add = [](const char* name, const QString& actual, const char* expected) {
        QTest::newRow(name) << shown(actual) << QString(expected);
    };
    // The builder has to run for the texts to exist.
    Window w;
    add("tar raw", w.radioButtonTarCorpusRaw->text(), "Raw");
    add("tar list", w.radioButtonTarCorpusList->text(), "List");
    add("tar sep", w.checkBoxTarFilesSep->text(), "Treat files separately");
    add("add tar file", w.pushButtonAddTarCorpusFile->text(), "Add Target File(s)");
    add("add tar dir", w.pushButtonAddTarCorpusDirectory->text(), "Add Target Directory");
    add("tar clear", w.pushButtonTarCorpusClear->text(), "Clear");
    add("add ref file", w.pushButtonAddRefCorpusFile->text(), "Add Reference File(s)");
    add("add ref dir", w.pushButtonAddRefCorpusDirectory->text(), "Add Reference Directory");
    add("ref clear", w.pushButtonRefCorpusClear->text(), "Clear");
    add("ref raw", w.radioButtonRefCorpusRaw->text(), "Raw");
    add("ref list", w.radioButtonRefCorpusList->text(), "List");
    add("add keywords file", w.pushButtonAddKeywordsFile->text(), "Add Keywords File(s)");
    add("add keywords dir", w.pushButtonAddKeywordsDir->text(), "Add Keywords Directory");
    add("keywords clear", w.pushButtonKeywordsFileClear->text(), "Clear");
    add("ignore case", w.checkBoxIgnoreCase->text(), "Ignore case (Change to lowercase)");
    add("start", w.pushButtonStart->text(), "Start");
    add("stop", w.pushButtonStop->text(), "Stop");
    add("results clear", w.pushButtonResultsClear->text(), "Clear");
    add("filters", w.groupBoxFilters->title(), "Filters");
    // A spin box has no caption of its own. The text is taken from the label that names it as
    // buddy, so this row checks the wording and the link between the two.
    add("min range", labelOf(&w, w.spinBoxMinRange), "Min. range (files)");
    add("min effect", w.checkBoxMinEffect->text(), "Min. effect size");
    add("stop list", w.pushButtonStopList->text(), "Stop list...");
    // The label's text while no list has been chosen.
    add("stop list chosen", w.labelStopList->text(), "No stop list");
    add("stop list clear", w.pushButtonStopListClear->text(), "Clear");
    add("sample size", labelOf(&w, w.spinBoxRarefySample), "Sample size (tokens)");
}

// Everything was read in the data function, so this compares two stored strings and leaves
// m_window alone.
void TestMainWindowUi::texts()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

// Checking one button must release its partner and leave the other pair as it was. Each click is
// followed by a look at both pairs, and the clicks go from one pair to the other and back so that
// influence in either direction would show.
void TestMainWindowUi::radioPairsAreIndependent()
{
    Window& w = *m_window;
    QVERIFY(w.buttonGroup->parent() == &w);
    // Two buttons, hence one pair: an exclusive group holding all four would allow a single
    // checked button among them.
    QCOMPARE(w.buttonGroup->buttons().size(), 2);
    QVERIFY(w.buttonGroup->exclusive());

    w.radioButtonTarCorpusList->click();
    QVERIFY(w.radioButtonTarCorpusList->isChecked());
    QVERIFY(!w.radioButtonTarCorpusRaw->isChecked());
    QVERIFY(w.radioButtonRefCorpusRaw->isChecked());

    w.radioButtonRefCorpusList->click();
    QVERIFY(w.radioButtonRefCorpusList->isChecked());
    QVERIFY(!w.radioButtonRefCorpusRaw->isChecked());
    QVERIFY(w.radioButtonTarCorpusList->isChecked());

    // Back in the first pair after the second has changed; the reference choice made above has to
    // survive.
    w.radioButtonTarCorpusRaw->click();
    QVERIFY(w.radioButtonTarCorpusRaw->isChecked());
    QVERIFY(w.radioButtonRefCorpusList->isChecked());
}

void TestMainWindowUi::filterAndSampleControls()
{
    Window& w = *m_window;
    QCOMPARE(w.spinBoxMinRange->minimum(), 1);
    // The largest int serves as "no upper bound" here and for the sample size, because a QSpinBox
    // always has a maximum.
    QCOMPARE(w.spinBoxMinRange->maximum(), std::numeric_limits<int>::max());
    QCOMPARE(w.spinBoxMinRange->value(), 1);

    QCOMPARE(w.spinBoxRarefySample->minimum(), 0);
    QCOMPARE(w.spinBoxRarefySample->maximum(), std::numeric_limits<int>::max());
    // Qt shows a spin box's special text in place of its minimum. "Automatic" thus stands for 0,
    // and any other value, such as 500, shows as a number. Raising the minimum would move the word
    // to the new lowest value.
    QCOMPARE(w.spinBoxRarefySample->text(), QString("Automatic"));
    w.spinBoxRarefySample->setValue(500);
    QCOMPARE(w.spinBoxRarefySample->text(), QString("500"));

    QVERIFY(!w.checkBoxMinEffect->isChecked());
    // The range reaches below zero, as an effect size may be negative. With four decimals the box
    // rounds what it is given, so 0.12344 is held as 0.1234.
    QCOMPARE(w.doubleSpinBoxMinEffect->minimum(), -1e6);
    QCOMPARE(w.doubleSpinBoxMinEffect->maximum(), 1e6);
    QCOMPARE(w.doubleSpinBoxMinEffect->decimals(), 4);
    // The value counts only while the check box is checked.
    QVERIFY(!w.doubleSpinBoxMinEffect->isEnabled());
    // The click is delivered straight to the check box, so the window need not be on screen. The
    // second click shows that the link works in both directions.
    QTest::mouseClick(w.checkBoxMinEffect, Qt::LeftButton);
    QVERIFY(w.doubleSpinBoxMinEffect->isEnabled());
    QTest::mouseClick(w.checkBoxMinEffect, Qt::LeftButton);
    QVERIFY(!w.doubleSpinBoxMinEffect->isEnabled());

    // The element type has to be spelled out: the pointers are of different classes, and a plain
    // braced list would have no common type to deduce.
    for (const QWidget* control :
         std::initializer_list<const QWidget*> {w.spinBoxMinRange, w.checkBoxMinEffect, w.doubleSpinBoxMinEffect,
                                                w.pushButtonStopList, w.pushButtonStopListClear}) {
        QVERIFY(w.groupBoxFilters->isAncestorOf(control));
        QVERIFY(!control->toolTip().isEmpty());
    }
    QVERIFY(!w.spinBoxRarefySample->toolTip().isEmpty());
    // Widget 0 is the left pane. The sample size belongs to that pane too, but it is not among the
    // controls required to sit in the filter box.
    QVERIFY(w.splitterMain->widget(0)->isAncestorOf(w.groupBoxFilters));
    QVERIFY(w.splitterMain->widget(0)->isAncestorOf(w.spinBoxRarefySample));
}

void TestMainWindowUi::menus()
{
    const Window& w = *m_window;
    // A menu bar lists its menus as actions, so each menu is compared through the action that
    // opens it, from left to right.
    const QList<QAction*> top = w.menubar->actions();
    QCOMPARE(top.size(), 4);
    QCOMPARE(top.at(0)->menu(), w.menuFile);
    QCOMPARE(top.at(1)->menu(), w.menuAnalysis);
    QCOMPARE(top.at(2)->menu(), w.menuView);
    QCOMPARE(top.at(3)->menu(), w.menuHelp);
    // Titles are compared with their "&", unlike the entries below, so the Alt letters F, A, V and
    // H are fixed here.
    QCOMPARE(w.menuFile->title(), QString("&File"));
    QCOMPARE(w.menuAnalysis->title(), QString("&Analysis"));
    QCOMPARE(w.menuView->title(), QString("&View"));
    QCOMPARE(w.menuHelp->title(), QString("&Help"));

    QCOMPARE(entriesOf(w.menuFile),
             QStringList({"Open Target File(s)...",
                          "Open Target Dir...",
                          "-",
                          "Open Reference Files(s)...",
                          "Open Reference Dir...",
                          "-",
                          "Open Keywords File(s)...",
                          "Open Keywords Dir...",
                          "-",
                          "Close Target Files",
                          "Close Reference Files",
                          "Close Keyword List",
                          "-",
                          "Open Results...",
                          "Export Results as CSV...",
                          "Export Results as Workbook...",
                          "-",
                          "Restore Default Settings",
                          "-",
                          "Quit"}));
    QCOMPARE(entriesOf(w.menuAnalysis), QStringList({"Start", "Stop"}));
    QCOMPARE(entriesOf(w.menuView), QStringList({"Show Charts"}));
    QCOMPARE(entriesOf(w.menuHelp),
             QStringList({"Show Help Page", "-", "Show License", "Show Verson History", "Check for Updates...", "-",
                          "About..."}));

    // The 22 actions in the order the menus list them: 14 in File, 2 in Analysis, 1 in View and 5
    // in Help. Order matters, as the list is compared element by element.
    const QList<QAction*> members = {w.actionOpen_TarFile,
                                     w.actionOpen_TarDir,
                                     w.actionOpen_RefFile,
                                     w.actionOpen_RefDir,
                                     w.actionOpen_KeywordsFile,
                                     w.actionOpen_KeywordsDir,
                                     w.actionClose_TarFiles,
                                     w.actionClose_RefFiles,
                                     w.actionClose_Keyword_List,
                                     w.actionOpen_Results,
                                     w.actionExport_Csv,
                                     w.actionExport_Workbook,
                                     w.actionRestore_Defaults,
                                     w.actionQuit,
                                     w.actionStart,
                                     w.actionStop,
                                     w.actionView_Charts,
                                     w.actionView_Help,
                                     w.actionView_License,
                                     w.actionView_Version_History,
                                     w.actionCheck_For_Updates,
                                     w.actionAbout};
    QList<QAction*> inMenus;
    // The four menus are joined into one list without separators. Compared with members, this ties
    // each action to its place: two members swapped by mistake would leave the texts above correct
    // but fail here.
    for (QAction* action :
         w.menuFile->actions() + w.menuAnalysis->actions() + w.menuView->actions() + w.menuHelp->actions()) {
        if (!action->isSeparator())
            inMenus.append(action);
    }
    QCOMPARE(inMenus, members);
    // Each menu's entries are reached by a letter of their own.
    for (const QMenu* menu : {w.menuFile, w.menuAnalysis, w.menuView, w.menuHelp}) {
        // Starts empty for each menu, since only one menu is open at a time and the same letter
        // may serve in several.
        QStringList letters;
        for (const QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            const QString letter = mnemonicOf(action->text());
            QVERIFY2(!letter.isEmpty(), qPrintable(action->text()));
            QVERIFY2(!letters.contains(letter), qPrintable(action->text()));
            letters << letter;
        }
    }
    // The actions are children of the window and not of the menus that show them, so they live
    // exactly as long as the window does.
    for (const QAction* action : members)
        QCOMPARE(action->parent(), m_window.get());
}

void TestMainWindowUi::shortcuts_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QKeySequence>("shortcut");

    // A window of its own, since m_window is still null at this point. It goes at the end of the
    // function, so rows must not keep pointers to its actions.
    const Window w;
    // The row is named by the readable text, but it stores the raw text with its "&". shortcuts()
    // uses that raw text to find the same action in another window.
    const auto add = [](const QAction* action, const QKeySequence& keys) {
        QTest::newRow(qPrintable(shown(action->text()))) << action->text() << keys;
    };
    // Standard keys resolve to the binding of the platform the test runs on, so the expected value
    // follows it. Where a platform has no such binding the sequence is empty, and an empty one is
    // expected.
    add(w.actionOpen_TarFile, QKeySequence(QKeySequence::Open));
    add(w.actionOpen_Results, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    add(w.actionExport_Csv, QKeySequence(Qt::CTRL | Qt::Key_E));
    add(w.actionExport_Workbook, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    add(w.actionQuit, QKeySequence(QKeySequence::Quit));
    // Key_Return is the key of the main block; the one on the keypad is Key_Enter and a different
    // shortcut.
    add(w.actionStart, QKeySequence(Qt::CTRL | Qt::Key_Return));
    add(w.actionStop, QKeySequence(Qt::Key_Escape));
    add(w.actionView_Charts, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    add(w.actionView_Help, QKeySequence(QKeySequence::HelpContents));
}

void TestMainWindowUi::shortcuts()
{
    QFETCH(QString, entry);
    QFETCH(QKeySequence, shortcut);
    QAction* action = nullptr;
    // The loop does not stop at a match, so the last action with the text wins. Entries listed in
    // shortcuts_data() therefore need texts that no other action of the window has.
    for (QAction* candidate : m_window->findChildren<QAction*>()) {
        if (candidate->text() == entry)
            action = candidate;
    }
    QVERIFY(action != nullptr);
    QCOMPARE(action->shortcut(), shortcut);
}

void TestMainWindowUi::buttonsHaveMnemonics()
{
    // Every button of the window is reached by Alt and a letter; the letters of the buttons on show
    // together are all different but for the "Clear" buttons, which share theirs so that Alt+C
    // only moves between them and never empties a list at once.
    Window& w = *m_window;
    // Maps a letter to the text of the button that took it first, so that a clash can be reported
    // with both names.
    QHash<QString, QString> byLetter;
    // QAbstractButton takes in push buttons, radio buttons and check boxes, on both pages of the
    // tab widget.
    for (const QAbstractButton* button : w.findChildren<QAbstractButton*>()) {
        if (qobject_cast<const QTabBar*>(button->parentWidget()) || button->text().isEmpty())
            continue; // the tab bar's scroll buttons, the tables' corner buttons
        const QString letter = mnemonicOf(button->text());
        QVERIFY2(!letter.isEmpty(), qPrintable(button->text()));
        // The second page is hidden while the first is shown. Its buttons must have a letter,
        // which was checked just above, but they do not compete with those on show.
        if (w.tab_2->isAncestorOf(button) || shown(button->text()) == QStringLiteral("Clear"))
            continue;
        QVERIFY2(!byLetter.contains(letter),
                 qPrintable(button->text() + QStringLiteral(" and ") + byLetter.value(letter)));
        byLetter.insert(letter, button->text());
    }
    // Alt and a letter opens a menu as well, so a button must not take the letter of a menu title
    // either.
    for (const QMenu* menu : {w.menuFile, w.menuAnalysis, w.menuView, w.menuHelp})
        QVERIFY2(!byLetter.contains(mnemonicOf(menu->title())), qPrintable(menu->title()));
}

void TestMainWindowUi::widgetsBelongToTheirPlaces()
{
    const Window& w = *m_window;
    // isAncestorOf() accepts any depth, so group boxes or containers may be put between a page and
    // its widgets without breaking these checks.
    for (QWidget* onReferencePage : std::initializer_list<QWidget*> {
             w.pushButtonAddRefCorpusFile, w.radioButtonRefCorpusRaw, w.listWidgetRefCorpus, w.comboBoxKeynessMeasure,
             w.comboBoxEffectMeasure, w.spinBoxEffectCutOff})
        QVERIFY(w.tab->isAncestorOf(onReferencePage));
    for (QWidget* onKeywordPage :
         std::initializer_list<QWidget*> {w.pushButtonAddKeywordsFile, w.listWidgetKeywordCorpus})
        QVERIFY(w.tab_2->isAncestorOf(onKeywordPage));
    // Pane 0 holds the input side with its Start button, pane 1 the results.
    QVERIFY(w.splitterMain->widget(0)->isAncestorOf(w.listWidgetTarCorpus));
    QVERIFY(w.splitterMain->widget(0)->isAncestorOf(w.pushButtonStart));
    QVERIFY(w.splitterMain->widget(1)->isAncestorOf(w.pushButtonResultsClear));
}

void TestMainWindowUi::splitters()
{
    Window& w = *m_window;
    QCOMPARE(w.splitterMain->orientation(), Qt::Horizontal);
    QCOMPARE(w.splitterMain->count(), 2);
    // Both splitters must let their panes shrink to nothing; the collapsing at the end of this
    // test depends on it.
    QVERIFY(w.splitterMain->childrenCollapsible());
    QCOMPARE(w.splitter->orientation(), Qt::Vertical);
    QVERIFY(w.splitter->childrenCollapsible());
    QCOMPARE(w.splitter->count(), 3);
    // The panes are compared by pointer from top to bottom, which fixes their order.
    QCOMPARE(w.splitter->widget(0), w.tableWidgetResults);
    QCOMPARE(w.splitter->widget(1), w.tableWidgetFileKeywords);
    // The keywords share their place with the negative keywords, a page each.
    QCOMPARE(w.splitter->widget(2), w.tabWidgetKeywords);
    QCOMPARE(w.tabWidgetKeywords->widget(0), w.tableWidgetKeywords);
    QCOMPARE(w.tabWidgetKeywords->widget(1), w.tableWidgetNegativeKeywords);

    // A known size before showing, so the first measurement does not depend on what the platform
    // would choose.
    w.resize(1344, 756);
    w.show();
    // The pane sizes are meaningful only once the window is on screen and its layouts have run.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Extra width goes to the results.
    const int leftBefore = w.splitterMain->sizes().at(0);
    // 256 pixels wider than before. The left pane has to keep its width, so all of them go to pane
    // 1.
    w.resize(1600, 756);
    // A shown window may take its new size with a delay, so this polls until it has. Reading the
    // panes at once could compare the old layout with itself and pass.
    QTRY_COMPARE(w.width(), 1600);
    QCOMPARE(w.splitterMain->sizes().at(0), leftBefore);

    // Every pane can be collapsed by dragging its handle.
    w.splitter->setSizes({0, 300, 300});
    // setSizes() stands in for the drag. A pane that may not collapse would be held at its minimum
    // size instead of reaching 0.
    QCOMPARE(w.splitter->sizes().at(0), 0);
    // Comes last because it hides the left pane, which the width check above still needed.
    w.splitterMain->setSizes({0, 1000});
    QCOMPARE(w.splitterMain->sizes().at(0), 0);
}

void TestMainWindowUi::focusChain()
{
    const Window& w = *m_window;
    // The order in which Tab visits these eight widgets. Each one is checked against its direct
    // successor, so a widget put between two of them in the chain has to be added here.
    const QList<QWidget*> chain = {w.pushButtonAddTarCorpusFile, w.pushButtonAddTarCorpusDirectory,
                                   w.pushButtonTarCorpusClear,   w.listWidgetTarCorpus,
                                   w.comboBoxKeynessMeasure,     w.plainTextEditTokenDefinition,
                                   w.pushButtonResultsClear,     w.tableWidgetResults};
    // Eight widgets give seven pairs; the last has no successor in the list.
    for (int i = 0; i + 1 < chain.size(); ++i) {
        // Only descendants of the current widget are skipped. Any other widget ends the inner loop
        // and fails the comparison, and since the chain is a ring that comes back to the widget
        // itself, the loop cannot run forever.
        QWidget* next = chain.at(i)->nextInFocusChain();
        // Some widgets carry focusable parts of their own (the combo box's line edit, the table's
        // viewport) that sit between them and their successor.
        while (next != chain.at(i + 1) && chain.at(i)->isAncestorOf(next))
            next = next->nextInFocusChain();
        QCOMPARE(next, chain.at(i + 1));
    }
}

// Creates the QApplication and then runs the class. Widgets need that object, so none may be made
// during static initialisation.
QTEST_MAIN(TestMainWindowUi)
#include "tst_main_window_ui.moc"
