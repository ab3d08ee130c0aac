/*
 * Builds the main window's widget tree in one pass: a scrolling settings panel on the left, the
 * results tables on the right, then the menus, their actions and the status bar. setup is the
 * entry point, and each step stores its widgets in members that later steps read, so the order of
 * the steps matters. The option lists are filled from the engine's setting tables with the enum
 * value as item data, and the defaults are selected last, once the lists exist. Qt's parent tree
 * owns what is made here, so nothing is deleted by hand. Two signals are connected, each enabling
 * a field according to another control; other behaviour is wired elsewhere.
 */
#include "window/MainWindowUI.h"

#include "files/ListWidgetDragDrop.h"
#include "results/CopyContentsTableWidget.h"
#include "settings/AnalysisSettings.h"
#include "settings/SettingLabels.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <limits>

namespace {

// The length is passed on because a string_view need not end in a null character. The bytes are
// taken as UTF-8.
QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// One item per value of a setting's table, in its order: the label as text, the value as item
// data, which is what the window reads back.
template <class E>
void addSettingItems(QComboBox* combo)
{
    // The value is stored as an int, and selectDefaultSetting searches for an int as well. Both
    // must keep the same type, or findData may not match.
    for (const auto& entry : zz::settingTableOf<E>().entries)
        combo->addItem(toQString(entry.label), static_cast<int>(entry.value));
}

// Selects the default by its item data and not by its position, so a table may list its values in
// another order than the enum. The combo must have been filled by addSettingItems for the same E.
// A default missing from the table gives findData's -1, which leaves the combo with nothing
// selected.
template <class E>
void selectDefaultSetting(QComboBox* combo)
{
    combo->setCurrentIndex(combo->findData(static_cast<int>(zz::defaultSetting<E>())));
}

// Takes up spare width in a grid, so that the buttons before it keep their natural size. The
// layout it is added to becomes its owner.
QSpacerItem* horizontalSpacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// An "&" in the text marks the letter that works as the button's Alt shortcut.
QPushButton* makeButton(const QString& text, QWidget* parent)
{
    return new QPushButton(text, parent);
}

// A form row's label for a field that sits in a row layout, where the form sets no buddy itself.
QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    // The buddy must exist before its label is made, so callers create the field first. The link
    // lets assistive tools name the field by the label's text, and would carry the focus to the
    // field if the text had a mnemonic.
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

// A corpus's "Format" row: its label and the formats' option list.
QComboBox* addFormatRow(QBoxLayout* row, QWidget* parent, const QString& objectName, const QString& toolTip)
{
    // The combo and its label get their parent here, because the row is still a loose layout that
    // the caller adds to its grid only afterwards.
    auto* combo = new QComboBox(parent);
    combo->setObjectName(objectName);
    // Adding the first item makes it the current one. It stays so until _configure_defaults
    // selects the format's default.
    addSettingItems<zz::CorpusFormat>(combo);
    combo->setToolTip(toolTip);
    row->addWidget(buddyLabel(QStringLiteral("Format"), combo, parent));
    row->addWidget(combo);
    // The trailing stretch takes the spare width, so the combo stays next to its label.
    row->addStretch(1);
    return combo;
}

// Makes one short text field of the layers grid. The object name lets the field be found by
// findChild, and the field starts empty unless the caller sets a text.
QLineEdit* layerField(const QString& objectName, const QString& toolTip, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setToolTip(toolTip);
    // The cap keeps two label and field pairs side by side without widening the panel, whose width
    // sets the scroll area's minimum.
    field->setMaximumWidth(90);
    return field;
}

} // namespace

// Must run once, before anything uses the members. The left panel is built before the right one
// because both are created as children of splitterMain, which takes its panes in the order they
// are created: the settings become pane 0 and the results pane 1. _configure_defaults comes last,
// since it touches widgets of both panels.
void MainWindowUI::setup(QMainWindow* MainWindow)
{
    MainWindow->setObjectName(QStringLiteral("MainWindow"));
    MainWindow->resize(861, 681);

    _set_window_icon(MainWindow);

    centralwidget = new QWidget(MainWindow);
    auto* centralLayout = new QVBoxLayout(centralwidget);
    splitterMain = new QSplitter(Qt::Horizontal, centralwidget);
    // The user may drag either side down to nothing, which leaves the full width to the other.
    splitterMain->setChildrenCollapsible(true);
    centralLayout->addWidget(splitterMain);
    MainWindow->setCentralWidget(centralwidget);

    _build_left_panel(MainWindow);
    _build_right_panel();
    _build_menus(MainWindow);
    _configure_defaults();
}

void MainWindowUI::_set_window_icon(QMainWindow* MainWindow)
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/rivuded_yellow.png"), QSize(), QIcon::Normal, QIcon::Off);
    MainWindow->setWindowIcon(icon);
}

// Stacks four items in m_leftLayout: the target header, the target grid, the keyword source tabs
// and the settings form. The helpers called near the end depend on what is made here: the tab
// builders need tab and tab_2, and the settings area needs m_leftPanel and adds its form to
// m_leftLayout.
void MainWindowUI::_build_left_panel(QMainWindow* MainWindow)
{
    // The settings scroll rather than hold the window's height up: the concordance dock below can
    // then take room, and a small screen still shows the whole window.
    m_leftScroll = new QScrollArea(splitterMain);
    m_leftScroll->setFrameShape(QFrame::NoFrame);
    // The panel follows the viewport's size. Without this it would keep its own size, and the file
    // lists could not use a taller window.
    m_leftScroll->setWidgetResizable(true);
    // Keeps the scroll area itself from being a stop for the Tab key between the controls inside
    // it.
    m_leftScroll->setFocusPolicy(Qt::NoFocus);
    m_leftPanel = new QWidget(m_leftScroll);
    m_leftLayout = new QVBoxLayout(m_leftPanel);
    m_leftLayout->setContentsMargins(0, 0, 0, 0);

    // Item 0: target header
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("Target Corpus"), m_leftPanel));
    radioButtonTarCorpusRaw = new QRadioButton(QStringLiteral("&Raw"), m_leftPanel);
    radioButtonTarCorpusRaw->setChecked(true);
    header->addWidget(radioButtonTarCorpusRaw);
    radioButtonTarCorpusList = new QRadioButton(QStringLiteral("&List"), m_leftPanel);
    header->addWidget(radioButtonTarCorpusList);
    checkBoxTarFilesSep = new QCheckBox(QStringLiteral("Treat files se&parately"), m_leftPanel);
    checkBoxTarFilesSep->setChecked(false);
    header->addWidget(checkBoxTarFilesSep);
    header->addStretch(1);
    m_leftLayout->addLayout(header);

    // The target pair must not exclude the reference pair, so it gets a group of its own.
    buttonGroup = new QButtonGroup(MainWindow);
    buttonGroup->addButton(radioButtonTarCorpusRaw);
    buttonGroup->addButton(radioButtonTarCorpusList);

    // Item 1: target grid
    auto* targetGrid = new QGridLayout;
    targetGrid->setSizeConstraint(QLayout::SetMaximumSize);
    pushButtonAddTarCorpusFile = makeButton(QStringLiteral("A&dd Target File(s)"), m_leftPanel);
    pushButtonAddTarCorpusDirectory = makeButton(QStringLiteral("Add Targ&et Directory"), m_leftPanel);
    pushButtonTarCorpusClear = makeButton(QStringLiteral("&Clear"), m_leftPanel);
    targetGrid->addWidget(pushButtonAddTarCorpusFile, 0, 0);
    targetGrid->addWidget(pushButtonAddTarCorpusDirectory, 0, 1);
    targetGrid->addWidget(pushButtonTarCorpusClear, 0, 2);
    // Column 3 holds only this spacer. The list and the format row below span columns 0 to 3, so
    // they use the whole width while the three buttons stay together on the left.
    targetGrid->addItem(horizontalSpacer(), 0, 3);
    listWidgetTarCorpus = new ListWidgetDragDrop(m_leftPanel);
    listWidgetTarCorpus->setMinimumHeight(75);
    targetGrid->addWidget(listWidgetTarCorpus, 1, 0, 1, 4);
    auto* targetFormatRow = new QHBoxLayout;
    comboBoxTargetFormat = addFormatRow(
        targetFormatRow, m_leftPanel, QStringLiteral("comboBoxTargetFormat"),
        QStringLiteral("How the target files are read: plain text, cut into words by the token definition, or "
                       "annotated files whose tokens the format gives. Folders and file dialogs take the files of "
                       "this format; files already listed stay."));
    targetGrid->addLayout(targetFormatRow, 2, 0, 1, 4);
    m_leftLayout->addLayout(targetGrid);

    // Item 2: the two keyword sources
    tabWidget = new QTabWidget(m_leftPanel);
    // Made without a parent, because insertTab hands the page over to the tab widget.
    tab = new QWidget;
    // The tab index is the mode's value.
    tabWidget->insertTab(static_cast<int>(zz::AnalysisMode::ReferenceCorpus), tab,
                         toQString(zz::settingLabel(zz::AnalysisMode::ReferenceCorpus)));
    tab_2 = new QWidget;
    // insertTab appends when the index lies beyond the present count, so the pages have to be
    // inserted in ascending order of their mode's value for index and value to agree.
    // _configure_defaults relies on that agreement when it selects the starting page.
    tabWidget->insertTab(static_cast<int>(zz::AnalysisMode::KeywordList), tab_2,
                         toQString(zz::settingLabel(zz::AnalysisMode::KeywordList)));
    m_leftLayout->addWidget(tabWidget);

    // The two tab builders fill pages that already stand in the tab widget. The settings area adds
    // the fourth item to m_leftLayout, so it must run before the stretch factors below are set: a
    // factor for an item that does not exist yet has no effect.
    _build_reference_tab();
    _build_keywords_tab();
    _build_settings_area();

    m_leftLayout->setStretch(0, 0);
    // Spare height is shared by the target grid (item 1) and the tabs (item 2), where the file
    // lists are. The header (item 0) and the settings form (item 3) keep the height they need. A
    // new item put in between shifts these indexes.
    m_leftLayout->setStretch(1, 1);
    m_leftLayout->setStretch(2, 1);
    m_leftLayout->setStretch(3, 0);
    // Comes after the panel is complete, because the minimum width set next is read from the
    // panel's size hint. Widgets added later would not be counted in it.
    m_leftScroll->setWidget(m_leftPanel);
    // As wide as the panel needs, so that only the height scrolls.
    m_leftScroll->setMinimumWidth(m_leftPanel->minimumSizeHint().width()
                                  + m_leftScroll->verticalScrollBar()->sizeHint().width());
}

// Fills the reference corpus page: the file list with its buttons and format, then the statistics
// that compare two corpora. As these settings are on this page, they are out of sight while the
// keyword list page is shown.
void MainWindowUI::_build_reference_tab()
{
    auto* layout = new QVBoxLayout(tab);

    auto* grid = new QGridLayout;
    pushButtonAddRefCorpusFile = makeButton(QStringLiteral("Add Refere&nce File(s)"), tab);
    pushButtonAddRefCorpusDirectory = makeButton(QStringLiteral("Add Reference Director&y"), tab);
    pushButtonRefCorpusClear = makeButton(QStringLiteral("&Clear"), tab);
    // Both share the page as parent, which makes them exclusive without a group.
    radioButtonRefCorpusRaw = new QRadioButton(QStringLiteral("Ra&w"), tab);
    radioButtonRefCorpusRaw->setChecked(true);
    radioButtonRefCorpusList = new QRadioButton(QStringLiteral("L&ist"), tab);
    grid->addWidget(pushButtonAddRefCorpusFile, 0, 0);
    grid->addWidget(pushButtonAddRefCorpusDirectory, 0, 1);
    grid->addWidget(pushButtonRefCorpusClear, 0, 2);
    grid->addWidget(radioButtonRefCorpusRaw, 0, 3);
    grid->addWidget(radioButtonRefCorpusList, 0, 4);
    // As in the target grid, the last column only takes spare width. Here the two radio buttons
    // come before it, so the list and the format row span six columns instead of four.
    grid->addItem(horizontalSpacer(), 0, 5);
    listWidgetRefCorpus = new ListWidgetDragDrop(tab);
    listWidgetRefCorpus->setMinimumHeight(75);
    grid->addWidget(listWidgetRefCorpus, 1, 0, 1, 6);
    layout->addLayout(grid);

    auto* referenceFormatRow = new QHBoxLayout;
    comboBoxReferenceFormat = addFormatRow(
        referenceFormatRow, tab, QStringLiteral("comboBoxReferenceFormat"),
        QStringLiteral("How the reference files are read: plain text, cut into words by the token definition, or "
                       "annotated files whose tokens the format gives. Folders and file dialogs take the files of "
                       "this format; files already listed stay."));
    // The grid already belongs to the page's layout at this point, and a row can still be added to
    // it. It becomes row 2, below the list.
    grid->addLayout(referenceFormatRow, 2, 0, 1, 6);

    auto* form = new QFormLayout;

    auto* keynessRow = new QHBoxLayout;
    comboBoxKeynessMeasure = new QComboBox(tab);
    addSettingItems<zz::KeynessMeasure>(comboBoxKeynessMeasure);
    keynessRow->addWidget(comboBoxKeynessMeasure);
    keynessRow->addWidget(new QLabel(QStringLiteral("Threshold (p-value)"), tab));
    comboBoxKeynessThreshold = new QComboBox(tab);
    addSettingItems<zz::KeynessThreshold>(comboBoxKeynessThreshold);
    keynessRow->addWidget(comboBoxKeynessThreshold);
    // Without this stretch the form would widen the combos to fill the line.
    keynessRow->addStretch(1);
    form->addRow(QStringLiteral("Keyness Statistic"), keynessRow);

    auto* effectRow = new QHBoxLayout;
    comboBoxEffectMeasure = new QComboBox(tab);
    addSettingItems<zz::EffectMeasure>(comboBoxEffectMeasure);
    effectRow->addWidget(comboBoxEffectMeasure);
    effectRow->addWidget(new QLabel(QStringLiteral("Threshold (rank)"), tab));
    spinBoxEffectCutOff = new QSpinBox(tab);
    spinBoxEffectCutOff->setRange(-1, 999999);
    spinBoxEffectCutOff->setSingleStep(1);
    // The range has to be set before the value. A new QSpinBox ends at 99, so 1000 set first would
    // be cut to 99 and stay there.
    spinBoxEffectCutOff->setValue(1000);
    effectRow->addWidget(spinBoxEffectCutOff);
    effectRow->addStretch(1);
    form->addRow(QStringLiteral("Effect Size Measure"), effectRow);

    comboBoxKeynessBasis = new QComboBox(tab);
    addSettingItems<zz::KeynessBasis>(comboBoxKeynessBasis);
    comboBoxKeynessBasis->setToolTip(
        QStringLiteral("Tokens: how often a word occurs. Texts: in how many files it occurs (text-dispersion "
                       "keyness), against the number of files of each corpus; a frequency list counts as one file."));
    auto* basisRow = new QHBoxLayout;
    basisRow->addWidget(comboBoxKeynessBasis);
    basisRow->addStretch(1);
    form->addRow(QStringLiteral("Keyness basis"), basisRow);

    layout->addLayout(form);
}

// Fills the keyword list page, which has the same kind of grid as the other lists but no format
// row and no statistics.
void MainWindowUI::_build_keywords_tab()
{
    auto* layout = new QVBoxLayout(tab_2);

    auto* grid = new QGridLayout;
    pushButtonAddKeywordsFile = makeButton(QStringLiteral("Add &Keywords File(s)"), tab_2);
    pushButtonAddKeywordsDir = makeButton(QStringLiteral("Add Keywords Director&y"), tab_2);
    pushButtonKeywordsFileClear = makeButton(QStringLiteral("&Clear"), tab_2);
    grid->addWidget(pushButtonAddKeywordsFile, 0, 0);
    grid->addWidget(pushButtonAddKeywordsDir, 0, 1);
    grid->addWidget(pushButtonKeywordsFileClear, 0, 2);
    grid->addItem(horizontalSpacer(), 0, 3);
    listWidgetKeywordCorpus = new ListWidgetDragDrop(tab_2);
    listWidgetKeywordCorpus->setMinimumHeight(75);
    grid->addWidget(listWidgetKeywordCorpus, 1, 0, 1, 4);
    layout->addLayout(grid);
}

// Builds the form below the tabs, whose settings stay in view whichever keyword source is chosen.
// Its layers and filters parts come from helpers of their own, each of which must run before the
// row that adds its widget.
void MainWindowUI::_build_settings_area()
{
    auto* form = new QFormLayout;
    // Fields use the full width on each platform, whatever its style prefers, which the token
    // definition needs. Small controls are therefore put in row layouts that end in a stretch, so
    // that they do not grow with it.
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    _build_layers_group();
    // Given alone, a widget spans both the label and the field column.
    form->addRow(widgetLayers);

    auto* normRow = new QHBoxLayout;
    spinBoxNormValue = new QSpinBox(m_leftPanel);
    spinBoxNormValue->setRange(100, 10000000);
    spinBoxNormValue->setSingleStep(100);
    // Set after the range, as a new spin box stops at 99: set first, 1000 would be cut to 99 and
    // then raised to 100 by the new minimum.
    spinBoxNormValue->setValue(1000);
    spinBoxNormValue->setPrefix(QStringLiteral("per "));
    // Prefix and suffix are for display only. The box shows "per 1000 words" while value() gives
    // 1000.
    spinBoxNormValue->setSuffix(QStringLiteral(" words"));
    normRow->addWidget(spinBoxNormValue);
    normRow->addStretch(1);
    form->addRow(QStringLiteral("Norm Freq."), normRow);

    auto* sampleRow = new QHBoxLayout;
    spinBoxRarefySample = new QSpinBox(m_leftPanel);
    spinBoxRarefySample->setRange(0, std::numeric_limits<int>::max());
    spinBoxRarefySample->setSingleStep(100);
    spinBoxRarefySample->setValue(0);
    // This text is shown in place of the number when the box is at its minimum, so it stands for 0
    // only as long as the range begins at 0. With a step of 100, one step up from "Automatic"
    // gives 100.
    spinBoxRarefySample->setSpecialValueText(QStringLiteral("Automatic"));
    spinBoxRarefySample->setToolTip(
        QStringLiteral("Tokens drawn from each file for RarefiedKeyTypes and RarefiedTypes; Automatic takes the "
                       "shortest target file, but at least 100."));
    sampleRow->addWidget(spinBoxRarefySample);
    sampleRow->addStretch(1);
    // The field is a layout, so the form cannot link the label to the spin box by itself.
    // buddyLabel does it here and in the rows below that are built the same way.
    form->addRow(buddyLabel(QStringLiteral("Sample size (tokens)"), spinBoxRarefySample, m_leftPanel), sampleRow);

    auto* unitRow = new QHBoxLayout;
    comboBoxUnit = new QComboBox(m_leftPanel);
    addSettingItems<zz::CountingUnit>(comboBoxUnit);
    comboBoxUnit->setToolTip(
        QStringLiteral("Words, or every sequence of consecutive words within a line (\u201choly ghost\u201d), "
                       "counted, scored and ranked as words are; the corpus sizes are then numbers of "
                       "sequences."));
    unitRow->addWidget(comboBoxUnit);
    unitRow->addStretch(1);
    form->addRow(buddyLabel(QStringLiteral("Unit"), comboBoxUnit, m_leftPanel), unitRow);

    auto* caseRow = new QHBoxLayout;
    checkBoxIgnoreCase = new QCheckBox(QStringLiteral("I&gnore case (Change to lowercase)"), m_leftPanel);
    checkBoxIgnoreCase->setChecked(true);
    caseRow->addWidget(checkBoxIgnoreCase);
    caseRow->addStretch(1);
    form->addRow(QStringLiteral("Case"), caseRow);

    auto* unreadableRow = new QHBoxLayout;
    // The label's text is the engine's; the mnemonic's marker goes in front of its "u".
    QString unreadable = QString::fromUtf8(zz::kSkipUnreadableLabel);
    // The marker goes before the first lower-case "u": "Skip unreadable files" would become "Skip
    // &unreadable files". The engine's label must therefore contain that letter, since indexOf
    // gives -1 otherwise and insert counts a negative position from the end. The QString is a
    // copy, so the engine's text stays as it is.
    unreadable.insert(unreadable.indexOf(u'u'), u'&');
    checkBoxSkipUnreadable = new QCheckBox(unreadable, m_leftPanel);
    checkBoxSkipUnreadable->setChecked(false);
    checkBoxSkipUnreadable->setToolTip(
        QStringLiteral("Each file left out is named with its reason when the run ends; the logs describe the "
                       "files read."));
    unreadableRow->addWidget(checkBoxSkipUnreadable);
    unreadableRow->addStretch(1);
    form->addRow(QStringLiteral("Files"), unreadableRow);

    auto* wordsRow = new QHBoxLayout;
    comboBoxWords = new QComboBox(m_leftPanel);
    addSettingItems<zz::WordMode>(comboBoxWords);
    comboBoxWords->setToolTip(
        QStringLiteral("Regular expression: the token definition below finds the words. Unicode words: Unicode's "
                       "word boundaries find them, with dictionaries for Chinese, Japanese, Thai, Khmer, Lao and "
                       "Burmese, which are written without spaces."));
    wordsRow->addWidget(comboBoxWords);
    wordsRow->addStretch(1);
    form->addRow(buddyLabel(QStringLiteral("Words"), comboBoxWords, m_leftPanel), wordsRow);

    plainTextEditTokenDefinition = new QPlainTextEdit(m_leftPanel);
    plainTextEditTokenDefinition->setMaximumHeight(50);
    // A definition is one line: Tab moves on to the next control instead of typing a tab into it.
    plainTextEditTokenDefinition->setTabChangesFocus(true);
    form->addRow(QStringLiteral("Token Def (Regex)"), plainTextEditTokenDefinition);
    // The definition finds no words with Unicode words.
    QObject::connect(comboBoxWords, &QComboBox::currentIndexChanged, plainTextEditTokenDefinition, [this](int index) {
        // Compares the item's position and not its data, so the entries of the WordMode table must
        // stand in the order of their values. The signal comes only when the index changes. If the
        // default is the first item, selecting it sends nothing, and the field stays enabled as it
        // was built. The field is also the connection's context, so the connection ends with it.
        plainTextEditTokenDefinition->setEnabled(index == static_cast<int>(zz::WordMode::RegularExpression));
    });

    _build_filters_group();
    form->addRow(groupBoxFilters);

    auto* progressRow = new QHBoxLayout;
    progressBar = new QProgressBar(m_leftPanel);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    progressRow->addWidget(progressBar);
    pushButtonStart = makeButton(QStringLiteral("&Start"), m_leftPanel);
    progressRow->addWidget(pushButtonStart);
    pushButtonStop = makeButton(QStringLiteral("S&top"), m_leftPanel);
    progressRow->addWidget(pushButtonStop);
    form->addRow(QStringLiteral("Progress"), progressRow);

    // Added last, so the form becomes item 3 of m_leftLayout, the position for which
    // _build_left_panel sets a stretch factor of 0.
    m_leftLayout->addLayout(form);
}

// Puts the controls for annotated corpora into a grid of five columns: two pairs of label and
// field, and a last column that takes the spare width. They share one parent widget, so that the
// whole group can be shown or hidden in one call.
void MainWindowUI::_build_layers_group()
{
    widgetLayers = new QWidget(m_leftPanel);
    widgetLayers->setObjectName(QStringLiteral("widgetLayers"));
    auto* grid = new QGridLayout(widgetLayers);
    grid->setContentsMargins(0, 0, 0, 0);

    comboBoxLayer = new QComboBox(widgetLayers);
    comboBoxLayer->setObjectName(QStringLiteral("comboBoxLayer"));
    addSettingItems<zz::TokenLayer>(comboBoxLayer);
    comboBoxLayer->setToolTip(QStringLiteral("What of an annotated token is counted: its word form, its lemma, its "
                                             "tag, or its lemma and tag joined by \u201c_\u201d."));
    grid->addWidget(buddyLabel(QStringLiteral("Layer"), comboBoxLayer, widgetLayers), 0, 0);
    // Spans the columns of both fields below. The left alignment keeps the combo at its own width
    // instead of stretching it over all three.
    grid->addWidget(comboBoxLayer, 0, 1, 1, 3, Qt::AlignLeft);

    // This field and the tag field get no starting text, as an empty field has a meaning of its
    // own: the place is taken from the first file.
    lineEditLemma = layerField(QStringLiteral("lineEditLemma"),
                               QStringLiteral("Where the lemma is: a column number of a vertical file (the word form "
                                              "is column 1) or an attribute of the XML token element, such as hw or "
                                              "lemma. Left empty, it is taken from the first file."),
                               widgetLayers);
    lineEditTag = layerField(QStringLiteral("lineEditTag"),
                             QStringLiteral("Where the tag is: a column number of a vertical file or an attribute of "
                                            "the XML token element, such as c5 or pos; CoNLL-U: 4 for UPOS, 5 for "
                                            "XPOS. Left empty, it is taken from the first file."),
                             widgetLayers);
    grid->addWidget(buddyLabel(QStringLiteral("Lemma"), lineEditLemma, widgetLayers), 1, 0);
    grid->addWidget(lineEditLemma, 1, 1);
    grid->addWidget(buddyLabel(QStringLiteral("Tag"), lineEditTag, widgetLayers), 1, 2);
    grid->addWidget(lineEditTag, 1, 3);

    lineEditTokenElement = layerField(QStringLiteral("lineEditTokenElement"),
                                      QStringLiteral("The XML element each of which is one token, such as w; files "
                                                     "without it are read as running text."),
                                      widgetLayers);
    // The starting text is read from a default LayerChoice, so the field and the engine share one
    // default. The tag separator below is filled the same way.
    lineEditTokenElement->setText(QString::fromStdString(zz::LayerChoice {}.tokenElement));
    labelTokenElement = buddyLabel(QStringLiteral("Token element"), lineEditTokenElement, widgetLayers);
    lineEditTagSeparator = layerField(QStringLiteral("lineEditTagSeparator"),
                                      QStringLiteral("What joins a word and its tag in tagged text, as in cat_NN; a "
                                                     "word is split at its last one."),
                                      widgetLayers);
    lineEditTagSeparator->setText(QString::fromStdString(zz::LayerChoice {}.tagSeparator));
    labelTagSeparator = buddyLabel(QStringLiteral("Tag separator"), lineEditTagSeparator, widgetLayers);
    // These two labels are members, unlike those for lemma and tag, so that code outside can reach
    // them together with their fields.
    grid->addWidget(labelTokenElement, 2, 0);
    grid->addWidget(lineEditTokenElement, 2, 1);
    grid->addWidget(labelTagSeparator, 2, 2);
    grid->addWidget(lineEditTagSeparator, 2, 3);

    labelDetectedLayers = new QLabel(widgetLayers);
    labelDetectedLayers->setObjectName(QStringLiteral("labelDetectedLayers"));
    labelDetectedLayers->setWordWrap(true);
    // The width hint is ignored, so a long text wraps within the panel. Otherwise it could widen
    // the panel, which cannot be scrolled sideways without hiding part of the settings.
    labelDetectedLayers->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    labelDetectedLayers->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(labelDetectedLayers, 3, 0, 1, 5);
    // Column 4 has no field, only the end of the label above, so the spare width goes there and
    // the fields stay close to their labels.
    grid->setColumnStretch(4, 1);
    // Plain text, the default, has no layers.
    widgetLayers->setVisible(false);
}

// Builds the group of limits on which keywords are kept. Two of its rows use a control as the
// row's label: the check box that switches the minimum effect on, and the button that chooses the
// stop list.
void MainWindowUI::_build_filters_group()
{
    groupBoxFilters = new QGroupBox(QStringLiteral("Filters"), m_leftPanel);
    auto* form = new QFormLayout(groupBoxFilters);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    auto* rangeRow = new QHBoxLayout;
    spinBoxMinRange = new QSpinBox(groupBoxFilters);
    // The lowest value is 1, at which only a word found in no target file at all falls below the
    // limit.
    spinBoxMinRange->setRange(1, std::numeric_limits<int>::max());
    spinBoxMinRange->setValue(1);
    spinBoxMinRange->setToolTip(QStringLiteral("Leaves out every keyword found in fewer target files than this."));
    rangeRow->addWidget(spinBoxMinRange);
    rangeRow->addStretch(1);
    form->addRow(buddyLabel(QStringLiteral("Min. range (files)"), spinBoxMinRange, groupBoxFilters), rangeRow);

    auto* effectRow = new QHBoxLayout;
    checkBoxMinEffect = new QCheckBox(QStringLiteral("&Min. effect size"), groupBoxFilters);
    checkBoxMinEffect->setChecked(false);
    checkBoxMinEffect->setToolTip(
        QStringLiteral("Leaves out every keyword whose effect size is below the value beside it (reference-corpus "
                       "mode only)."));
    doubleSpinBoxMinEffect = new QDoubleSpinBox(groupBoxFilters);
    // Wide enough for every effect-size measure, whose scales differ by orders of magnitude.
    doubleSpinBoxMinEffect->setRange(-1e6, 1e6);
    // Values are rounded to four decimals, so 0.00016 becomes 0.0002 and the smallest limit above
    // zero is 0.0001.
    doubleSpinBoxMinEffect->setDecimals(4);
    doubleSpinBoxMinEffect->setValue(0.0);
    // Disabled by hand to match the unchecked box, because toggled is sent only when the check
    // mark changes. A different starting state must be set in both places.
    doubleSpinBoxMinEffect->setEnabled(false);
    doubleSpinBoxMinEffect->setToolTip(
        QStringLiteral("The smallest effect size a keyword may have, on the scale of the chosen measure."));
    QObject::connect(checkBoxMinEffect, &QCheckBox::toggled, doubleSpinBoxMinEffect, &QWidget::setEnabled);
    effectRow->addWidget(doubleSpinBoxMinEffect);
    effectRow->addStretch(1);
    form->addRow(checkBoxMinEffect, effectRow);

    auto* stopRow = new QHBoxLayout;
    pushButtonStopList = makeButton(QStringLiteral("St&op list..."), groupBoxFilters);
    pushButtonStopList->setToolTip(QStringLiteral("Chooses text files of words, one a line, that are never keywords."));
    labelStopList = new QLabel(QStringLiteral("No stop list"), groupBoxFilters);
    labelStopList->setWordWrap(true);
    // File names can be long. With the width hint ignored they wrap instead of widening the panel.
    labelStopList->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    pushButtonStopListClear = makeButton(QStringLiteral("&Clear"), groupBoxFilters);
    pushButtonStopListClear->setToolTip(QStringLiteral("Forgets the chosen stop-list files."));
    // The stretch gives the label all the width that the Clear button leaves. The label asks for
    // none itself, so it depends on this.
    stopRow->addWidget(labelStopList, 1);
    stopRow->addWidget(pushButtonStopListClear);
    form->addRow(pushButtonStopList, stopRow);
}

// Builds pane 1 of splitterMain. Three parts lie one above the other in a vertical splitter: the
// results table, the file keywords table, and a tab widget with the keywords and the negative
// keywords.
void MainWindowUI::_build_right_panel()
{
    m_rightPanel = new QWidget(splitterMain);
    auto* layout = new QVBoxLayout(m_rightPanel);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("Results"), m_rightPanel));
    header->addStretch(1);
    pushButtonResultsClear = makeButton(QStringLiteral("&Clear"), m_rightPanel);
    header->addWidget(pushButtonResultsClear);
    layout->addLayout(header);

    auto* tables = new QHBoxLayout;
    splitter = new QSplitter(Qt::Vertical, m_rightPanel);
    splitter->setChildrenCollapsible(true);
    tableWidgetResults = new CopyContentsTableWidget(splitter);
    tableWidgetFileKeywords = new CopyContentsTableWidget(splitter);
    // The keywords and what the target avoids, one page each, in the keyword table's place.
    tabWidgetKeywords = new QTabWidget(splitter);
    tabWidgetKeywords->setDocumentMode(true);
    tableWidgetKeywords = new CopyContentsTableWidget(tabWidgetKeywords);
    tableWidgetKeywords->horizontalHeader()->setDefaultSectionSize(100);
    tableWidgetNegativeKeywords = new CopyContentsTableWidget(tabWidgetKeywords);
    tableWidgetNegativeKeywords->horizontalHeader()->setDefaultSectionSize(100);
    tabWidgetKeywords->addTab(tableWidgetKeywords, QStringLiteral("Keywords"));
    tabWidgetKeywords->addTab(tableWidgetNegativeKeywords, QStringLiteral("Negative keywords"));
    // The three widgets are already children of the splitter. Adding them again moves each to the
    // end in turn, which fixes the order from top to bottom as 0, 1, 2, whatever the order in
    // which they were made.
    splitter->addWidget(tableWidgetResults);
    splitter->addWidget(tableWidgetFileKeywords);
    splitter->addWidget(tabWidgetKeywords);
    tables->addWidget(splitter);
    layout->addLayout(tables);
}

// Creates the bars first, then the actions, and only then fills the menus, because the lists given
// to _add_menu_action copy the pointers as they are at that moment. An action made later would go
// in as null and show up as a separator.
void MainWindowUI::_build_menus(QMainWindow* MainWindow)
{
    menubar = new QMenuBar(MainWindow);
    MainWindow->setMenuBar(menubar);
    statusbar = new QStatusBar(MainWindow);
    MainWindow->setStatusBar(statusbar);
    labelTotals = new QLabel(statusbar);
    labelTotals->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A permanent widget stays visible while showMessage displays a passing message, so the totals
    // are not covered by status texts.
    statusbar->addPermanentWidget(labelTotals);

    menuFile = new QMenu(QStringLiteral("&File"), menubar);
    menuAnalysis = new QMenu(QStringLiteral("&Analysis"), menubar);
    menuView = new QMenu(QStringLiteral("&View"), menubar);
    menuHelp = new QMenu(QStringLiteral("&Help"), menubar);
    menubar->addAction(menuFile->menuAction());
    menubar->addAction(menuAnalysis->menuAction());
    menubar->addAction(menuView->menuAction());
    menubar->addAction(menuHelp->menuAction());

    // Makes an action owned by the window, without a shortcut unless one is given. The shortcut
    // takes effect only once the action has been added to a widget, which happens when the menus
    // are filled below.
    const auto action = [MainWindow](const char* text, const QKeySequence& shortcut = {}) {
        auto* made = new QAction(QString::fromUtf8(text), MainWindow);
        made->setShortcut(shortcut);
        return made;
    };
    // Standard keys such as Open, Quit and HelpContents follow the platform's own convention. The
    // other shortcuts are spelled out, where Qt::CTRL means the Command key on macOS.
    actionOpen_TarFile = action("Open &Target File(s)...", QKeySequence::Open);
    actionOpen_TarDir = action("Open Target &Dir...");
    actionOpen_RefFile = action("Open &Reference Files(s)...");
    actionOpen_RefDir = action("Open Reference D&ir...");
    actionOpen_KeywordsFile = action("Open &Keywords File(s)...");
    actionOpen_KeywordsDir = action("Open Ke&ywords Dir...");
    actionClose_TarFiles = action("&Close Target Files");
    actionClose_RefFiles = action("Close Reference Fi&les");
    actionClose_Keyword_List = action("Close Key&word List");
    actionOpen_Results = action("Open Re&sults...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    actionExport_Csv = action("&Export Results as CSV...", QKeySequence(Qt::CTRL | Qt::Key_E));
    actionExport_Workbook = action("Export Results as Work&book...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    actionRestore_Defaults = action("Restore Default Settin&gs");
    actionQuit = action("&Quit", QKeySequence::Quit);
    // setShortcuts below replaces this shortcut with a list and does not add to it, which is why
    // Ctrl+Return is repeated there. It stands first in that list, so it is the one the menu
    // shows.
    actionStart = action("&Start", QKeySequence(Qt::CTRL | Qt::Key_Return));
    actionStop = action("S&top", QKeySequence(Qt::Key_Escape));
    actionView_Charts = action("Show &Charts", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    actionView_Help = action("Show &Help Page", QKeySequence::HelpContents);
    actionView_License = action("Show &License");
    actionView_Version_History = action("Show &Verson History");
    actionCheck_For_Updates = action("Check for &Updates...");
    actionAbout = action("&About...");
    // Enter on the number pad starts a run as well.
    actionStart->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});

    // A nullptr in the list stands for a separator.
    _add_menu_action(menuFile,
                     {actionOpen_TarFile,
                      actionOpen_TarDir,
                      nullptr,
                      actionOpen_RefFile,
                      actionOpen_RefDir,
                      nullptr,
                      actionOpen_KeywordsFile,
                      actionOpen_KeywordsDir,
                      nullptr,
                      actionClose_TarFiles,
                      actionClose_RefFiles,
                      actionClose_Keyword_List,
                      nullptr,
                      actionOpen_Results,
                      actionExport_Csv,
                      actionExport_Workbook,
                      nullptr,
                      actionRestore_Defaults,
                      nullptr,
                      actionQuit});
    _add_menu_action(menuAnalysis, {actionStart, actionStop});
    _add_menu_action(menuView, {actionView_Charts});
    _add_menu_action(menuHelp,
                     {actionView_Help, nullptr, actionView_License, actionView_Version_History, actionCheck_For_Updates,
                      nullptr, actionAbout});
}

// Adds the entries in the order of the list. The menu only refers to the actions, which stay owned
// by the window, so the same action could also be put in another menu or a toolbar.
void MainWindowUI::_add_menu_action(QMenu* menu, const QList<QAction*>& actions)
{
    for (QAction* entry : actions) {
        if (entry)
            menu->addAction(entry);
        else
            menu->addSeparator();
    }
}

void MainWindowUI::_configure_defaults()
{
    // Works because _build_left_panel inserts each page at the index equal to its mode's value.
    tabWidget->setCurrentIndex(static_cast<int>(zz::defaultSetting<zz::AnalysisMode>()));

    selectDefaultSetting<zz::KeynessMeasure>(comboBoxKeynessMeasure);
    selectDefaultSetting<zz::KeynessThreshold>(comboBoxKeynessThreshold);
    selectDefaultSetting<zz::EffectMeasure>(comboBoxEffectMeasure);
    selectDefaultSetting<zz::KeynessBasis>(comboBoxKeynessBasis);
    selectDefaultSetting<zz::CountingUnit>(comboBoxUnit);
    // If this changes the current item, the handler set in _build_settings_area runs and enables
    // or disables the token definition to match.
    selectDefaultSetting<zz::WordMode>(comboBoxWords);
    // Both corpora start with the same format, but each has a combo of its own, so they can be
    // changed separately.
    selectDefaultSetting<zz::CorpusFormat>(comboBoxTargetFormat);
    selectDefaultSetting<zz::CorpusFormat>(comboBoxReferenceFormat);
    selectDefaultSetting<zz::TokenLayer>(comboBoxLayer);

    // Extra width goes to the results.
    splitterMain->setStretchFactor(0, 0);
    // The numbers are pane positions, 0 for the settings and 1 for the results, so they depend on
    // the order in which setup builds the two panels.
    splitterMain->setStretchFactor(1, 1);

    // The same factor for each of the three parts, so none is favoured when the height grows. The
    // count must match the widgets added in _build_right_panel.
    for (int i = 0; i < 3; ++i)
        splitter->setStretchFactor(i, 1);
    // Starting heights from top to bottom: the results table gets 40 pixels more than each of the
    // two parts below it.
    splitter->setSizes({220, 180, 180});

    // Each call places its second widget directly after its first, so the calls form a chain and
    // have to run from front to back. To insert a control, link it to both neighbours, ending one
    // call with it and starting the next with it. Widgets not named here keep the place that their
    // order of creation gave them.
    QWidget::setTabOrder(pushButtonAddTarCorpusFile, pushButtonAddTarCorpusDirectory);
    QWidget::setTabOrder(pushButtonAddTarCorpusDirectory, pushButtonTarCorpusClear);
    QWidget::setTabOrder(pushButtonTarCorpusClear, listWidgetTarCorpus);
    QWidget::setTabOrder(listWidgetTarCorpus, comboBoxKeynessMeasure);
    QWidget::setTabOrder(comboBoxKeynessMeasure, plainTextEditTokenDefinition);
    QWidget::setTabOrder(plainTextEditTokenDefinition, pushButtonResultsClear);
    QWidget::setTabOrder(pushButtonResultsClear, tableWidgetResults);
}
