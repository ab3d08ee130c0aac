// The corpus formats and the layer controls in the window: their labels, which controls each format
// shows, the files each list takes by its format, the layers detected from the first file, the
// settings a run gets and remembers, and Open Results filling them back.
#include "MainWindowProbe.h"
#include "results/CopyContentsTableWidget.h"
#include "settings/SettingLabels.h"

#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QSignalSpy>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

// Turns the engine's label for a format into a QString. The length is passed along with the
// pointer, so the conversion doesn't depend on a terminating zero. Tests use the result both as
// expected text and to pick a combo box entry, so only the engine's table fixes the wording.
QString label(zz::CorpusFormat format)
{
    return QString::fromUtf8(zz::settingLabel(format).data(), static_cast<qsizetype>(zz::settingLabel(format).size()));
}

// Creates missing parent folders first, so a name such as "sub/c.VERT" works in a fresh temporary
// folder. An existing file is replaced. QVERIFY returns from this helper only: a failed open marks
// the test as failed, but the calling test carries on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Tag in column 2, lemma in column 3.
const QByteArray VERTICAL = "<s>\nThe\tDT\tthe\ncats\tNNS\tcat\nsat\tVBD\tsit\non\tIN\ton\nmats\tNNS\tmat\n</s>\n";

// Collects the entries in index order, so comparing the result with an engine table checks the
// order of the entries as well as their wording.
QStringList comboTexts(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// The text of the label that names widget in the window.
QString buddyText(const QWidget& window, const QWidget* widget)
{
    // The search goes through nested widgets too, since findChildren is recursive. A widget
    // without a label gives an empty string, which then fails the caller's comparison with the
    // expected name.
    for (const QLabel* candidate : window.findChildren<QLabel*>())
        if (candidate->buddy() == widget)
            return candidate->text();
    return {};
}

// Plays a drag from outside the window. The events go to the viewport, which is where an item view
// receives drag and drop, and the enter event comes first as in a real drag. sendEvent is
// synchronous, so the list has already taken or refused the files when this returns.
void dropUrls(ListWidgetDragDrop& list, const QStringList& paths)
{
    // The mime data belongs to this function and must outlive both events, which hold only a
    // pointer to it.
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &drop);
    // Acceptance says nothing about how many files were taken. The CoNLL-U step below drops f.xml
    // and d.Vrt, neither of which enters the list, and the drop must still be accepted.
    QVERIFY(drop.isAccepted());
}

// Waits until the run has no work thread, for at most 20 seconds, and returns false on timeout.
// qWaitFor keeps the event loop turning meanwhile, so signals queued from the worker thread can
// still reach the window.
bool waitForIdle(MainWindow& window)
{
    return QTest::qWaitFor([&] { return window.run->workThread == nullptr; }, 20000);
}

} // namespace

// Each test builds its own temporary folder and window, so the message box recorder is the only
// state shared between them. It is installed once, emptied before each test and taken out after
// the last one.
class TestFormatControls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { recorder.install(); }
    // Without this, a box raised in an earlier test would fail the check in
    // openResultsFillsTheControlsBack that the run raised none.
    void init() { recorder.boxes.clear(); }
    void cleanupTestCase() { ModalRecorder::uninstall(); }

    void controlsHaveTheLabelsOfTheEngine();
    void formatsShowTheirControls_data();
    void formatsShowTheirControls();
    void listsTakeTheFilesOfTheirFormat();
    void documentListsTakeEveryDocumentKind();
    void detectionFillsOpenFieldsAndSaysWhat_data();
    void detectionFillsOpenFieldsAndSaysWhat();
    void fieldsTheUserSetAreKept();
    void settingsReachTheRunAndAreRemembered();
    void openResultsFillsTheControlsBack();

private:
    ModalRecorder recorder;
};

// The expected entries are read from the engine's own tables, so a format or layer added there
// must show up in the combo boxes at the same position, with no change to this test.
void TestFormatControls::controlsHaveTheLabelsOfTheEngine()
{
    QTemporaryDir dir;
    ProbeWindow window(dir);
    QStringList formats;
    for (const auto& entry : zz::CORPUS_FORMATS.entries)
        formats << label(entry.value);
    QStringList layers;
    for (const auto& entry : zz::TOKEN_LAYERS.entries)
        layers << QString::fromUtf8(entry.label.data(), static_cast<qsizetype>(entry.label.size()));
    // Pins the first entry by its literal text, because detectionFillsOpenFieldsAndSaysWhat goes
    // back to plain text by choosing index 0.
    QCOMPARE(formats.first(), u"Plain text"_s);
    for (QComboBox* combo : {window.comboBoxTargetFormat, window.comboBoxReferenceFormat}) {
        QCOMPARE(comboTexts(combo), formats);
        QCOMPARE(combo->currentText(), u"Plain text"_s);
        QCOMPARE(buddyText(window, combo), u"Format"_s);
        QVERIFY(!combo->toolTip().isEmpty());
    }
    QCOMPARE(comboTexts(window.comboBoxLayer), layers);
    QCOMPARE(window.comboBoxLayer->currentText(), u"Word form"_s);
    const QList<std::pair<QWidget*, QString>> named {{window.comboBoxLayer, u"Layer"_s},
                                                     {window.lineEditLemma, u"Lemma"_s},
                                                     {window.lineEditTag, u"Tag"_s},
                                                     {window.lineEditTokenElement, u"Token element"_s},
                                                     {window.lineEditTagSeparator, u"Tag separator"_s}};
    for (const auto& [widget, text] : named) {
        QCOMPARE(buddyText(window, widget), text);
        QVERIFY2(!widget->toolTip().isEmpty(), qPrintable(text));
        // Looking the widget up by its object name must lead back to the same widget. An empty
        // name, or one shared with a widget found earlier, could return a different one.
        QCOMPARE(window.findChild<QWidget*>(widget->objectName()), widget);
    }
    // These starting values are also what a run gets when the fields are left empty, as
    // settingsReachTheRunAndAreRemembered checks.
    QCOMPARE(window.lineEditTokenElement->text(), u"w"_s);
    QCOMPARE(window.lineEditTagSeparator->text(), u"_"_s);
    // Plain text has no layers to choose.
    QVERIFY(window.widgetLayers->isHidden());
}

// One row per combination of target format, reference format and kind of target. The rows expect
// the union of what the two corpora need: XML brings the token element, tagged text the separator,
// and vertical, CoNLL-U or XML the lemma and tag fields. Plain text and documents add nothing.
void TestFormatControls::formatsShowTheirControls_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("reference");
    QTest::addColumn<bool>("targetList");
    QTest::addColumn<bool>("layers");
    QTest::addColumn<bool>("tokenElement");
    QTest::addColumn<bool>("tagSeparator");
    QTest::addColumn<bool>("places"); // lemma and tag fields enabled
    using F = zz::CorpusFormat;
    // The formats are stored as int because the test finds the combo box entry by its item data,
    // which holds the enum's number.
    const auto row = [](const char* name, F target, F reference, bool targetList, bool layers, bool tokenElement,
                        bool tagSeparator, bool places) {
        QTest::addRow("%s", name) << static_cast<int>(target) << static_cast<int>(reference) << targetList << layers
                                  << tokenElement << tagSeparator << places;
    };
    row("plain", F::Plain, F::Plain, false, false, false, false, false);
    row("vertical target", F::Vertical, F::Plain, false, true, false, false, true);
    row("conllu reference", F::Plain, F::Conllu, false, true, false, false, true);
    row("xml", F::Xml, F::Plain, false, true, true, false, true);
    // Tagged text alone shows the layer controls but leaves lemma and tag disabled. In the next
    // row the XML target enables them again, while the tagged reference still asks for its
    // separator.
    row("tagged only", F::Tagged, F::Tagged, false, true, false, true, false);
    row("xml and tagged", F::Xml, F::Tagged, false, true, true, true, true);
    row("target of lists ignores its format", F::Vertical, F::Plain, true, false, false, false, false);
    // The target is a frequency list, so its XML setting doesn't count and no token element is
    // shown. The vertical reference alone brings the layers and the lemma and tag fields.
    row("lists and annotated reference", F::Xml, F::Vertical, true, true, false, false, true);
    // Documents are read for their text alone: no layers.
    row("documents", F::Documents, F::Documents, false, false, false, false, false);
    row("documents and plain", F::Documents, F::Plain, false, false, false, false, false);
    row("documents and vertical", F::Documents, F::Vertical, false, true, false, false, true);
}

void TestFormatControls::formatsShowTheirControls()
{
    QFETCH(int, target);
    QFETCH(int, reference);
    QFETCH(bool, targetList);
    QTemporaryDir dir;
    ProbeWindow window(dir);
    // Both formats are chosen before the kind of target, so the list rows also check that
    // switching to lists updates controls the format had already changed.
    window.comboBoxTargetFormat->setCurrentIndex(window.comboBoxTargetFormat->findData(target));
    window.comboBoxReferenceFormat->setCurrentIndex(window.comboBoxReferenceFormat->findData(reference));
    (targetList ? window.radioButtonTarCorpusList : window.radioButtonTarCorpusRaw)->setChecked(true);
    // A frequency list has no corpus format, so the choice is disabled but keeps its value.
    QCOMPARE(window.comboBoxTargetFormat->isEnabled(), !targetList);
    // isHidden() gives the widget's own state and works whether or not the window is on screen.
    // isVisible() would also be false whenever an ancestor isn't shown.
    QTEST(!window.widgetLayers->isHidden(), "layers");
    QTEST(!window.lineEditTokenElement->isHidden(), "tokenElement");
    QCOMPARE(window.labelTokenElement->isHidden(), window.lineEditTokenElement->isHidden());
    QTEST(!window.lineEditTagSeparator->isHidden(), "tagSeparator");
    QCOMPARE(window.labelTagSeparator->isHidden(), window.lineEditTagSeparator->isHidden());
    // Both fields must be enabled for the value to be true; a single disabled one makes it false.
    QTEST(window.lineEditLemma->isEnabled() && window.lineEditTag->isEnabled(), "places");
}

// Takes one set of files through the three ways into a list: a chosen folder, chosen files and a
// drop. The format is switched in between, which shows that the rule applies to files being added
// and not to those already listed.
void TestFormatControls::listsTakeTheFilesOfTheirFormat()
{
    QTemporaryDir dir;
    const QString corpus = dir.filePath(u"corpus"_s);
    // The six files have the same bytes, so only their names can decide which of them a list
    // takes.
    for (const QString& name : {u"a.txt"_s, u"b.vrt"_s, u"sub/c.VERT"_s, u"d.Vrt"_s, u"e.conllu"_s, u"f.xml"_s})
        writeFile(corpus + u'/' + name, VERTICAL);
    ProbeWindow window(dir);
    ListWidgetDragDrop* target = window.listWidgetTarCorpus;

    window.comboBoxTargetFormat->setCurrentText(label(zz::CorpusFormat::Vertical));
    // Matching covers the all-lowercase and all-uppercase spellings. That is why d.Vrt, in mixed
    // case, is missing from the folder result below.
    QCOMPARE(target->validExtensions, QStringList({u".vrt"_s, u".vert"_s, u".VRT"_s, u".VERT"_s}));
    // The folder must be set before openDir runs, since openDir then takes it as the user's
    // choice. setNextFileNames prepares openFiles in the same way.
    window.loadFileIOGUI.setNextDirectory(corpus);
    window.openDir(u"Target"_s);
    // The folder is searched with its sub-folders: sub/c.VERT is found, while a.txt, e.conllu and
    // f.xml are passed over.
    QCOMPARE(target->fileNames, QStringList({corpus + u"/b.vrt"_s, corpus + u"/sub/c.VERT"_s}));
    QCOMPARE(window.loadFileIOGUI.filtersFor(zz::CorpusFormat::Vertical),
             QStringList({u"Vertical files (*.vrt *.vert *.VRT *.VERT)"_s, u"All Files (*.*)"_s}));

    // Files already listed stay; new ones follow the new format, whichever way they come.
    window.comboBoxTargetFormat->setCurrentText(label(zz::CorpusFormat::Conllu));
    QCOMPARE(target->fileNames.size(), 2);
    window.loadFileIOGUI.setNextFileNames({corpus + u"/a.txt"_s, corpus + u"/e.conllu"_s});
    window.openFiles(u"Target"_s);
    dropUrls(*target, {corpus + u"/f.xml"_s, corpus + u"/d.Vrt"_s});
    // Of the four files offered only e.conllu is new. It stands between the two earlier paths,
    // because the list is kept sorted rather than appended to.
    QCOMPARE(target->fileNames,
             QStringList({corpus + u"/b.vrt"_s, corpus + u"/e.conllu"_s, corpus + u"/sub/c.VERT"_s}));

    // The reference list follows the reference's format; the keyword lists stay plain text.
    window.comboBoxReferenceFormat->setCurrentText(label(zz::CorpusFormat::Xml));
    dropUrls(*window.listWidgetRefCorpus, {corpus + u"/a.txt"_s, corpus + u"/f.xml"_s});
    QCOMPARE(window.listWidgetRefCorpus->fileNames, QStringList({corpus + u"/f.xml"_s}));
    // The same two files as in the drop before, with the opposite outcome: the keyword list takes
    // a.txt and refuses f.xml although the reference format is XML.
    dropUrls(*window.listWidgetKeywordCorpus, {corpus + u"/a.txt"_s, corpus + u"/f.xml"_s});
    QCOMPARE(window.listWidgetKeywordCorpus->fileNames, QStringList({corpus + u"/a.txt"_s}));

    // Frequency lists are text files whatever the format.
    window.radioButtonRefCorpusList->setChecked(true);
    // The reference format is still XML here, yet a.txt is taken once the reference is a frequency
    // list. The f.xml listed earlier stays.
    dropUrls(*window.listWidgetRefCorpus, {corpus + u"/a.txt"_s});
    QCOMPARE(window.listWidgetRefCorpus->fileNames, QStringList({corpus + u"/a.txt"_s, corpus + u"/f.xml"_s}));
}

// Documents cover several extensions at once. Here f.xml and g.doc are the two that must be
// refused, and unlike vertical files a mixed-case name such as d.Epub is taken.
void TestFormatControls::documentListsTakeEveryDocumentKind()
{
    QTemporaryDir dir;
    const QString corpus = dir.filePath(u"corpus"_s);
    for (const QString& name :
         {u"a.txt"_s, u"b.docx"_s, u"sub/c.PDF"_s, u"d.Epub"_s, u"e.odt"_s, u"f.xml"_s, u"g.doc"_s, u"h.pdf"_s})
        writeFile(corpus + u'/' + name, "text");
    ProbeWindow window(dir);
    ListWidgetDragDrop* target = window.listWidgetTarCorpus;
    QVERIFY(comboTexts(window.comboBoxTargetFormat).contains(label(zz::CorpusFormat::Documents)));
    window.comboBoxTargetFormat->setCurrentText(label(zz::CorpusFormat::Documents));
    QVERIFY(window.widgetLayers->isHidden());
    QCOMPARE(window.loadFileIOGUI.filtersFor(zz::CorpusFormat::Documents),
             QStringList({u"Documents (*.txt *.docx *.odt *.epub *.pdf *.TXT *.DOCX *.ODT *.EPUB *.PDF)"_s,
                          u"All Files (*.*)"_s}));
    window.loadFileIOGUI.setNextDirectory(corpus);
    window.openDir(u"Target"_s);
    // The order is that of whole paths, so sub/c.PDF comes after h.pdf although its file name
    // starts with an earlier letter.
    QCOMPARE(target->fileNames,
             QStringList({corpus + u"/a.txt"_s, corpus + u"/b.docx"_s, corpus + u"/d.Epub"_s, corpus + u"/e.odt"_s,
                          corpus + u"/h.pdf"_s, corpus + u"/sub/c.PDF"_s}));
    // Dropped files: the documents among them, in any case.
    target->fileNames.clear();
    dropUrls(*target, {corpus + u"/f.xml"_s, corpus + u"/sub/c.PDF"_s, corpus + u"/g.doc"_s, corpus + u"/d.Epub"_s});
    QCOMPARE(target->fileNames, QStringList({corpus + u"/d.Epub"_s, corpus + u"/sub/c.PDF"_s}));
}

// Each row gives a small corpus file with the field values and note that detection must produce
// from it. A separator of "_" means that detection left the default alone.
void TestFormatControls::detectionFillsOpenFieldsAndSaysWhat_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("lemma");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("note");
    using F = zz::CorpusFormat;
    // In a line such as "The, DT, the" the tag is in column 2 and the lemma in column 3, counted
    // from 1. The tags around the sentence carry no columns.
    QTest::addRow("vertical") << static_cast<int>(F::Vertical) << u"a.vrt"_s << VERTICAL << u"3"_s << u"2"_s << u"_"_s
                              << u"Detected in a.vrt: lemma column 3, tag column 2"_s;
    QTest::addRow("xml") << static_cast<int>(F::Xml) << u"a.xml"_s
                         << QByteArray("<text><w c5=\"NN1\" hw=\"cat\">cat</w><w c5=\"VVD\" hw=\"sit\">sat</w></text>")
                         << u"hw"_s << u"c5"_s << u"_"_s
                         << u"Detected in a.xml: lemma attribute hw, tag attribute c5"_s;
    // CoNLL-U fixes its columns, so the answer is 3 for the lemma and 4 for the tag: in this line
    // "cat" and "NOUN".
    QTest::addRow("conllu") << static_cast<int>(F::Conllu) << u"a.conllu"_s
                            << QByteArray("1\tCats\tcat\tNOUN\t_\t_\t0\troot\t_\t_\n\n") << u"3"_s << u"4"_s << u"_"_s
                            << u"Detected in a.conllu: lemma column 3, tag column 4"_s;
    // Here the tag is attached to the word, so only the separator is filled in, replacing the
    // default, and lemma and tag stay empty.
    QTest::addRow("tagged") << static_cast<int>(F::Tagged) << u"a.txt"_s << QByteArray("The/DT cat/NN sat/VBD\n")
                            << QString() << QString() << u"/"_s << u"Detected in a.txt: tag separator /"_s;
    // One column holds nothing but the word. Detection still reports its result, so the note says
    // that nothing was found instead of staying empty.
    QTest::addRow("nothing") << static_cast<int>(F::Vertical) << u"a.vrt"_s << QByteArray("one\ncolumn\n") << QString()
                             << QString() << u"_"_s << u"Detected in a.vrt: no lemma or tag"_s;
}

void TestFormatControls::detectionFillsOpenFieldsAndSaysWhat()
{
    QFETCH(int, format);
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"corpus/"_s + name);
    writeFile(path, bytes);
    ProbeWindow window(dir);
    // The format comes before the file, because detection reads the file by the rule of the
    // current format. With no file listed yet, the note must still be empty.
    window.comboBoxTargetFormat->setCurrentIndex(window.comboBoxTargetFormat->findData(format));
    QVERIFY(window.labelDetectedLayers->text().isEmpty());
    QSignalSpy detected(window.layerControls, &LayerControls::layersDetected);
    window.listWidgetTarCorpus->addFiles({path});
    // Checked without waiting: adding the file must detect the layers before addFiles returns, and
    // exactly once.
    QCOMPARE(detected.size(), 1);
    QTEST(window.lineEditLemma->text(), "lemma");
    QTEST(window.lineEditTag->text(), "tag");
    QTEST(window.lineEditTagSeparator->text(), "separator");
    QTEST(window.labelDetectedLayers->text(), "note");
    // The note shows only the file name, so the tooltip carries the full path.
    QCOMPARE(window.labelDetectedLayers->toolTip(), path);

    // More files after the first, or the same format again, detect nothing new.
    writeFile(dir.filePath(u"corpus/z"_s + name), bytes);
    // The added "z" makes this name sort after the first, so the first file stays the same and no
    // further signal may come. A name sorting earlier would start a new detection, as
    // fieldsTheUserSetAreKept shows.
    window.listWidgetTarCorpus->addFiles({dir.filePath(u"corpus/z"_s + name)});
    QCOMPARE(detected.size(), 1);
    // Back to plain text: nothing to say.
    window.comboBoxTargetFormat->setCurrentIndex(0);
    QVERIFY(window.labelDetectedLayers->text().isEmpty());
}

// Detection may overwrite a field that it filled itself, but not one the user has typed in. The
// two files have their lemma and tag columns swapped, so a field that follows detection can be
// told from one that stays.
void TestFormatControls::fieldsTheUserSetAreKept()
{
    QTemporaryDir dir;
    const QString first = dir.filePath(u"b.vrt"_s);
    writeFile(first, VERTICAL);
    // Word, lemma, tag: sorts before b.vrt, so it becomes the first file.
    const QString earlier = dir.filePath(u"a.vrt"_s);
    writeFile(earlier, "The\tthe\tDT\ncats\tcat\tNNS\nsat\tsit\tVBD\n");
    ProbeWindow window(dir);
    window.comboBoxTargetFormat->setCurrentText(label(zz::CorpusFormat::Vertical));
    window.listWidgetTarCorpus->addFiles({first});
    QCOMPARE(window.lineEditLemma->text(), u"3"_s);
    // Real key events are needed here: QLineEdit emits textEdited for typing but not for setText.
    // The cursor stands behind the detected "3", so the field becomes "30".
    QTest::keyClicks(window.lineEditLemma, u"0"_s); // the user's now: "30"
    window.listWidgetTarCorpus->addFiles({earlier});
    QCOMPARE(window.lineEditLemma->text(), u"30"_s);
    QCOMPARE(window.lineEditTag->text(), u"3"_s); // still detection's, so it follows the new first file
    // The note reports what was found in the file, lemma column 2, even though the lemma field
    // keeps the user's 30.
    QCOMPARE(window.labelDetectedLayers->text(), u"Detected in a.vrt: lemma column 2, tag column 3"_s);

    // A reference corpus detects when the target is plain text.
    QTemporaryDir other;
    // The separate folder keeps the first window's settings out of this one.
    ProbeWindow second(other);
    second.comboBoxReferenceFormat->setCurrentText(label(zz::CorpusFormat::Vertical));
    second.listWidgetRefCorpus->addFiles({first});
    QCOMPARE(second.lineEditLemma->text(), u"3"_s);
    // Changing the format with files listed detects again, by the new format's rule.
    second.comboBoxReferenceFormat->setCurrentText(label(zz::CorpusFormat::Conllu));
    QCOMPARE(second.labelDetectedLayers->text(), u"Detected in b.vrt: no lemma or tag"_s);
    // The "3" came from detection, not from the user, so a detection that finds nothing clears it.
    QVERIFY(second.lineEditLemma->text().isEmpty());
}

void TestFormatControls::settingsReachTheRunAndAreRemembered()
{
    QTemporaryDir dir;
    {
        // This window is destroyed at the end of the block, before the second one opens on the
        // same folder, so the second can only know the values from what was stored.
        ProbeWindow window(dir);
        window.comboBoxTargetFormat->setCurrentText(label(zz::CorpusFormat::Xml));
        window.comboBoxReferenceFormat->setCurrentText(label(zz::CorpusFormat::Vertical));
        window.comboBoxLayer->setCurrentText(u"Lemma and tag"_s);
        window.lineEditLemma->setText(u"hw"_s);
        // The blanks around the number must be ignored: the run gets column 4.
        window.lineEditTag->setText(u" 4 "_s);
        window.lineEditTokenElement->setText(u"tok"_s);
        window.lineEditTagSeparator->setText(u"/"_s);
        const zz::AnalysisSettings settings = window.analysisSettings();
        QCOMPARE(settings.targetFormat, zz::CorpusFormat::Xml);
        QCOMPARE(settings.referenceFormat, zz::CorpusFormat::Vertical);
        // A number in a field becomes a column and other text an attribute name. "hw" therefore
        // gives lemma column 0 with attribute "hw", and "4" gives tag column 4 with an empty
        // attribute.
        QVERIFY(settings.layers == (zz::LayerChoice {zz::TokenLayer::LemmaTag, 0, 4, "/", "hw", "", "tok"}));

        // Empty fields give the defaults, not an empty element or separator.
        window.lineEditTokenElement->clear();
        window.lineEditTagSeparator->clear();
        // Far above the largest 64-bit number, about 1.8e19. It must come out as 0, not as a
        // wrapped or cut-off column.
        window.lineEditTag->setText(u"99999999999999999999999"_s);
        const zz::LayerChoice cleared = window.analysisSettings().layers;
        QCOMPARE(cleared.tokenElement, std::string("w"));
        QCOMPARE(cleared.tagSeparator, std::string("_"));
        QCOMPARE(cleared.tagColumn, std::size_t {0});
        // Puts real values back before the window closes, since the second window is expected to
        // show these and not the cleared ones.
        window.lineEditTokenElement->setText(u"tok"_s);
        window.lineEditTagSeparator->setText(u"/"_s);
        window.lineEditTag->setText(u"4"_s);
    }
    ProbeWindow again(dir);
    QCOMPARE(again.comboBoxTargetFormat->currentText(), label(zz::CorpusFormat::Xml));
    QCOMPARE(again.comboBoxReferenceFormat->currentText(), label(zz::CorpusFormat::Vertical));
    QCOMPARE(again.comboBoxLayer->currentText(), u"Lemma and tag"_s);
    QCOMPARE(again.lineEditLemma->text(), u"hw"_s);
    QCOMPARE(again.lineEditTag->text(), u"4"_s);
    QCOMPARE(again.lineEditTokenElement->text(), u"tok"_s);
    QCOMPARE(again.lineEditTagSeparator->text(), u"/"_s);
    QVERIFY(!again.widgetLayers->isHidden());
    // The list has to follow the restored format too, or it would filter new files by a rule that
    // differs from the one on display.
    QCOMPARE(again.listWidgetTarCorpus->corpusFormat(), zz::CorpusFormat::Xml);

    // Restore Default Settings goes back to plain text.
    again.restoreDefaultSettings();
    QCOMPARE(again.comboBoxTargetFormat->currentText(), u"Plain text"_s);
    QCOMPARE(again.lineEditTokenElement->text(), u"w"_s);
    QVERIFY(again.widgetLayers->isHidden());
}

// Runs an analysis in one window, then opens its results in another that has its own folder. The
// second window has no remembered settings from the first, so what its controls show must come
// from the stored results.
void TestFormatControls::openResultsFillsTheControlsBack()
{
    QTemporaryDir runDir, openDir;
    const QString corpus = runDir.filePath(u"corpus"_s);
    writeFile(corpus + u"/a.vrt"_s, VERTICAL);
    writeFile(corpus + u"/b.vrt"_s, "<s>\nDogs\tNNS\tdog\nbark\tVBP\tbark\n</s>\n");
    ProbeWindow run(runDir);
    run.comboBoxTargetFormat->setCurrentText(label(zz::CorpusFormat::Vertical));
    run.listWidgetTarCorpus->addFiles({corpus + u"/a.vrt"_s, corpus + u"/b.vrt"_s});
    run.listWidgetRefCorpus->addFiles({windowFixture(u"run/ref1.txt"_s)});
    run.comboBoxLayer->setCurrentText(u"Lemma"_s);
    // A threshold of zero lets weak keywords through, so that this tiny corpus can still fill the
    // keyword table checked below.
    run.comboBoxKeynessThreshold->setCurrentText(u"0.0"_s);
    run.startProcessing();
    QVERIFY(waitForIdle(run));
    // The condition around front() keeps it from being called on an empty list if the message is
    // evaluated although the check passes.
    QVERIFY2(recorder.boxes.empty(), qPrintable(recorder.boxes.empty() ? QString() : recorder.boxes.front().text));
    // The lemma column was never typed in: detection took it from a.vrt, and it must have reached
    // the run.
    QCOMPARE(run.settingsSeen.back().layers.lemmaColumn, std::size_t {3});
    QVERIFY(run.tableWidgetKeywords->rowCount() > 0);

    ProbeWindow window(openDir);
    // The spy is connected before opening starts, so the signal can't be missed. The return value
    // of openResultsFrom is only a first answer; the outcome arrives as the signal's first
    // argument.
    QSignalSpy opened(&window, &MainWindow::resultsOpened);
    QVERIFY(window.openResultsFrom(QFileInfo(run.loggerStatsFile).absolutePath()));
    QVERIFY(opened.wait(20000));
    QVERIFY(opened.first().first().toBool());
    QCOMPARE(window.comboBoxTargetFormat->currentText(), label(zz::CorpusFormat::Vertical));
    QCOMPARE(window.comboBoxReferenceFormat->currentText(), u"Plain text"_s);
    QCOMPARE(window.comboBoxLayer->currentText(), u"Lemma"_s);
    QCOMPARE(window.lineEditLemma->text(), u"3"_s);
    QCOMPARE(window.lineEditTag->text(), u"2"_s);
    QVERIFY(!window.widgetLayers->isHidden());
    // The recorded files are taken by the recorded format's rule.
    QCOMPARE(window.listWidgetTarCorpus->fileNames, QStringList({corpus + u"/a.vrt"_s, corpus + u"/b.vrt"_s}));
    const zz::AnalysisSettings reopened = window.analysisSettings();
    // Compares the whole layer choice with the one the run used, so a field without a check of its
    // own above, such as the separator, must survive as well.
    QVERIFY(reopened.layers == run.settingsSeen.back().layers);
    QCOMPARE(reopened.targetFormat, zz::CorpusFormat::Vertical);
}

// Creates the QApplication that widgets need. The moc include after it is required because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestFormatControls)
#include "tst_format_controls.moc"
