// Builds the main window's widgets, layouts, menus and status bar, and gives them their starting
// values. The window class inherits it and works on the widgets by these names. GUI thread.
#pragma once

#include <QList>

class CopyContentsTableWidget;
class ListWidgetDragDrop;
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QVBoxLayout;
class QWidget;

class MainWindowUI
{
public:
    // Creates every widget as a child of MainWindow (which owns them all) and sets starting values.
    // Call once, before any member below is used.
    void setup(QMainWindow* MainWindow);

    QWidget* centralwidget = nullptr;
    QSplitter* splitterMain = nullptr;

    // Target corpus
    QRadioButton* radioButtonTarCorpusRaw = nullptr;
    QRadioButton* radioButtonTarCorpusList = nullptr;
    QButtonGroup* buttonGroup = nullptr;
    QCheckBox* checkBoxTarFilesSep = nullptr;
    QPushButton* pushButtonAddTarCorpusFile = nullptr;
    QPushButton* pushButtonAddTarCorpusDirectory = nullptr;
    QPushButton* pushButtonTarCorpusClear = nullptr;
    ListWidgetDragDrop* listWidgetTarCorpus = nullptr;
    QComboBox* comboBoxTargetFormat = nullptr; // greyed out while the target is frequency lists

    QTabWidget* tabWidget = nullptr;

    // Reference corpus page
    QWidget* tab = nullptr;
    QPushButton* pushButtonAddRefCorpusFile = nullptr;
    QPushButton* pushButtonAddRefCorpusDirectory = nullptr;
    QPushButton* pushButtonRefCorpusClear = nullptr;
    QRadioButton* radioButtonRefCorpusRaw = nullptr;
    QRadioButton* radioButtonRefCorpusList = nullptr;
    ListWidgetDragDrop* listWidgetRefCorpus = nullptr;
    QComboBox* comboBoxReferenceFormat = nullptr;
    QComboBox* comboBoxKeynessMeasure = nullptr;
    QComboBox* comboBoxKeynessThreshold = nullptr;
    QComboBox* comboBoxEffectMeasure = nullptr;
    QComboBox* comboBoxKeynessBasis = nullptr;
    QComboBox* comboBoxUnit = nullptr;
    QComboBox* comboBoxWords = nullptr;
    QTabWidget* tabWidgetKeywords = nullptr;
    CopyContentsTableWidget* tableWidgetNegativeKeywords = nullptr;
    QSpinBox* spinBoxEffectCutOff = nullptr;

    // Keyword-list page
    QWidget* tab_2 = nullptr;
    QPushButton* pushButtonAddKeywordsFile = nullptr;
    QPushButton* pushButtonAddKeywordsDir = nullptr;
    QPushButton* pushButtonKeywordsFileClear = nullptr;
    ListWidgetDragDrop* listWidgetKeywordCorpus = nullptr;

    // Settings
    QSpinBox* spinBoxNormValue = nullptr;
    QSpinBox* spinBoxRarefySample = nullptr; // 0 shows as "Automatic"
    QCheckBox* checkBoxIgnoreCase = nullptr;
    QCheckBox* checkBoxSkipUnreadable = nullptr; // unchecked: a file that cannot be read ends the run
    QPlainTextEdit* plainTextEditTokenDefinition = nullptr;

    // The layer of annotated tokens counted and where it is, one set for both corpora; the whole
    // group is shown only while either corpus is annotated, the XML and tagged-text fields only for
    // those formats.
    QWidget* widgetLayers = nullptr;
    QComboBox* comboBoxLayer = nullptr;
    QLineEdit* lineEditLemma = nullptr; // a column number or an XML attribute
    QLineEdit* lineEditTag = nullptr;
    QLabel* labelTokenElement = nullptr;
    QLineEdit* lineEditTokenElement = nullptr;
    QLabel* labelTagSeparator = nullptr;
    QLineEdit* lineEditTagSeparator = nullptr;
    QLabel* labelDetectedLayers = nullptr; // what the first file showed

    // Keyword filters
    QGroupBox* groupBoxFilters = nullptr;
    QSpinBox* spinBoxMinRange = nullptr;
    QCheckBox* checkBoxMinEffect = nullptr;
    QDoubleSpinBox* doubleSpinBoxMinEffect = nullptr; // enabled while checkBoxMinEffect is checked
    QPushButton* pushButtonStopList = nullptr;
    QLabel* labelStopList = nullptr;
    QPushButton* pushButtonStopListClear = nullptr;

    QProgressBar* progressBar = nullptr;
    QPushButton* pushButtonStart = nullptr;
    QPushButton* pushButtonStop = nullptr;

    // Results
    QPushButton* pushButtonResultsClear = nullptr;
    QSplitter* splitter = nullptr;
    CopyContentsTableWidget* tableWidgetResults = nullptr;
    CopyContentsTableWidget* tableWidgetFileKeywords = nullptr;
    CopyContentsTableWidget* tableWidgetKeywords = nullptr;

    QMenuBar* menubar = nullptr;
    QStatusBar* statusbar = nullptr;
    QLabel* labelTotals = nullptr; // at the status bar's right: the corpora's sizes of the results on show
    QMenu* menuFile = nullptr;
    QMenu* menuAnalysis = nullptr; // Start and Stop, for their shortcuts
    QMenu* menuView = nullptr;
    QMenu* menuHelp = nullptr;

    QAction* actionOpen_TarFile = nullptr;
    QAction* actionOpen_TarDir = nullptr;
    QAction* actionOpen_RefFile = nullptr;
    QAction* actionOpen_RefDir = nullptr;
    QAction* actionOpen_KeywordsFile = nullptr;
    QAction* actionOpen_KeywordsDir = nullptr;
    QAction* actionClose_TarFiles = nullptr;
    QAction* actionClose_RefFiles = nullptr;
    QAction* actionClose_Keyword_List = nullptr;
    QAction* actionOpen_Results = nullptr;
    QAction* actionExport_Csv = nullptr;
    QAction* actionExport_Workbook = nullptr;
    QAction* actionRestore_Defaults = nullptr;
    QAction* actionQuit = nullptr;
    // The Start and Stop buttons' own actions: they click the button, so they do what it does and
    // nothing while it is disabled.
    QAction* actionStart = nullptr;
    QAction* actionStop = nullptr;
    QAction* actionView_Charts = nullptr;
    QAction* actionView_Help = nullptr;
    QAction* actionView_License = nullptr;
    QAction* actionView_Version_History = nullptr;
    QAction* actionCheck_For_Updates = nullptr;
    QAction* actionAbout = nullptr;

private:
    void _set_window_icon(QMainWindow* MainWindow);
    void _build_left_panel(QMainWindow* MainWindow);
    void _build_reference_tab();
    void _build_keywords_tab();
    void _build_settings_area();
    void _build_layers_group();
    void _build_filters_group();
    void _build_right_panel();
    void _build_menus(QMainWindow* MainWindow);
    // A null entry in actions stands for a separator.
    static void _add_menu_action(QMenu* menu, const QList<QAction*>& actions);
    void _configure_defaults();

    QScrollArea* m_leftScroll = nullptr;
    QWidget* m_leftPanel = nullptr;
    QVBoxLayout* m_leftLayout = nullptr;
    QWidget* m_rightPanel = nullptr;
};
